/*
 * Turns two fixed tables, one of toolbar buttons and one of drop-down items, into records, and a
 * saved comma-separated key list into the entries of a toolbar. The records are built on first use
 * and kept; the lookups by key, by owning button and by visibility read those same lists. Table
 * order carries meaning: a button's place gives its Index, its default visibility and the number
 * its menu items refer to. layoutFor joins the setting to the catalogue, resolving keys to
 * positions and numbering unnamed separators.
 */
#include "mainwindow/browsertoolbarcatalogue.h"

#include <QSet>

namespace mainwindow {

namespace {

struct ButtonSpec
{
    const char* key;
    const char* tip; // nullptr for a separator
    int style;
};

using R = TbrWebButtonRecord;

// Design order; positions 1 to 26 are visible as designed.
const ButtonSpec kButtons[] = {
    {"Back", "后退", R::Plain},
    {"Forward", "前进", R::Plain},
    {"Stop", "停止", R::Plain},
    {"Refresh", "刷新", R::Plain},
    {"NN1", nullptr, R::Separator},
    {"Goto", "跳至未读章节", R::Plain},
    {"Up", "上一章节", R::Plain},
    {"Down", "下一章节", R::Plain},
    {"NN2", nullptr, R::Separator},
    {"ContentReNew", "此章节再次下载", R::DropDown},
    {"NN3", nullptr, R::Separator},
    {"AddContent", "添加章节", R::DropDown},
    {"Edit", "编辑章节内容", R::Plain},
    {"ContentProp", "编辑章节属性", R::Plain},
    {"Find", "查找/替换", R::Plain},
    {"NN4", nullptr, R::Separator},
    {"ListHtm", "目录页", R::DropDown},
    {"NN5", nullptr, R::Separator},
    {"Bookmarks", "书签列表", R::Plain},
    {"Bookmark", "添加书签", R::DropDown},
    {"NN6", nullptr, R::Separator},
    {"ContentSet", "阅读设置", R::Plain},
    {"NN7", nullptr, R::Separator},
    {"AllScreen", "全屏/还原", R::Check},
    {"NN8", nullptr, R::Separator},
    {"IEOpen", "在外部浏览器打开", R::Plain},
    {"NN9", nullptr, R::Separator},
    {"AllText", "全文阅读", R::Plain},
    {"NN10", nullptr, R::Separator},
    {"BookmarkEnter", "跳至本书书签", R::Plain},
    {"NN11", nullptr, R::Separator},
    {"Equal", "同步书目", R::Plain},
    {"NN12", nullptr, R::Separator},
    {"VolumeSet", "设定分卷名", R::Plain},
    {"NN13", nullptr, R::Separator},
    {"TotalView", "小说总览", R::Plain},
    {"NN14", nullptr, R::Separator},
    {"LastSearch", "最后一次搜索结果", R::Plain},
    {"NN15", nullptr, R::Separator},
    {"ReNewLackPic", "重新下载缺图章节", R::Plain},
    {"ReNewPic", "重新下载图片章节", R::Plain},
    {"NN16", nullptr, R::Separator},
    {"BatchContent", "添加成批章节", R::Plain},
    {"NN17", nullptr, R::Separator},
    {"ReNewEmpty", "重新下载空白章节", R::Plain},
    {"ReNewOtherInfo", "重新下载作者等信息", R::Plain},
    {"ReNewVolume", "重新下载分卷名", R::Plain},
    {"InsertContent", "插入章节", R::Plain},
};
// Counts table rows, separators included: IEOpen is row 26 and the last one shown, NN9 is row 27
// and hidden. A row inserted further up pushes IEOpen out of the designed layout unless this
// number grows too.
constexpr int kDesignedVisible = 26;

struct MenuSpec
{
    // The owner's 1-based Index, so it has to follow when rows of kButtons move: 10 is
    // ContentReNew, 12 AddContent, 17 ListHtm and 20 Bookmark, the four DropDown rows.
    int button;
    const char* key;
    const char* text;
};

const MenuSpec kMenus[] = {
    {10, "ReNewContent", "重新下载章节内容"},
    {10, "ReNewEmpty", "重新下载空白章节"},
    {10, "ReNewLackPic", "重新下载缺图章节"},
    {10, "ReNewPic", "重新下载图片章节"},
    {10, "N101", "-"},
    {10, "ReNewVolume", "重新下载分卷名"},
    {10, "ReNewOtherInfo", "重新下载作者等信息"},
    {10, "N102", "-"},
    {10, "Equal", "同步书目"},
    {12, "NewContent", "新增章节"},
    {12, "InsertContent", "插入章节"},
    {12, "BatchContent", "添加成批章节"},
    {12, "GetLocalFile", "导入本地文件"},
    {17, "ListPage", "重新生成目录页"},
    {17, "VolumeSet", "设定分卷名"},
    {17, "VolumeGen", "重新生成分卷阅读"},
    {17, "AllText", "全文阅读"},
    {20, "BookmarkAdd", "添加书签"},
    {20, "BookmarkEnter", "跳至本书书签"},
};

} // namespace

const QList<TbrWebButtonRecord>& BrowserToolbarCatalogue::TbrWebButtons()
{
    // Built once, on the first call; the static list lives until the program ends, so callers may
    // keep the reference.
    static const QList<TbrWebButtonRecord> records = [] {
        QList<TbrWebButtonRecord> list;
        int index = 0;
        for (const ButtonSpec& entry : kButtons) {
            TbrWebButtonRecord r;
            r.Index = ++index;
            r.Key = QString::fromLatin1(entry.key);
            r.Style = entry.style;
            // Separators have no tip, so their ToolTipText and Image stay empty. Caption is set
            // for no record.
            if (entry.tip) {
                r.ToolTipText = QString::fromUtf8(entry.tip);
                r.Image = r.Key;
            }
            r.Visible = index <= kDesignedVisible;
            list.append(r);
        }
        return list;
    }();
    return records;
}

const QList<TbrWebMenuRecord>& BrowserToolbarCatalogue::TbrWebMenus()
{
    static const QList<TbrWebMenuRecord> records = [] {
        QList<TbrWebMenuRecord> list;
        for (const MenuSpec& entry : kMenus)
            list.append({entry.button, QString::fromLatin1(entry.key), QString::fromUtf8(entry.text)});
        return list;
    }();
    return records;
}

// Takes the 1-based Index, not what FindToolbarButton returns: ContentReNew is found at position
// 9, but its items come from menuOf(10), and menuOf(9) is empty.
QList<TbrWebMenuRecord> BrowserToolbarCatalogue::menuOf(int buttonIndex)
{
    QList<TbrWebMenuRecord> items;
    for (const TbrWebMenuRecord& m : TbrWebMenus()) {
        if (m.ButtonIndex == buttonIndex)
            items.append(m);
    }
    return items;
}

int BrowserToolbarCatalogue::FindToolbarButton(const QString& key)
{
    const QList<TbrWebButtonRecord>& buttons = TbrWebButtons();
    for (int i = 0; i < buttons.size(); ++i) {
        if (buttons[i].Key == key)
            return i;
    }
    return -1;
}

// "NN12" gives 12; "NN", "NNx", "NN0" and "NN-3" give 0, as does a key without the prefix. Such NN
// keys still count as separators in isSeparatorKey.
int BrowserToolbarCatalogue::separatorNumber(const QString& key)
{
    if (!key.startsWith(QLatin1String("NN")))
        return 0;
    bool ok = false;
    const int n = key.mid(2).toInt(&ok);
    return ok && n > 0 ? n : 0;
}

QStringList BrowserToolbarCatalogue::designedKeys()
{
    QStringList keys;
    for (const TbrWebButtonRecord& r : TbrWebButtons()) {
        if (r.Visible)
            keys.append(r.Key);
    }
    return keys;
}

QList<TbrWebEntry> BrowserToolbarCatalogue::layoutFor(const QString& tbrWebKey)
{
    QList<TbrWebEntry> entries;
    // This branch returns all 48 entries, 22 of them invisible, whereas the designed keys passed
    // as a list would give just the 26 visible ones.
    if (tbrWebKey.isEmpty()) {
        const QList<TbrWebButtonRecord>& buttons = TbrWebButtons();
        for (int i = 0; i < buttons.size(); ++i)
            entries.append({buttons[i].Key, i, buttons[i].Style == R::Separator, buttons[i].Visible});
        return entries;
    }

    const QStringList parts = tbrWebKey.split(QLatin1Char(','));
    QSet<QString> placed;
    // The highest number in the whole list is found before anything is placed, so a generated key
    // cannot clash with a numbered separator that comes later. With "Back,,NN3,," the first empty
    // entry becomes NN4, NN3 keeps its name, and the two trailing empty ones become NN5 and NN6.
    int highestSeparator = 0;
    for (const QString& part : parts)
        highestSeparator = std::max(highestSeparator, separatorNumber(part));
    for (const QString& part : parts) {
        if (isSeparatorKey(part)) {
            // Drops a named separator listed twice. Empty entries pass, because what is stored in
            // placed is their generated key, never the empty string.
            if (placed.contains(part))
                continue;
            const QString key = part.isEmpty() ? QStringLiteral("NN") + QString::number(++highestSeparator) : part;
            placed.insert(key);
            // A generated number up to 17 matches a catalogue separator and gets its position (NN4
            // is 15); NN18 and above get -1.
            entries.append({key, FindToolbarButton(key), true, true});
            continue;
        }
        const int record = FindToolbarButton(part);
        if (record < 0 || placed.contains(part))
            continue; // hand-edited: a key the catalogue lacks, or one already on the toolbar
        placed.insert(part);
        entries.append({part, record, false, true});
    }
    return entries;
}

} // namespace mainwindow
