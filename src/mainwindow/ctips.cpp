/*
 * Holds the tips and hands out their texts. Both constructors load kTips through Add, which keeps
 * the tips in order in tips_ and their indexes by id in byId_. NextTip walks the list by Current,
 * while RandomTip draws a position from random_. Positions are 1-based for callers and 0-based in
 * tips_, and Item converts between them.
 */
#include "mainwindow/ctips.h"

#include <QDateTime>

namespace mainwindow {

namespace {

// The tips name what this program has: its commands as their menus and popups name them (【…】), the fields of
// its dialogs in quotes. A browser gives no popup entry to add to on Linux: a page's address goes in by the
// clipboard, which 新增小说 takes.
const char* const kTips[] = {
    "您想随意地下载小说吗？只要在【新增小说】处，输入小说名称，按一下回车键，选择一个下载地址，就可以下载小说的各个章节"
    "了。",
    "您想一起下载多本小说吗？只要在左边的导航栏中点选\"小说列表\"，在右边点选相应的小说后按右键选【批量更新】即可。",
    "您在网上看小说时，如想将当前的小说下载下来慢慢观看，只要复制浏览器中小说目录页的网址，再点击【新增小说】，网址就"
    "自动填好了，按确定就轻轻松松地将您所需要的小说各章节内容下载到您的电脑中了。",
    "您想查某一本书的最新章节而当前下载地址又没有的情况下，点击【新增章节】，系统自动显示后一章为第几章，点击确定即显示"
    "此章节的下载地址，选择一个即可。",
    "您想去掉下载下来的小说中很多不需要的内容吗？只要在【辅助】菜单中选择【小说正文标志设置】中设置相应标志，在新增该网"
    "站小说时，会自动加入这些标志，下载时会自动去除不需要的内容了；如还有需要去掉的，您可以使用【查找/"
    "替换】或者【编辑章节内容】来处理。",
    "您想将小说中的图片下载下来方便快速阅读吗?只要在【参数设置】中将\"下载图片\"的勾选选上即可。",
    "您想按您喜欢的样式来阅读小说吗？您可以在【参数设置】中选择\"章节显示样式\"，点击【章节】的【按当前设置样式转换】，"
    "还可以点击【辅助】下的【阅读设置】，选择您所喜欢的文字颜色、背景颜色、文字大小以及字体，保存设置后即可按此样式阅读"
    "了。",
    "在我的书柜中显示了所有您本系统中制作的电子书，您也可以将其他的电子书放入进来管理；如您想将其归到某一分类，只需按住"
    "鼠标左键将右边的书拖拉到左边的分类处即可。",
    "如您想更新某本小说，只需选中该小说后点击【更新小说】，该小说就自动更新了。",
    "如您的一些小说已下载完毕不再更新，可在小说属性的\"不再更新\"勾选上，这样点击【更新所有小说】后就不会更新这些小说了，"
    "节省时间；当然您也可以制作成电子书后删除该项，在我的书柜中阅读。",
    "如您下载后的小说有很多不需要的章节，您可以在新增小说时设定\"目录开始标志\"以及\"目录结束标志\"后再次下载。",
    "如您下载下来的小说章节内容中有很多您不需要的内容，您可以在新增小说时设定\"章节开始标志\"以及\"章节结束标志\"。",
    "如您有些网页下载不下来，您可以试一下在【参数设置】中将\"连接超时\"的秒数设大一些。",
    "如下载下来的内容缺少您所需要的内容，您可以在【参数设置】处将\"章节内容自动套用样式\"前面的勾选去掉，这样将下载原始"
    "的页面样式。",
    "您想了解当前下载情况吗？您可以随时双击最下方的状态栏，即可显示下载列表。",
    "您想更快的下载吗，你可以在【参数设置】中设定需要的\"最大下载任务数\"。",
};

} // namespace

// Seeded from the clock, so that the random sequence differs from run to run.
cTips::cTips() : random_(static_cast<quint32>(QDateTime::currentMSecsSinceEpoch()))
{
    addBuiltIns();
}

cTips::cTips(quint32 seed) : random_(seed)
{
    addBuiltIns();
}

// Decodes the literals as UTF-8 in table order, which becomes the order of the walk.
QStringList cTips::builtInTips()
{
    QStringList texts;
    for (const char* tip : kTips)
        texts.append(QString::fromUtf8(tip));
    return texts;
}

void cTips::addBuiltIns()
{
    for (const QString& text : builtInTips())
        Add(text);
}

cTip cTips::Add(const QString& text)
{
    ++Counter;
    cTip tip;
    // The first tip gets T00001 and the sixteenth T00016. A text added twice gets two ids.
    tip.id = QStringLiteral("T%1").arg(Counter, 5, 10, QLatin1Char('0'));
    tip.Text = text;
    // The size before the append is the index the new tip will take, so this line must come first.
    byId_.insert(tip.id, tips_.size());
    tips_.append(tip);
    return tip;
}

const cTip* cTips::Item(int position) const
{
    // The pointer leads into tips_, whose storage a later Add may move, so it should not be kept.
    return position >= 1 && position <= tips_.size() ? &tips_[position - 1] : nullptr;
}

const cTip* cTips::Item(const QString& id) const
{
    const auto it = byId_.constFind(id);
    return it == byId_.cend() ? nullptr : &tips_[*it];
}

QString cTips::NextTip()
{
    ++Current;
    // With 16 tips, 17 goes back to 1; the second test covers a value below 1 written to the
    // public Current. In an empty collection Item(1) is null and the text comes out empty.
    if (Current > Count() || Current < 1)
        Current = 1;
    const cTip* tip = Item(Current);
    return tip ? tip->Text : QString();
}

QString cTips::RandomTip()
{
    // Item would return null here, and its result is used unchecked below.
    if (tips_.isEmpty())
        return QString();
    // generateDouble gives at least 0 and less than 1, so with 16 tips the truncated position lies
    // in 1..16: 0.5 gives 9 and 0.99 gives 16.
    const int position = static_cast<int>(random_.generateDouble() * Count() + 1);
    return Item(position)->Text;
}

} // namespace mainwindow
