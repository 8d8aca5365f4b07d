#include "core/widgets/mnemonics.h"

#include "core/widgets/keyboardaccess.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QWidgetAction>

#include <algorithm>
#include <numeric>

namespace core::widgets {

namespace {

const char* const kLetterProperty = "accessKey";

// Words of the program's captions and the English word's initial a Chinese desktop program gives them. A weak word
// (a modifier such as 批量 or 全部, or what a command acts on, such as 小说 or 章节) lends its letter only after the
// others of the caption: "小说排序" is Order before Novel.
struct Word
{
    const char16_t* text;
    const char* letters;
    bool weak = false;
};

const Word kWords[] = {
    {u"确定", "O"},        {u"取消", "C"},       {u"应用", "A"},       {u"关闭", "C"},       {u"退出", "X"},
    {u"帮助", "H"},        {u"浏览", "B"},       {u"保存", "S"},       {u"另存", "A"},       {u"存为", "S"},
    {u"打开", "O"},        {u"新增", "A"},       {u"增加", "A"},       {u"添加", "A"},       {u"加入", "A"},
    {u"新建", "N"},        {u"删除", "D"},       {u"移除", "R"},       {u"清空", "L"},       {u"清除", "L"},
    {u"修改", "M"},        {u"编辑", "E"},       {u"属性", "P"},       {u"查找", "F"},       {u"搜索", "S"},
    {u"替换", "R"},        {u"下一个", "N"},     {u"下一步", "N"},     {u"上一步", "B"},     {u"下一条", "N"},
    {u"上一条", "P"},      {u"全选", "S"},       {u"选择全部", "A"},   {u"全部选择", "A"},   {u"反选", "V"},
    {u"全部不选", "N"},    {u"不选择", "N"},     {u"取消选择", "N"},   {u"选择", "S"},       {u"导入", "I"},
    {u"导出", "E"},        {u"上移", "U"},       {u"下移", "W"},       {u"向上", "U"},       {u"向下", "W"},
    {u"移至", "M"},        {u"移动", "M"},       {u"排序", "O"},       {u"刷新", "R"},       {u"停止", "S"},
    {u"开始", "S"},        {u"暂停", "P"},       {u"继续", "C"},       {u"播放", "P"},       {u"上一首", "V"},
    {u"下一首", "N"},      {u"随机", "R"},       {u"检测", "C"},       {u"测试", "T"},       {u"备份", "B"},
    {u"还原", "R"},        {u"压缩", "C"},       {u"更新", "U"},       {u"下载", "D"},       {u"复制", "C"},
    {u"粘贴", "P"},        {u"剪切", "T"},       {u"撤销", "U"},       {u"撤消", "U"},       {u"重做", "R"},
    {u"插入", "I"},        {u"设置", "S"},       {u"参数", "P"},       {u"高级", "V"},       {u"默认", "D"},
    {u"恢复", "R"},        {u"预览", "V"},       {u"打印", "P"},       {u"显示", "S"},       {u"隐藏", "H"},
    {u"查看", "V"},        {u"阅读", "R"},       {u"书签", "K"},       {u"分类", "F"},       {u"小说", "N", true},
    {u"章节", "T", true},        {u"分卷", "V", true},       {u"标题", "T", true},       {u"目录", "L", true},       {u"图片", "P"},
    {u"颜色", "C"},        {u"字体", "F"},       {u"粗体", "B"},       {u"斜体", "I"},       {u"下划线", "U"},
    {u"区分大小写", "C"},  {u"全字匹配", "W"},   {u"正则", "E"},       {u"覆盖", "O"},       {u"读取", "R"},
    {u"取值", "G"},        {u"取出", "G"},       {u"合并", "M"},       {u"拆分", "S"},       {u"转换", "C"},
    {u"制作", "M"},        {u"生成", "G"},       {u"优化", "O"},       {u"跳至", "J"},       {u"第一", "F"},
    {u"最后", "L"},        {u"标记", "M"},       {u"已读", "R"},       {u"未读", "U"},       {u"过滤", "F"},
    {u"链接", "L", true},        {u"文件夹", "D"},     {u"文件", "F"},       {u"路径", "P"},       {u"网址", "U", true},
    {u"自定义", "C"},      {u"样式", "Y"},       {u"模板", "T"},       {u"方案", "S"},       {u"封面", "C"},
    {u"照此", "L"},        {u"首页", "H"},       {u"后退", "E"},       {u"前进", "F"},       {u"主页", "H"},
    {u"登录", "L"},        {u"注销", "O"},       {u"评论", "C"},       {u"歌词", "L"},       {u"音乐", "M"},
    {u"关于", "A"},        {u"工具", "T"},       {u"视图", "V"},       {u"窗口", "W"},       {u"同步", "Y"},
    {u"皮肤", "K"},        {u"风格", "Y"},       {u"百分比", "P"},     {u"象素", "X"},       {u"像素", "X"},
    {u"按字数", "W"},      {u"按字符", "C"},     {u"电子书", "B", true},     {u"图书", "B", true},       {u"书柜", "C"},
    {u"总览", "O"},        {u"排行榜", "R"},     {u"全屏", "F"},       {u"是", "Y"},         {u"否", "N"},
    {u"是否", "", true},   {u"批量", "B", true},  {u"全部", "A", true}, {u"所有", "A", true}, {u"自动", "A", true}, {u"当前", "C", true},
    {u"批量新增", "B"},    {u"总是", "W", true},  {u"直接", "D", true}, {u"在线", "O", true}, {u"不再", "N", true}, {u"更多", "M", true},
    // Whole captions whose letter would otherwise differ from one window or menu to the next, as the words before
    // them lend it: each has the one letter that is free wherever it stands (全选 beside 新增, 反选 beside 导入,
    // 新增章节 beside 新增分卷, 重新生成目录页 beside 生成分卷阅读页, 更多小说网站设置 beside a 搜索, 导入本地文件
    // beside 插入章节, 跳至本书书签 beside 跳至章节, 分类向上移动 and 分类向下移动 as every other move, 添加书签 and
    // 自动排版 in the full-screen reader's popup as in the chapter menu).
    {u"新增章节", "A"},    {u"新增分卷", "V"},   {u"生成分卷阅读页", "V"}, {u"重新生成目录页", "G"},
    {u"更多小说网站设置", "M"}, {u"插入章节", "N"}, {u"导入本地文件", "I"}, {u"跳至本书书签", "K"},
    {u"分类向上移动", "U"}, {u"分类向下移动", "W"}, {u"添加书签", "A"}, {u"自动排版", "L"},
};

// Longest words first, so "下一个" is found before "下一" might be, "文件夹" before "文件".
const QList<std::pair<QString, const Word*>>& words()
{
    static const QList<std::pair<QString, const Word*>> list = [] {
        QList<std::pair<QString, const Word*>> out;
        for (const Word& w : kWords)
            out.append({QString::fromUtf16(w.text), &w});
        std::stable_sort(out.begin(), out.end(),
                         [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
        return out;
    }();
    return list;
}

bool isKeyLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// Past the letters, digits; not 0 and 1, which read as O and I beside them.
const QString& everyLetter()
{
    static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ23456789");
    return letters;
}

// "删除(D)": a letter in brackets that a caption names without marking it.
qsizetype bareBracketLetter(const QString& caption)
{
    const QString text = caption.trimmed();
    const qsizetype open = text.lastIndexOf(u'(');
    if (open < 0 || open + 2 >= text.size() || text.at(open + 2) != u')')
        return -1;
    if (!isKeyLetter(text.at(open + 1).toUpper()))
        return -1;
    const QString rest = text.mid(open + 3);
    if (!rest.isEmpty() && rest != QStringLiteral("...") && rest != QStringLiteral("…"))
        return -1;
    return caption.indexOf(text) + open + 1;
}

} // namespace

QChar MnemonicOf(const QString& caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption.at(i) != u'&')
            continue;
        if (caption.at(i + 1) == u'&') {
            ++i;
            continue;
        }
        return caption.at(i + 1).toUpper();
    }
    return {};
}

QString PlainCaption(const QString& caption)
{
    QString out;
    out.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        const QChar c = caption.at(i);
        if (c == u'(' && i + 3 < caption.size() && caption.at(i + 1) == u'&' && caption.at(i + 3) == u')' &&
            caption.at(i + 2) != u'&') {
            i += 3;
            continue;
        }
        if (c == u'&' && i + 1 < caption.size()) {
            out += caption.at(++i);
            continue;
        }
        out += c;
    }
    return out;
}

QString WithMnemonic(const QString& caption, QChar letter)
{
    qsizetype end = caption.size();
    while (end > 0 && caption.at(end - 1).isSpace())
        --end;
    for (const QString& tail : {QStringLiteral("..."), QStringLiteral("…"), QStringLiteral(":"), QStringLiteral("：")}) {
        if (caption.left(end).endsWith(tail)) {
            end -= tail.size();
            break;
        }
    }
    return caption.left(end) + QStringLiteral("(&") + letter.toUpper() + u')' + caption.mid(end);
}

namespace {

// The caption without its key, its blanks and a trailing ellipsis or colon: "浏览(&B)..." → "浏览".
QString coreOf(const QString& caption)
{
    QString text = PlainCaption(caption).trimmed();
    for (const QString& tail :
         {QStringLiteral("..."), QStringLiteral("…"), QStringLiteral(":"), QStringLiteral("：")}) {
        if (text.endsWith(tail)) {
            text.chop(tail.size());
            break;
        }
    }
    return text.trimmed();
}

// A caption made of nothing but an ellipsis: the button beside a field that browses for its value.
bool isEllipsis(const QString& caption)
{
    const QString text = PlainCaption(caption).trimmed();
    return text == QStringLiteral("...") || text == QStringLiteral("…");
}

// How early a caption claims its letter: the buttons that end a dialog first, then captions of one known word, so
// that 确定, 取消, 退出 and 删除 keep their letter in every window; the others after.
int claimRank(const QString& caption)
{
    static const QStringList closing{QStringLiteral("确定"), QStringLiteral("取消"), QStringLiteral("退出"),
                                     QStringLiteral("关闭"), QStringLiteral("应用"), QStringLiteral("帮助"),
                                     QStringLiteral("是"),   QStringLiteral("否")};
    const QString core = coreOf(caption);
    if (closing.contains(core))
        return 0;
    for (const auto& w : words())
        if (w.first == core && *w.second->letters)
            return 1;
    return 2;
}

// True when the caption holds a letter or digit of its own, so that any free letter may stand for it; a caption of
// signs alone ("...", ">>") says nothing a letter could stand for.
bool hasMeaning(const QString& caption)
{
    const QString core = coreOf(caption);
    return std::any_of(core.begin(), core.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

} // namespace

QString SuitableLetters(const QString& caption)
{
    // "..." beside a field: its key would show as "(B)...", a caption of its own; the field's label leads to it.
    if (isEllipsis(caption))
        return QString();
    const QString text = PlainCaption(caption);
    // Words found left to right, each place taken by the longest word that starts there.
    QString strong, weak;
    for (qsizetype i = 0; i < text.size();) {
        const std::pair<QString, const Word*>* found = nullptr;
        for (const auto& w : words()) {
            if (text.mid(i, w.first.size()) == w.first) {
                found = &w;
                break;
            }
        }
        if (!found) {
            ++i;
            continue;
        }
        (found->second->weak ? weak : strong) += QString::fromLatin1(found->second->letters);
        i += found->first.size();
    }
    QString letters = strong + weak;
    for (const QChar c : text) {
        if (c.unicode() < 128 && isKeyLetter(c.toUpper()) && c != u'0' && c != u'1')
            letters += c.toUpper();
    }
    return letters;
}

QStringList GiveMnemonics(const QStringList& captions, const QString& taken)
{
    QString used;
    for (const QChar c : taken)
        used += c.toUpper();
    QStringList out = captions;
    for (QString& caption : out) {
        if (const qsizetype at = bareBracketLetter(caption); at >= 0 && MnemonicOf(caption).isNull())
            caption.insert(at, u'&');
        if (const QChar own = MnemonicOf(caption); !own.isNull())
            used += own;
    }
    QList<QString> choices;
    QList<int> ranks;
    for (const QString& caption : out) {
        choices << SuitableLetters(caption);
        ranks << claimRank(caption);
    }
    const auto give = [&](qsizetype i, const QString& letters) {
        QString& caption = out[i];
        if (PlainCaption(caption).trimmed().isEmpty() || !MnemonicOf(caption).isNull())
            return;
        const auto free = std::find_if(letters.begin(), letters.end(), [&used](QChar c) { return !used.contains(c); });
        if (free == letters.end())
            return;
        used += *free;
        caption = WithMnemonic(caption, *free);
    };
    // The captions of one word claim their letter before the others, whatever their place.
    for (int rank = 0; rank < 2; ++rank)
        for (qsizetype i = 0; i < out.size(); ++i)
            if (ranks[i] == rank)
                give(i, choices[i].left(1));
    // Then three rounds, so that a caption's best letter is not spent on a caption before it for which it is only a
    // second choice: first each caption's best letter, then any letter that suits it, then any letter at all for a
    // caption that has words or letters of its own.
    for (int round = 0; round < 3; ++round) {
        for (qsizetype i = 0; i < out.size(); ++i) {
            if (round == 2 && !hasMeaning(out[i]))
                continue;
            give(i, round == 0 ? choices[i].left(1) : round == 1 ? choices[i] : everyLetter());
        }
    }
    return out;
}

namespace {

// Letters the window already spends on keys that are not buttons: labels of fields, tabs, group titles.
QString lettersOfOtherKeys(QWidget* window)
{
    QString used;
    auto own = [window](const QWidget* w) { return w->window() == window; };
    for (QLabel* label : window->findChildren<QLabel*>())
        if (own(label) && label->buddy())
            used += MnemonicOf(label->text());
    for (QTabBar* bar : window->findChildren<QTabBar*>())
        if (own(bar))
            for (int i = 0; i < bar->count(); ++i)
                used += MnemonicOf(bar->tabText(i));
    for (QGroupBox* box : window->findChildren<QGroupBox*>())
        if (own(box))
            used += MnemonicOf(box->title());
    used.remove(QChar());
    return used;
}

// Buttons that show a caption of their own; a toolbar's buttons show their command's and are left to it.
bool isCaptioned(QAbstractButton* b)
{
    if (auto* tool = qobject_cast<QToolButton*>(b))
        return !tool->defaultAction() && (tool->toolButtonStyle() != Qt::ToolButtonIconOnly || tool->icon().isNull());
    return qobject_cast<QPushButton*>(b) || qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b);
}

} // namespace

QList<QWidget*> PagesOf(const QWidget* control)
{
    QList<QWidget*> pages;
    if (!control)
        return pages;
    QWidget* child = const_cast<QWidget*>(control);
    for (QWidget* parent = child->parentWidget(); parent && !child->isWindow();
         child = parent, parent = parent->parentWidget())
        if (qobject_cast<QStackedWidget*>(parent))
            pages.prepend(child);
    return pages;
}

bool ShowTogether(const QWidget* a, const QWidget* b)
{
    const QList<QWidget*> pa = PagesOf(a);
    const QList<QWidget*> pb = PagesOf(b);
    const qsizetype n = std::min(pa.size(), pb.size());
    return pa.mid(0, n) == pb.mid(0, n);
}

void GiveWindowMnemonics(QWidget* window)
{
    if (!window)
        return;
    QList<QAbstractButton*> buttons;
    for (QWidget* w : ReadingOrder(window))
        if (auto* b = qobject_cast<QAbstractButton*>(w); b && isCaptioned(b))
            buttons << b;
    // Buttons the reading order does not reach (those taking no focus) follow in the order they were made.
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->window() == window && isCaptioned(b) && !buttons.contains(b))
            buttons << b;
    // Push and tool buttons ahead of check and radio boxes, each in reading order. Hidden buttons take their place
    // as shown ones do, so a button's letter is the same whichever part of the window shows when it opens.
    const auto isBox = [](QAbstractButton* b) { return qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b); };
    std::stable_partition(buttons.begin(), buttons.end(), [&isBox](QAbstractButton* b) { return !isBox(b); });

    QList<QAction*> titles;
    for (QMenuBar* bar : window->findChildren<QMenuBar*>())
        if (bar->window() == window)
            for (QAction* a : bar->actions())
                if (!a->isSeparator() && a->isVisible())
                    titles << a;

    // Each caption with the pages (of tab and stack controls) it stands on: a button on one page and a button on
    // another never show together, so each page has the letters the window's other captions leave, and a window of
    // many pages does not run out of them.
    QStringList captions;
    QList<QList<QWidget*>> pages;
    for (QAction* a : titles) {
        captions << a->text();
        pages << QList<QWidget*>();
    }
    for (QAbstractButton* b : buttons) {
        captions << b->text();
        pages << PagesOf(b);
    }
    const auto together = [&pages](qsizetype i, qsizetype j) {
        const qsizetype n = std::min(pages[i].size(), pages[j].size());
        return pages[i].mid(0, n) == pages[j].mid(0, n);
    };
    QList<qsizetype> order(captions.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&pages](qsizetype a, qsizetype b) {
        return pages[a].size() < pages[b].size();
    });
    const QString otherKeys = lettersOfOtherKeys(window);
    QSet<qsizetype> done;
    for (const qsizetype first : order) {
        if (done.contains(first))
            continue;
        QList<qsizetype> group; // the captions on the same pages, in window order
        for (qsizetype i = 0; i < captions.size(); ++i)
            if (pages[i] == pages[first])
                group << i;
        // Taken: the window's other keys and every key of a caption that shows with this group.
        QString used = otherKeys;
        for (qsizetype j = 0; j < captions.size(); ++j)
            if (together(first, j))
                used += MnemonicOf(captions[j]);
        used.remove(QChar());
        // A letter given before comes back first, when no caption that shows with it claims it.
        for (const qsizetype i : group) {
            if (i < titles.size())
                continue;
            QString& caption = captions[i];
            const QChar before = buttons[i - titles.size()]->property(kLetterProperty).toChar();
            if (!MnemonicOf(caption).isNull() || before.isNull() || used.contains(before) ||
                PlainCaption(caption).trimmed().isEmpty())
                continue;
            caption = WithMnemonic(caption, before);
            used += before;
        }
        QStringList own;
        for (const qsizetype i : group)
            own << captions[i];
        const QStringList given = GiveMnemonics(own, used);
        for (qsizetype k = 0; k < group.size(); ++k) {
            captions[group[k]] = given[k];
            done.insert(group[k]);
        }
    }
    for (qsizetype i = 0; i < titles.size(); ++i)
        if (titles[i]->text() != captions[i])
            titles[i]->setText(captions[i]);
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        const QString& caption = captions[titles.size() + i];
        if (buttons[i]->text() != caption)
            buttons[i]->setText(caption);
        if (const QChar letter = MnemonicOf(caption); !letter.isNull())
            buttons[i]->setProperty(kLetterProperty, letter);
    }
}

void GiveMenuMnemonics(QMenu* menu)
{
    if (!menu)
        return;
    // The shown entries first; then the hidden ones, with the letters the shown ones left, so an entry has its key
    // wherever it comes to show and never takes one from an entry shown now.
    QString used;
    for (const bool shown : {true, false}) {
        QList<QAction*> entries;
        QStringList captions;
        for (QAction* a : menu->actions()) {
            if (a->isSeparator() || a->isVisible() != shown || qobject_cast<QWidgetAction*>(a))
                continue;
            entries << a;
            captions << a->text();
        }
        const QStringList given = GiveMnemonics(captions, used);
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (entries[i]->text() != given[i])
                entries[i]->setText(given[i]);
            if (const QChar key = MnemonicOf(given[i]); !key.isNull())
                used += key;
        }
    }
}

namespace {

// The caption with the letter it had before, when it names none of its own.
QString keepingLetter(const QString& text, QChar before)
{
    return MnemonicOf(text).isNull() && !before.isNull() && !PlainCaption(text).trimmed().isEmpty()
               ? WithMnemonic(text, before)
               : text;
}

} // namespace

void SetCaption(QAbstractButton* button, const QString& text)
{
    button->setText(keepingLetter(text, button->property(kLetterProperty).toChar()));
}

void SetCaption(QAction* entry, const QString& text)
{
    const QString caption = keepingLetter(text, MnemonicOf(entry->text()));
    if (entry->text() != caption)
        entry->setText(caption);
}

} // namespace core::widgets
