/*
 * Joins a tree of categories and novels, a list and a browser pane into one view of the library
 * database. Selecting a node leads to tvwBar_NodeClick, which fills the list with novel or chapter
 * rows, sets the status panels and emits navigate for the pane; links followed in the pane come
 * back through Web1_BeforeNavigate2 and may select a node or row in turn. CurNodeIndex holds the
 * node whose contents are shown, which can differ from the tree's selection. The shared recordsets
 * of the context are reopened by many methods, so a result must be used up before another method
 * is called. Closing first asks running work to stop and is then tried again by a timer.
 */
#include "mainwindow/bookwindow.h"
#include "mainwindow/missingpage.h"

#include "core/commands/runnames.h"
#include "core/confirmation.h"
#include "core/storage/dbaccess.h"
#include "core/storage/fileroutines.h"
#include "core/library/libraryfile.h"
#include "core/library/novelqueries.h"
#include "core/storage/database.h"
#include "core/storage/recordset.h"
#include "core/programcontext.h"
#include "core/library/settingsstore.h"
#include "core/tasks/task.h"
#include "mainwindow/chapterrows.h"
#include "mainwindow/commandenabling.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>

namespace mainwindow {

namespace cmd = core::cmd;

namespace {
// Each prefix is two characters long, and other methods rely on that: they cut the id out with
// mid(2) and know the root by a key of size 2. A prefix of another length would break them.
const QString kNovelPrefix = QStringLiteral("栏目");
const QString kCategoryPrefix = QStringLiteral("组别");
const QString kChapterPrefix = QStringLiteral("章节");

// The root's key is the bare prefix, so the size test keeps it from passing as a novel with an
// empty id.
bool isNovelKey(const QString& key)
{
    return key.size() > 2 && key.startsWith(kNovelPrefix);
}
bool isCategoryKey(const QString& key)
{
    return key.startsWith(kCategoryPrefix);
}

// The rows of a list of novels: what a root or category node lists.
const QString kNovelRowsSql = QStringLiteral("Select a.NovelID, a.NovelName, b.MC as LBTitle, a.ListUrl, a.Author, "
                                             "a.bIsEnd from book_novel a left join dic_noveltype b on a.LB=b.DM");

// Reads the record by column number, so it depends on the column order of kNovelRowsSql: r[0] is
// the NovelID, r[5] the bIsEnd mark. cells[0] is shown in the list's column 2, because column 1
// holds just the picture.
ListRow novelRow(const std::vector<QVariant>& r)
{
    ListRow row;
    row.key = kNovelPrefix + core::FieldText(r[0]);
    const bool finished = core::FieldText(r[5]) == QLatin1String("1");
    row.picture = finished ? QStringLiteral("Book2") : QStringLiteral("Book");
    row.cells = {core::FieldText(r[1]), core::FieldText(r[2]), core::FieldText(r[3]), core::FieldText(r[4]),
                 finished ? QStringLiteral("是") : QString()};
    return row;
}
} // namespace

BookWindow::BookWindow(core::ProgramContext& context, QObject* parent)
    : QObject(parent), ctx(context), selection_(&list_)
{
    // Single shot, so each refused close asks for one further attempt 300 ms later;
    // stopRunsForClose starts it again for as long as something is still running.
    timer2_.setSingleShot(true);
    timer2_.setInterval(300);
    connect(&timer2_, &QTimer::timeout, this, &BookWindow::closeRequested);
    // Connected in the constructor, ahead of slots that others connect later, so the counter has
    // already risen when they run. showContentsPage keeps the counter's value to learn later
    // whether the pane has moved on.
    connect(this, &BookWindow::navigate, this, [this](const QUrl& url) {
        ++navigations_;
        lastNavigation_ = url;
    });
}

BookWindow::~BookWindow() = default;

QString BookWindow::productCaption() const
{
    return ctx.ProductName + ctx.ProductVersion;
}

// Forgets the chapter the caption named even when the text stays the same. A caller that wants the
// caption to follow a chapter must set captionChapter_ after this call, as setChapterCaption does.
void BookWindow::setCaption(const QString& text)
{
    captionChapter_ = 0;
    if (caption_ == text)
        return;
    caption_ = text;
    emit captionChanged(text);
}

// Builds for example "《A》V T - product" for novel A, volume V and title T; the volume and its
// space are left out when the cell is empty. Without a selected novel, or with a position outside
// the list, it gives the product caption alone.
QString BookWindow::chapterCaption(int position) const
{
    const QString key = tree_.selectedKey();
    const QString product = productCaption();
    if (!isNovelKey(key) || position < 1 || position > list_.count())
        return product;
    // The novel's name as the library holds it now (a rename reaches it), whole: a name may hold "(" itself, so it
    // is never cut out of the node's text with its unread count.
    core::Recordset novel;
    // Stays empty when the query fails or the novel has no record; the caption then shows empty
    // title marks around nothing, but still names the chapter.
    QString name;
    if (core::OpenRecordset(novel, QStringLiteral("select NovelName from book_novel where NovelID=?"), ctx.DBConnection,
                            {key.mid(kNovelPrefix.size())}) &&
        !novel.atEnd())
        name = core::FieldText(novel.field(0));
    const ListRow& row = list_.row(position);
    QString caption = QStringLiteral("《") + name + QStringLiteral("》");
    if (!row.cells[3].isEmpty())
        caption += row.cells[3] + QLatin1Char(' ');
    return caption + row.cells[0] + QStringLiteral(" - ") + product;
}

void BookWindow::setChapterCaption(int position)
{
    const QString caption = chapterCaption(position);
    setCaption(caption);
    // Only a caption that names the chapter follows it.
    if (caption != productCaption())
        captionChapter_ = chapterIdAt(position);
}

// Looks the chapter up by its id and not by a remembered position, since rows may have moved or
// gone. A chapter that is no longer in the list gives the caption back to the product.
void BookWindow::refreshCaption()
{
    if (!captionChapter_)
        return;
    const int position = list_.positionOfKey(kChapterPrefix + QString::number(captionChapter_));
    if (position < 1)
        setCaption(productCaption());
    else
        setChapterCaption(position);
}

void BookWindow::forgetChapterCaption(const QList<qint64>& ids)
{
    if (captionChapter_ && ids.contains(captionChapter_))
        setCaption(productCaption());
}

// Panels count from 1 and status_ from 0: panel 4 is status_[3]. Other numbers give an empty text
// here and are ignored by setStatusText.
QString BookWindow::statusText(int panel) const
{
    return panel >= 1 && panel <= 4 ? status_[panel - 1] : QString();
}

void BookWindow::setStatusText(int panel, const QString& text)
{
    if (panel < 1 || panel > 4)
        return;
    status_[panel - 1] = text;
    emit statusTextChanged(panel, text);
}

// Writes the values as ctx.settings holds them now, so a caller sets them there first. A name that
// findKey does not know is skipped.
void BookWindow::saveSettings(const QStringList& keys)
{
    for (const QString& name : keys) {
        if (const core::Settings::Key* key = core::Settings::findKey(name))
            core::WriteIniString(ctx, QString::fromLatin1(key->section), name, ctx.settings.value(*key));
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Navigation tree

QString BookWindow::chapterCountsText(qint64 total, qint64 unread)
{
    return QString::number(total) + QStringLiteral("篇章节,") + QString::number(unread) + QStringLiteral("篇未读");
}

QString BookWindow::novelCountText(const QString& nodeText, int count)
{
    return nodeText + QStringLiteral("：") + QString::number(count) + QStringLiteral("本");
}

// With 3 unread chapters the name A becomes "A(3)"; with none it stays bare. buildNavTree and
// SetChangeTreeViewText both use it, so a node reads the same whether it was rebuilt or updated
// alone.
QString BookWindow::novelText(const QString& name, int unread) const
{
    return unread ? name + QLatin1Char('(') + QString::number(unread) + QLatin1Char(')') : name;
}

// A record without a mark fails "<>'1'", because a comparison with null is not true in SQL: of the
// marks '1', '0' and null only the '0' is counted. A failed query counts as 0. SharedRecordset2 is
// overwritten, so a caller must not still need what it held.
int BookWindow::unreadCount(const QString& novelId)
{
    if (!core::OpenRecordset(
            ctx.SharedRecordset2,
            QStringLiteral("select count(*) from book_novelcontent where novelid=? and bisRead<>'1' and "
                           "bIsRead is not '1'"),
            ctx.DBConnection, {novelId}))
        return 0;
    return int(core::FieldInt(ctx.SharedRecordset2.field(0)));
}

// Builds the tree and then shows the root as if it had been clicked. When building fails it
// returns false early, and the list and pane keep what they had.
bool BookWindow::FillNavTree()
{
    setCaption(productCaption());
    if (!buildNavTree())
        return false;
    const int root = 1;
    if (tree_.count() >= 1) {
        // The tree is new: the node shown before (the root too) is shown again from the database.
        CurNodeIndex = 0;
        tree_.select(root);
        if (!busyNovelId_.isEmpty())
            showBusyNovel();
        tvwBar_NodeClick(root);
    }
    return true;
}

// Rebuilds the nodes without a click, so the list and pane stay as they are. Indexes may mean
// other nodes after the rebuild; the selected node, the shown node and the pictures are therefore
// remembered by key beforehand and found again by key.
bool BookWindow::RefreshNavTree()
{
    const QString selectedKey = tree_.selectedKey();
    const QString shownKey = tree_.isValidIndex(CurNodeIndex) ? tree_.node(CurNodeIndex).key : QString();
    // The pictures a run or the open novel gave their nodes stay with them.
    QHash<QString, QString> pictures;
    for (int i = 1; i <= tree_.count(); ++i)
        pictures.insert(tree_.node(i).key, tree_.node(i).picture);
    const bool built = buildNavTree();
    for (int i = 1; i <= tree_.count(); ++i) {
        const auto it = pictures.constFind(tree_.node(i).key);
        if (it != pictures.cend() && *it != tree_.node(i).picture)
            tree_.setPicture(i, *it);
    }
    // A novel moved meanwhile: its category changed, and the busy picture with it.
    if (!busyNovelId_.isEmpty())
        showBusyNovel();
    tree_.select(tree_.indexOfKey(selectedKey));
    // A value of 0 means that no node is shown, and it stays so; only a real index is translated
    // to its new place.
    if (CurNodeIndex > 0)
        CurNodeIndex = tree_.indexOfKey(shownKey);
    return built;
}

// The root comes first and so has index 1, then each category followed by its novels in display
// order, and last the novels without a category, directly under the root. A failed query ends the
// work with false and leaves the nodes added so far.
bool BookWindow::buildNavTree()
{
    tree_.clear();
    const int root = tree_.add(0, kNovelPrefix, QStringLiteral("小说列表"), QStringLiteral("BookList"));

    // One pass over the unread chapters gives every novel's unread count; the same numbers as one count per novel.
    // (Each "is not '1'" lets the index of unread rows answer alone; "<>'1'" leaves out rows without a mark.)
    QHash<QString, int> unread;
    core::Recordset counts;
    if (!core::OpenRecordset(counts,
                             QStringLiteral("select NovelID, count(*) from book_novelcontent where bisRead<>'1' and "
                                            "bIsRead is not '1' group by NovelID"),
                             ctx.DBConnection))
        return false;
    // The ids are put in lower case here and again at the lookup in addNovels, so ids that differ
    // only in letter case still meet. A novel without unread chapters has no group in the result,
    // and value() gives 0 for it.
    for (const auto& row : counts.rows())
        unread.insert(row[0].toString().toLower(), int(row[1].toLongLong()));

    auto addNovels = [&](int parent, core::Recordset& rs) {
        for (const auto& row : rs.rows()) {
            const QString id = core::FieldText(row[0]);
            const int n = unread.value(id.toLower());
            tree_.add(parent, kNovelPrefix + id, novelText(core::FieldText(row[1]), n), QStringLiteral("Book"), n != 0);
        }
    };

    // The loop over the categories needs a recordset of its own: SharedRecordset1 is opened anew
    // for the novels of each category while these rows are still being walked.
    core::Recordset& categories = ctx.SharedRecordset3;
    if (!core::OpenRecordset(categories, QStringLiteral("select DM, MC from dic_noveltype order by dm"),
                             ctx.DBConnection))
        return false;
    for (const auto& row : categories.rows()) {
        const QString code = core::FieldText(row[0]);
        const int node = tree_.add(root, kCategoryPrefix + code, core::FieldText(row[1]), QStringLiteral("folder"));
        if (!core::OpenRecordset(ctx.SharedRecordset1,
                                 QStringLiteral("select NovelID,NovelName,bIsEnd from book_novel where LB=? "
                                                "order by Displayorder"),
                                 ctx.DBConnection, {code}))
            return false;
        addNovels(node, ctx.SharedRecordset1);
    }
    if (!core::OpenRecordset(ctx.SharedRecordset1,
                             QStringLiteral("select NovelID,NovelName,bIsEnd from book_novel where LB='' or LB is null "
                                            "order by Displayorder"),
                             ctx.DBConnection))
        return false;
    addNovels(root, ctx.SharedRecordset1);

    tree_.setExpanded(root, true);
    return true;
}

// Brings one novel's node in line with the database: text, weight, its row in a list of novels
// and, when the node is selected, the caption and status. A category is left alone, and so is the
// root, whose id is empty once the prefix is removed.
void BookWindow::SetChangeTreeViewText(int index)
{
    if (!tree_.isValidIndex(index))
        return;
    const QString key = tree_.node(index).key;
    if (isCategoryKey(key))
        return;
    const QString novelId = QString(key).remove(kNovelPrefix);
    if (novelId.isEmpty())
        return;
    const QString name = core::GetNovelName(ctx, novelId);
    // Counted once and used for the node's text, its weight and the status panel, so that the
    // three agree.
    const int unread = unreadCount(novelId);
    tree_.setText(index, novelText(name, unread));
    tree_.setBold(index, unread != 0);
    // A list of novels shows the name too (a feed names a novel added without one).
    if (const int row = list_.positionOfKey(key); row >= 1 && list_.row(row).cells[0] != name)
        list_.setCell(row, 2, name);
    // The caption and panel 4 describe the selected novel, so a change to another node must not
    // touch them. If the total cannot be read, the panel keeps its former text.
    if (index == tree_.selected()) {
        refreshCaption(); // a renamed novel: the caption of its chapter follows
        if (!core::OpenRecordset(ctx.SharedRecordset2,
                                 QStringLiteral("select count(*) from book_novelcontent where novelid=?"),
                                 ctx.DBConnection, {novelId}))
            return;
        setStatusText(4, chapterCountsText(core::FieldInt(ctx.SharedRecordset2.field(0)), unread));
    }
}

// Gives the selected node its open picture and closes the others; the root, index 1, keeps its
// own. While bIsStop is false, nodes with the picture "ReNew" are spared, so moving through the
// tree during a run does not wipe its marks. Once bIsStop is true they are put back too.
void BookWindow::ResetTreeIcons()
{
    const int selected = tree_.selected();
    if (selected > 1) {
        const TreeNode& n = tree_.node(selected);
        if (isCategoryKey(n.key))
            tree_.setPicture(selected, QStringLiteral("folder"));
        else if (n.picture != QLatin1String("ReNew") || bIsStop)
            tree_.setPicture(selected, QStringLiteral("BookOpen"));
    }
    for (int i = 2; i <= tree_.count(); ++i) {
        if (i == selected)
            continue;
        const TreeNode& n = tree_.node(i);
        if (bIsStop)
            tree_.setPicture(i, isCategoryKey(n.key) ? QStringLiteral("folder") : QStringLiteral("Book"));
        else if (n.picture == QLatin1String("BookOpen"))
            tree_.setPicture(i, QStringLiteral("Book"));
    }
    // With the stop flag set no novel counts as busy any more. Without clearing the id, the next
    // RefreshNavTree would put the busy picture back.
    if (bIsStop)
        busyNovelId_.clear();
    else if (!busyNovelId_.isEmpty())
        showBusyNovel();
}

// An empty id takes the busy picture away from whichever nodes have it, since showBusyNovel then
// finds no node to mark.
void BookWindow::markBusyNovel(const QString& novelId)
{
    busyNovelId_ = novelId;
    showBusyNovel();
}

// Makes the tree agree with busyNovelId_: that novel and the category above it show "ReNew", and
// any other node still showing it gets back its folder, open or closed book. A novel directly
// under the root marks just itself, because its parent is not a category.
void BookWindow::showBusyNovel()
{
    const int novel = busyNovelId_.isEmpty() ? -1 : tree_.indexOfKey(kNovelPrefix + busyNovelId_);
    const int parent = tree_.isValidIndex(novel) ? tree_.node(novel).parent : -1;
    const int category = tree_.isValidIndex(parent) && isCategoryKey(tree_.node(parent).key) ? parent : -1;
    const int selected = tree_.selected();
    for (int i = 2; i <= tree_.count(); ++i) {
        const TreeNode& n = tree_.node(i);
        if (i == novel || i == category)
            tree_.setPicture(i, QStringLiteral("ReNew"));
        else if (n.picture == QLatin1String("ReNew"))
            tree_.setPicture(i, isCategoryKey(n.key) ? QStringLiteral("folder")
                                : i == selected      ? QStringLiteral("BookOpen")
                                                     : QStringLiteral("Book"));
    }
}

bool BookWindow::novelSelected() const
{
    return isNovelKey(tree_.selectedKey());
}

QString BookWindow::selectedNovelId() const
{
    return novelSelected() ? tree_.selectedKey().mid(2) : QString();
}

// The selection must change first: the click handler calls EnableButton and FillChapterList, and
// these look at the tree's selected node, not at the index passed on.
void BookWindow::selectAndShowNode(int index)
{
    tree_.select(index);
    tvwBar_NodeClick(index);
}

// Does nothing for the node already shown, so a caller that wants it shown afresh sets
// CurNodeIndex to 0 first, as FillNavTree does. The root and the categories list novels; a novel
// lists its chapters and shows its contents page.
void BookWindow::tvwBar_NodeClick(int index)
{
    if (!tree_.isValidIndex(index) || index == CurNodeIndex)
        return;
    // Whatever chapter the pane showed gives way to what the node shows.
    setCaption(productCaption());
    EnableButton();
    const QString key = tree_.node(index).key;
    if (key.size() == 2 || isCategoryKey(key)) {
        // Leaving a novel for a list of novels closes its book here, because this branch does not
        // go through FillChapterList, whose ResetTreeIcons does it when another novel is opened.
        if (CurNodeIndex >= 2 && CurNodeIndex <= tree_.count() &&
            tree_.node(CurNodeIndex).picture == QLatin1String("BookOpen"))
            tree_.setPicture(CurNodeIndex, QStringLiteral("Book"));
        SetListColumns(1);
        setStatusText(3, QString());
        setStatusText(4, QString());
        CurNodeIndex = index;
        QString sql = kNovelRowsSql;
        QVariantList params;
        // A category lists its own novels by display order; the root lists all novels, by category
        // code first and display order within it.
        if (isCategoryKey(key)) {
            sql += QStringLiteral(" where a.LB=? order by a.displayorder");
            params << key.mid(2);
        } else {
            sql += QStringLiteral(" order by b.DM,a.displayorder");
        }
        std::vector<ListRow> rows;
        if (core::OpenRecordset(ctx.SharedRecordset1, sql, ctx.DBConnection, params)) {
            rows.reserve(ctx.SharedRecordset1.rows().size());
            for (const auto& r : ctx.SharedRecordset1.rows())
                rows.push_back(novelRow(r));
        }
        // Taken before the rows are moved into the list, as the vector must not be relied on
        // afterwards. A failed query gives 0 rows and so an empty list.
        const int n = int(rows.size());
        list_.setRows(std::move(rows));
        setStatusText(4, novelCountText(tree_.node(index).text, n));
        // A library without a novel says where to begin; otherwise the list is what the node shows.
        emit navigate(n == 0 && !core::LibraryHasNovels(ctx) ? MissingPage::emptyLibraryAddress()
                                                             : QUrl(QStringLiteral("about:blank")));
        return;
    }
    SetListColumns(0);
    setStatusText(3, QStringLiteral("←前翻 →后翻"));
    if (isNovelKey(key)) {
        const QString novelId = key.mid(2);
        // Its chapters are listed from the database; its folder is neither made nor read.
        if (!core::IsWellFormedNovelID(novelId))
            ctx.message(core::MalformedNovelIdMessage(novelId), core::MessageIcon::Exclamation);
        // The pane's load first: the engine reads a long contents page while the list is filled.
        showContentsPage(novelId);
        int unread = 0;
        FillChapterList(novelId, unread);
        // When the counts could not be read, FillChapterList has emptied the list and set unread
        // to 0, so the panel shows zeros and not the numbers of the novel before.
        setStatusText(4, chapterCountsText(list_.count(), unread));
    }
    CurNodeIndex = index;
}

// ---------------------------------------------------------------------------------------------------------------
// List

void BookWindow::SetListColumns(int mode)
{
    // Mode 0 gives the headings of a chapter list, mode 1 those of a list of novels; another value
    // changes nothing.
    if (mode != 0 && mode != 1)
        return;
    const core::Settings& s = ctx.settings;
    // Settings are kept as text. "4200.6" gives 4200, while an empty, unreadable, zero or negative
    // value gives the fallback, so a column cannot vanish through a bad setting.
    auto width = [](const QString& v, int fallback) {
        bool ok = false;
        const int w = int(v.toDouble(&ok));
        return ok && w > 0 ? w : fallback;
    };
    const QStringList chapter{QString(),
                              QStringLiteral("标题"),
                              QStringLiteral("下载时间"),
                              QStringLiteral("下载地址"),
                              QStringLiteral("分卷名"),
                              QStringLiteral("字数")};
    const QStringList novel{QString(),
                            QStringLiteral("小说名称"),
                            QStringLiteral("分类"),
                            QStringLiteral("目录页网址"),
                            QStringLiteral("作者"),
                            QStringLiteral("是否不再更新")};
    // In twips. Both modes share these widths, so a width set for one kind of list also applies to
    // the other. The first column, which holds the picture, has a fixed width.
    const int widths[6] = {300,
                           width(s.TitleWidth1, 5000),
                           width(s.TitleWidth2, 2000),
                           width(s.TitleWidth3, 4000),
                           width(s.TitleWidth4, 2000),
                           width(s.TitleWidth5, 2000)};
    std::vector<ListColumn> columns;
    for (int i = 0; i < 6; ++i)
        columns.push_back({QStringLiteral("h%1").arg(i + 1), (mode == 0 ? chapter : novel).at(i), widths[i]});
    // Drops the current row as well as the selection, since both belong to the rows about to be
    // replaced.
    selection_.clear();
    list_.setColumns(std::move(columns));
}

// Puts the novel's chapters in the list and hands the unread count back through the parameter. It
// works on the tree's pictures too, so the novel's node should be selected before the call.
bool BookWindow::FillChapterList(const QString& novelId, int& unread)
{
    ResetTreeIcons();
    // The id becomes part of a path, so a malformed one must not get this far.
    if (core::IsWellFormedNovelID(novelId))
        core::EnsureFolder(chmFolder() + QLatin1Char('/') + novelId);
    // Kept in memory only at this point; Form_Unload writes it to the settings file when the
    // program is to start with the last article.
    ctx.settings.LastNovelID = novelId;
    unread = 0;
    // Only the counts here: the rows are read a block at a time as the list shows them (or a command asks for
    // them), so a novel of 200,000 chapters shows at once.
    ChapterRows rows(ctx, novelId);
    // On failure the list is emptied, so that rows of another novel do not stand under this one.
    if (!rows.readCounts()) {
        list_.clear();
        return false;
    }
    unread = rows.unread();
    list_.setLazyRows(rows.total(), rows.source());
    return true;
}

// Reads the selected novel's chapters again and keeps the user's place. Positions may change with
// the refill, so the selection and the current row are carried over as keys: positions to keys
// before, keys to positions after.
void BookWindow::refillChapterList()
{
    const QString novelId = selectedNovelId();
    if (novelId.isEmpty())
        return;
    QStringList selectedKeys;
    for (int p : selectedPositions())
        selectedKeys << list_.keyAt(p);
    const int current = currentPosition();
    const QString currentKey = current ? list_.keyAt(current) : QString();
    int unread = 0;
    FillChapterList(novelId, unread);
    // The answer follows the order of the keys, with 0 for a chapter that is gone. Rows once at 3
    // and 4 may come back as 9 and 2; they are sorted to 2 and 9 because selectPositions joins
    // rising neighbours only.
    QList<int> reselect = list_.positionsOfKeys(selectedKeys);
    reselect.removeAll(0);
    std::sort(reselect.begin(), reselect.end());
    selectPositions(reselect);
    if (const int p = currentKey.isEmpty() ? 0 : list_.positionOfKey(currentKey); p >= 1) {
        setCurrentRow(p);
        emit scrollToRow(p);
    }
    setStatusText(4, chapterCountsText(list_.count(), unread));
}

// Has an effect only on rows the list holds at the moment: under a chapter list the novel keys are
// not found, and the ids are passed over. An id whose record cannot be read leaves its row
// unchanged.
void BookWindow::refreshNovelRows(const QStringList& novelIds)
{
    for (const QString& id : novelIds) {
        const int p = list_.positionOfKey(kNovelPrefix + id);
        core::Recordset rs;
        if (p < 1 ||
            !core::OpenRecordset(rs, kNovelRowsSql + QStringLiteral(" where a.NovelID=?"), ctx.DBConnection, {id}) ||
            rs.rows().empty())
            continue;
        const ListRow row = novelRow(rs.rows().front());
        list_.setPicture(p, row.picture);
        // The cells start at the list's column 2, so cells[0] goes to column 2 and cells[4] to
        // column 6.
        for (int c = 0; c < int(row.cells.size()); ++c)
            list_.setCell(p, c + 2, row.cells[c]);
    }
}

void BookWindow::refreshListCounts()
{
    // The counts belong to the node whose contents the list shows. If the selection has already
    // moved on and its click is not handled yet, they would end up under the wrong node.
    const int shown = tree_.selected();
    if (!tree_.isValidIndex(shown) || shown != CurNodeIndex)
        return;
    const QString key = tree_.node(shown).key;
    if (isNovelKey(key)) {
        SetChangeTreeViewText(shown);
        return;
    }
    setStatusText(4, novelCountText(tree_.node(shown).text, list_.count()));
}

// Anything that is neither a novel nor a category, a missing selection included, enables the
// commands of the root.
void BookWindow::EnableButton()
{
    const QString key = tree_.selectedKey();
    CommandEnabling::Node node = CommandEnabling::Node::Root;
    if (isNovelKey(key))
        node = CommandEnabling::Node::Novel;
    else if (isCategoryKey(key))
        node = CommandEnabling::Node::Category;
    CommandEnabling::apply(commands_, node, tree_.count(), bIsDownloading, bIsMakeBook);
}

// The positions come sorted, so the first is the topmost selected row, whatever order the rows
// were selected in; 0 means that none is.
int BookWindow::FirstSelectedIndex() const
{
    const QList<int> positions = selectedPositions();
    return positions.isEmpty() ? 0 : positions.front();
}

// The model counts rows from 0 and the list's positions from 1, which leaves 0 free to say that
// there is no current row.
int BookWindow::currentPosition() const
{
    const QModelIndex c = selection_.currentIndex();
    return c.isValid() ? c.row() + 1 : 0;
}

bool BookWindow::isRowSelected(int position) const
{
    return position >= 1 && position <= list_.count() && selection_.isRowSelected(position - 1);
}

// Turns the selection's ranges into rising positions without repeats. Ranges over rows 4 to 6 and
// 5 to 8 first give 5, 6, 7, 6, 7, 8, 9 and, once sorted and thinned, 5 to 9.
QList<int> BookWindow::selectedPositions() const
{
    const int n = list_.count();
    // Stays at 0 when the list has no columns yet, instead of becoming -1.
    const int lastColumn = qMax(1, list_.columnCount()) - 1;
    QList<int> out;
    const QItemSelection selection = selection_.selection();
    qsizetype rows = 0;
    for (const QItemSelectionRange& r : selection)
        rows += r.isValid() ? r.height() : 0;
    // Overlapping ranges count a row twice, so the sum can exceed the list's length and is capped
    // by it. It is only a size to reserve.
    out.reserve(qMin<qsizetype>(rows, n)); // a long selection is not copied as it grows
    for (const QItemSelectionRange& r : selection) {
        if (!r.isValid() || r.parent().isValid())
            continue;
        // The list selects whole rows; a range over some columns counts as selectedRows() would count it.
        const bool whole = r.left() == 0 && r.right() >= lastColumn;
        for (int row = r.top(); row <= r.bottom() && row < n; ++row)
            if (whole || selection_.isRowSelected(row))
                out.append(row + 1);
    }
    // Ranges may overlap and come in any order; the cost follows the selection, not the list.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Adds to the selection and does not replace it. Neighbouring positions are joined into one range:
// 2, 3, 4, 9 become the rows 1 to 3 and the row 8. The positions must rise, and a run that reaches
// outside the list is left out whole.
void BookWindow::selectPositions(const QList<int>& positions)
{
    QItemSelection selection;
    const int n = list_.count();
    for (qsizetype i = 0; i < positions.size();) {
        const int first = positions[i];
        qsizetype j = i + 1;
        while (j < positions.size() && positions[j] == positions[j - 1] + 1)
            ++j;
        const int last = positions[j - 1];
        if (first >= 1 && last <= n)
            selection.select(list_.index(first - 1, 0), list_.index(last - 1, 0));
        i = j;
    }
    // One call for all the ranges, so the selection model reports the change once and not for each
    // run.
    if (!selection.isEmpty())
        selection_.select(selection, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void BookWindow::selectRow(int position, bool selected)
{
    if (position < 1 || position > list_.count())
        return;
    selection_.select(list_.index(position - 1, 0),
                      (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                          QItemSelectionModel::Rows);
}

void BookWindow::setCurrentRow(int position)
{
    if (position < 1 || position > list_.count())
        return;
    // NoUpdate moves the current row without touching the selection, which callers set separately.
    selection_.setCurrentIndex(list_.index(position - 1, 0), QItemSelectionModel::NoUpdate);
}

void BookWindow::clearListSelection()
{
    // Unlike clear(), this leaves the current row where it is; showChapterRow moves it itself
    // afterwards.
    selection_.clearSelection();
}

qint64 BookWindow::chapterIdAt(int position) const
{
    if (position < 1 || position > list_.count())
        return 0;
    return list_.idAt(position);
}

// ---------------------------------------------------------------------------------------------------------------
// Read marks

void BookWindow::setRowRead(int position, bool read)
{
    list_.setPicture(position, read ? QStringLiteral("Read") : QStringLiteral("NotRead"));
    list_.setBold(position, !read);
}

void BookWindow::MarkChapterRead(int position, qint64 chapterId)
{
    markChapter(position, chapterId, true);
}

void BookWindow::MarkChapterUnread(int position, qint64 chapterId)
{
    markChapter(position, chapterId, false);
}

// The id picks the record and the position picks the row to repaint, so both must name the same
// chapter. The database is written first, because SetChangeTreeViewText counts the unread chapters
// there again.
void BookWindow::markChapter(int position, qint64 chapterId, bool read)
{
    // A chapter still waiting for its text (no read mark yet) is marked by nothing: it arrives as news.
    const QString sql = read ? QStringLiteral("Update book_novelcontent Set bisread='1' where id=? and bisread is not null")
                             : QStringLiteral("Update book_novelcontent Set bisread='0' where id=? and bisread is not null");
    // A statement that failed, or changed no row, changes neither the row nor the counts.
    const core::SqlStatus st = core::ExecuteSQL(ctx.DBConnection, sql, {chapterId});
    if (!st || st.changes == 0)
        return;
    setRowRead(position, read);
    SetChangeTreeViewText(tree_.selected());
}

// Marks row by row, each with a statement and a recount of its own. Marking moves no rows, so the
// positions hold throughout the loop.
void BookWindow::markRows(bool read)
{
    if (!novelSelected())
        return;
    for (int p = 1; p <= list_.count(); ++p) {
        if (!isRowSelected(p))
            continue;
        const qint64 id = chapterIdAt(p);
        if (read)
            MarkChapterRead(p, id);
        else
            MarkChapterUnread(p, id);
    }
}

void BookWindow::markAll(bool read)
{
    if (!novelSelected())
        return;
    // The mark is for the chapters stored when it is given: one still waiting for its text (no read mark yet, as a
    // run leaves it until its text comes) arrives later as news, and keeps its waiting picture meanwhile.
    const QString sql =
        read ? QStringLiteral("Update book_novelcontent Set bisread='1' where novelid=? and bisread is not null")
             : QStringLiteral("Update book_novelcontent Set bisread='0' where novelid=? and bisread is not null");
    // One statement covers the whole novel, and setEveryMark changes the list without reading the
    // rows it has not shown yet; a walk over the rows would read them all.
    if (!core::ExecuteSQL(ctx.DBConnection, sql, {selectedNovelId()}))
        return;
    ++allMarksGiven_;
    list_.setEveryMark(read ? QStringLiteral("Read") : QStringLiteral("NotRead"), !read);
    SetChangeTreeViewText(tree_.selected());
}

void BookWindow::extLogRead_Click()
{
    markRows(true);
}
void BookWindow::extLogNotRead_Click()
{
    markRows(false);
}
void BookWindow::extLogAllRead_Click()
{
    markAll(true);
}
void BookWindow::extLogAllNotRead_Click()
{
    markAll(false);
}

// ---------------------------------------------------------------------------------------------------------------
// List and tree events

void BookWindow::ListView1_DblClick()
{
    if (list_.count() == 0)
        return;
    // The current row counts only while it is selected; otherwise the topmost selected row is
    // taken. With neither, the position is 0 and the double click does nothing.
    int position = currentPosition();
    if (!isRowSelected(position))
        position = FirstSelectedIndex();
    if (position == 0)
        return;
    const QString key = list_.keyAt(position);
    // A novel's row opens its node in the tree. A chapter's row starts the download command again,
    // unless a download is running or the command is disabled.
    if (key.startsWith(kNovelPrefix)) {
        const int node = tree_.indexOfKey(key);
        if (node)
            selectAndShowNode(node);
    } else if (key.startsWith(kChapterPrefix) && !bIsDownloading) {
        // A task, as the command itself: its waits give the thread back to the event loop.
        if (reDownloadChapters && commands_.isEnabled(cmd::extContentReNew))
            core::startTask(reDownloadChapters);
    }
}

void BookWindow::ListView1_KeyDown(int key, int shift)
{
    if (!novelSelected())
        return;
    // Comes before the test for an empty list, so the key also works in a novel without chapters.
    // The handling goes on afterwards, whatever the callback did.
    if (checkBossKey)
        checkBossKey(key, shift);
    if (list_.count() < 1)
        return;
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        showContentsPage(selectedNovelId());
    else if (key == Qt::Key_Left && showPrevChapter)
        showPrevChapter();
    else if (key == Qt::Key_Right && showNextChapter)
        showNextChapter();
}

void BookWindow::ListView1_ItemClick()
{
    if (novelSelected() && viewNovelContent)
        viewNovelContent(0, QString());
}

void BookWindow::ListView1_ColumnClick(int column)
{
    // Only columns 2 to 4 of a chapter list can set a new order: title, download time and address.
    // Columns count from 1, hence the column - 1 below.
    if (!novelSelected() || list_.count() < 1 || column < 2 || column > 4 || !orderChapters)
        return;
    const QString caption = list_.columns().at(column - 1).caption;
    // The new order is applied only after a confirmed question; with nobody to ask, nothing is
    // changed.
    if (!ctx.messageSink ||
        !ctx.messageSink->ask(QStringLiteral("您是否确定将小说章节按") + caption + QStringLiteral("重新排序?")))
        return;
    orderChapters(column);
}

// ---------------------------------------------------------------------------------------------------------------
// Browser pane

QString BookWindow::chmFolder() const
{
    return ctx.ProgramFolder + QStringLiteral("/chm");
}

QUrl BookWindow::contentsPageUrl(const QString& novelId) const
{
    return contentsPage(novelId).first;
}

// Gives the address for the pane together with the status it was chosen by. The first existing
// page that is not empty wins, tried under the usual spellings and then under the name a worker
// found earlier; failing that, the status decides which explanation is shown.
std::pair<QUrl, update::ContentsStatus> BookWindow::contentsPage(const QString& novelId) const
{
    if (!core::IsWellFormedNovelID(novelId))
        return {QUrl(QStringLiteral("about:blank")), {}};
    // Asked by name, the folder of a long novel is not listed on every click.
    const QString folder = chmFolder() + QLatin1Char('/') + novelId;
    const QString written = folder + QStringLiteral("/List.htm");
    bool empty = false; // a novel added and not fetched yet has an empty page
    for (const QString& path : {written, folder + QStringLiteral("/list.htm"), folder + QStringLiteral("/LIST.HTM"),
                                otherContentsPages_.value(novelId)}) {
        if (path.isEmpty())
            continue;
        const QFileInfo page(path);
        if (page.exists() && page.size() > 0)
            return {QUrl::fromLocalFile(path), {update::ContentsStatus::Kind::Page, {}}};
        // Remembers that a page exists but is empty: the end of the method then says that it was
        // not fetched yet, where it would otherwise speak of a missing page.
        empty = empty || page.exists();
    }
    // Otherwise the pane says what is true of the page: why it did not come, as the run that asked for it did; that
    // a run is on its way to it or fetches it now; that it was never fetched; or that it is missing and what to do.
    using Kind = update::ContentsStatus::Kind;
    const update::ContentsStatus status = update::ContentsStatus::of(ctx, state, novelId, false);
    switch (status.kind) {
    // Only this case needs the novel's record: the failure page shows its name and its list
    // address beside the reason.
    case Kind::Failed: {
        core::NovelRecord novel;
        core::LoadNovelRecord(ctx, novelId, novel);
        return {MissingPage::address(update::ProgressPage::contentsFailurePage(
                    state.DownListModel, novelId, novel.NovelName, novel.ListUrl, status.why)),
                status};
    }
    case Kind::Waiting:
        return {MissingPage::address(MissingPage::waitingPage(written, status.ahead)), status};
    case Kind::Fetching:
        return {MissingPage::address(MissingPage::fetchingPage(written)), status};
    case Kind::NeverFetched:
        return {MissingPage::address(MissingPage::notFetchedPage(written)), status};
    case Kind::NotWritten:
        return {MissingPage::address(MissingPage::notWrittenPage(written, status.why, status.interrupted)), status};
    case Kind::Gone:
    case Kind::Page:
        break;
    }
    return {empty ? MissingPage::address(MissingPage::notFetchedPage(written)) : MissingPage::contentsAddress(written),
            status};
}

// Finds the novel from the page's own path, chm/NovelID/List.htm, and not from the tree, since the
// pane may show a page of a novel that is not selected. An empty text means that there is nothing
// to note.
QString BookWindow::paneNote(const QUrl& url) const
{
    if (!url.isLocalFile())
        return QString();
    const QFileInfo file(url.toLocalFile());
    if (file.fileName().compare(QStringLiteral("List.htm"), Qt::CaseInsensitive) != 0)
        return QString();
    const QString novelId = file.dir().dirName();
    // cdUp turns this into the parent folder, which must be the chm folder itself. Canonical paths
    // are compared, so links or ".." in one of them do not make the same folder look different.
    QDir folder = file.dir();
    if (!core::IsWellFormedNovelID(novelId) || !folder.cdUp() ||
        folder.canonicalPath() != QDir(chmFolder()).canonicalPath())
        return QString();
    update::ContentsStatus status;
    if (!update::ContentsStatus::pageBehind(ctx, state, novelId, status))
        return QString();
    return MissingPage::behindNote(status.why, status.interrupted);
}

// Shows at once what contentsPage can find by name. When that is not a file, the folder is
// searched for a page whose name differs in letter case, and contentsPageFound shows it later.
void BookWindow::showContentsPage(const QString& novelId)
{
    const auto [url, status] = contentsPage(novelId);
    // The novel the run works on now: its progress page is what there is of its contents page.
    if (status.kind == update::ContentsStatus::Kind::Fetching && status.progress && showRunProgress) {
        showRunProgress();
        return;
    }
    emit navigate(url);
    if (url.isLocalFile() || !core::IsWellFormedNovelID(novelId) || !QCoreApplication::instance())
        return;
    // The folder of 50,000 pages is listed on a worker thread; the window keeps answering meanwhile.
    const QString wanted = chmFolder() + QLatin1Char('/') + novelId + QStringLiteral("/List.htm");
    // Taken after the emit above, so it includes this method's own navigation. Taken earlier, it
    // would differ from the counter at the end, and the page found would not be shown.
    const quint64 navigation = navigations_;
    // The window may be gone before the worker is done. The worker only carries this pointer
    // along; it is tested on the application's thread, in the queued call.
    QPointer<BookWindow> self(this);
    QThreadPool::globalInstance()->start([self, novelId, wanted, navigation] {
        const QString found = core::ResolveFileNameCase(wanted);
        // The same name back is nothing new: contentsPage has already tried it.
        if (found == wanted)
            return;
        // Queued to the application object, so the window's members are touched on its thread and
        // not on the worker's.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, novelId, found, navigation] {
                if (self)
                    self->contentsPageFound(novelId, found, navigation);
            },
            Qt::QueuedConnection);
    });
}

void BookWindow::contentsPageFound(const QString& novelId, const QString& path, quint64 navigation)
{
    // Kept even when the pane has moved on, so the next visit to the novel finds the page without
    // a search.
    otherContentsPages_.insert(novelId, path);
    // The page is shown only if the pane has gone nowhere since and the novel is still selected; a
    // late answer must not replace what the user has opened meanwhile.
    if (navigation == navigations_ && selectedNovelId() == novelId)
        emit navigate(QUrl::fromLocalFile(path));
}

QString BookWindow::chapterFilePath(const QString& novelId, qint64 chapterId) const
{
    if (!core::IsWellFormedNovelID(novelId))
        return QString();
    return chmFolder() + QLatin1Char('/') + novelId + QLatin1Char('/') + QString::number(chapterId) +
           QStringLiteral(".htm");
}

// Returns false, with nothing changed, when the list does not hold the chapter, so that callers
// can fall back on something else. The row is selected and made current before viewNovelContent is
// called.
bool BookWindow::showChapterRow(const QString& chapterKey, const QString& anchor)
{
    const int position = list_.positionOfKey(chapterKey);
    if (position == 0)
        return false;
    clearListSelection();
    selectRow(position, true);
    setCurrentRow(position);
    emit scrollToRow(position);
    if (viewNovelContent)
        viewNovelContent(0, anchor);
    return true;
}

void BookWindow::openChapterPage(const QString& path)
{
    const QFileInfo page(path);
    const QString novelId = page.dir().dirName();
    bool numeric = false;
    const qint64 id = page.completeBaseName().toLongLong(&numeric);
    const QString node = kNovelPrefix + novelId;
    // A chapter's page is a number with the ending htm, in a folder named by a well-formed id
    // directly under chm. Any other path is shown as a plain file at the end.
    if (numeric && page.suffix().compare(QLatin1String("htm"), Qt::CaseInsensitive) == 0 &&
        core::IsWellFormedNovelID(novelId) && QFileInfo(page.dir().absolutePath()).dir() == QDir(chmFolder())) {
        if (tree_.selectedKey() != node) {
            if (const int index = tree_.indexOfKey(node))
                selectAndShowNode(index);
        }
        // The selection is tested again, because the novel may have no node. The key is made from
        // the number and not from the file name, so "007.htm" leads to the row of chapter 7.
        if (tree_.selectedKey() == node && showChapterRow(kChapterPrefix + QString::number(id), QString()))
            return;
        // A chapter without a row in the list and without its page: what its row would say, never a missing file.
        if (!core::FileExists(path)) {
            emit navigate(MissingPage::chapterAddress(ctx, novelId, id, path));
            return;
        }
    }
    emit navigate(QUrl::fromLocalFile(path));
}

// Returns true when the link has been dealt with here and the pane must not follow it, false when
// the pane should load the address itself. Links into the chm folder are turned into list actions,
// so that the row and the page stay together.
bool BookWindow::Web1_BeforeNavigate2(const QUrl& address)
{
    const QString text = address.toString();
    if (text.contains(QStringLiteral("bookmarkmanage.asp"))) {
        if (bookmarkManage)
            bookmarkManage();
        return true;
    }
    if (!address.isLocalFile() || address.query().contains(QStringLiteral("op=read")))
        return false;
    // The decoded path: a data folder with spaces or Chinese characters is recognised as well.
    const QString path = address.toLocalFile();
    const QString chmPrefix = chmFolder() + QLatin1Char('/');
    if (!path.startsWith(chmPrefix, Qt::CaseInsensitive))
        return false;
    // For "N/345.htm#a" the folder is "N", the file name "345.htm", the base "345" and the anchor
    // "a". A file lying directly in chm has one piece and is left to the pane.
    const QStringList pieces = path.mid(chmPrefix.size()).split(QLatin1Char('/'));
    if (pieces.size() < 2)
        return false;
    const QString folder = pieces.at(pieces.size() - 2);
    const QString fileName = pieces.last();
    const qsizetype htm = fileName.indexOf(QStringLiteral(".htm"));
    const QString base = htm < 0 ? QString() : fileName.left(htm);
    const QString anchor = address.fragment();

    auto showChapterByKey = [&](const QString& chapterKey) { return showChapterRow(chapterKey, anchor); };
    bool numeric = false;
    const qint64 chapterId = base.toLongLong(&numeric);
    // A link to a chapter's page that is not there (a contents page lists the chapters still waiting for their text,
    // and those that failed) never opens a missing file: the pane says what the chapter's row says.
    auto showMissingChapter = [&] {
        if (!numeric || pieces.size() != 2 || !core::IsWellFormedNovelID(folder) ||
            fileName.compare(base + QStringLiteral(".htm"), Qt::CaseInsensitive) != 0 || core::FileExists(path))
            return false;
        emit navigate(MissingPage::chapterAddress(ctx, folder, chapterId, path));
        return true;
    };

    // The link leads to another novel than the selected one: its node is opened first, which fills
    // the list, and only then can the chapter's row be found. Pages named "all" are loaded as they
    // are.
    if (tree_.selectedKey().mid(2) != folder) {
        if (base == QLatin1String("all"))
            return false;
        int node = 0;
        for (int i = 2; i <= tree_.count(); ++i) {
            if (tree_.node(i).key == kNovelPrefix + folder) {
                node = i;
                break;
            }
        }
        if (!node)
            return showMissingChapter();
        selectAndShowNode(node);
        return showChapterByKey(kChapterPrefix + base) || showMissingChapter();
    }

    if (numeric) {
        if (list_.count() == 0)
            return showMissingChapter();
        const int current = currentPosition();
        // The chapter is already the current row: it is selected again and the pane loads the page
        // itself, without another call of viewNovelContent. Only a page that does not exist is
        // replaced by an explanation.
        if (current && list_.keyAt(current).mid(2) == base) {
            selectRow(current, true);
            return showMissingChapter();
        }
        return showChapterByKey(kChapterPrefix + base) || showMissingChapter();
    }
    const QString lower = base.toLower();
    // These names stand for a step to the neighbouring chapter and not for files, so the link is
    // held back even when no handler is set.
    if (lower == QLatin1String("prior")) {
        if (showPrevChapter)
            showPrevChapter();
        return true;
    }
    if (lower == QLatin1String("next")) {
        if (showNextChapter)
            showNextChapter();
        return true;
    }
    // Only a volume page that does not exist yet is offered for making. Once it is there, the
    // address sent again below fails this test, and the pane loads it.
    if (base.startsWith(QLatin1String("vol")) && volumeText && !core::FileExists(path) && !address.hasFragment()) {
        if (core::Confirm(ctx.messageSink, QStringLiteral("分卷阅读页尚未生成，是否现在生成？"))) {
            volumeText();
            // volumeText may end without having made the page; the pane then stays where it is.
            if (core::FileExists(path))
                emit navigate(address); // the page the link asked for, now made
        }
        return true;
    }
    return false;
}

void BookWindow::Web1_DocumentComplete()
{
    bIsDocComplete = true;
}

// ---------------------------------------------------------------------------------------------------------------
// Closing

bool BookWindow::Form_Unload()
{
    // Closing during loading is accepted without saving anything, as the settings and the layout
    // may not be complete yet.
    if (bIsLoading)
        return true;
    QStringList keys;
    if (ctx.settings.bIsStartLastArticle == QLatin1String("1"))
        keys << QStringLiteral("LastNovelID") << QStringLiteral("LastArticleID");
    const bool fullScreen = fullScreenLayout && fullScreenLayout();
    // The splitter positions of the full screen layout are not the user's usual ones, so they must
    // not overwrite those saved.
    if (!fullScreen && splitterTwips) {
        const auto [left, top] = splitterTwips();
        ctx.settings.Left1 = QString::number(left);
        ctx.settings.Right1 = QString::number(top);
        keys << QStringLiteral("Left1") << QStringLiteral("Right1");
    }
    saveSettings(keys);
    bool accept = true;
    if (stopRunsForClose()) {
        accept = false;
    } else if (!toolbarEnabled) {
        accept = false;
    }
    // Sent whether or not the close is accepted, so a slot must not take it to mean that the
    // window is going. A refused close is tried again, and then this runs once more.
    emit unloading();
    return accept;
}

// Returns true while something is still running, in which case the caller must not close now. It
// does not wait: it sets the stop flag, starts the timer and lets the event loop go on, so the
// running work can reach its end.
bool BookWindow::stopRunsForClose()
{
    // A run beside the window is asked to stop, and says what it did before it lets the window go.
    const bool beside = stopRunsBeside && stopRunsBeside();
    // A task still open (a run, or a command waiting for an answer) holds a stack of its own that the end of the
    // program would never unwind: it must end first.
    if (!bIsDownloading && !bIsMakeBook && !beside && core::openTasks() == 0)
        return false;
    // The running command sees the stop flag at its next step; the close is tried again until it has ended.
    bIsStop = true;
    timer2_.start();
    return true;
}

void BookWindow::mnuExit_Click()
{
    // Nothing more is needed when work is still running: the timer just started emits
    // closeRequested itself.
    if (stopRunsForClose())
        return;
    emit closeRequested();
}

} // namespace mainwindow
