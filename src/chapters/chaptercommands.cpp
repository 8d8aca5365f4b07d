/*
 * Carries out the chapter list's commands for the novel selected in the tree, once any dialog has
 * been answered. A command turns the selected rows into chapter ids, changes the database, and
 * touches the list only after the change has been kept; then it has the contents page written
 * again and the tree node's text refreshed where counts may differ. List positions count from 1,
 * while model indexes and the id lists built here count from 0, so conversions by one occur
 * throughout. The window's tree, list, selection and the context's shared recordsets are common
 * state that the methods read and change in place.
 */
#include "chapters/chaptercommands.h"

#include "chapters/chapterdeleter.h"
#include "chapters/chaptermerger.h"
#include "chapters/chapterordering.h"
#include "chapters/chapterpages.h"
#include "core/confirmation.h"
#include "core/storage/dbaccess.h"
#include "core/storage/editedpages.h"
#include "core/storage/fileroutines.h"
#include "core/library/novelqueries.h"
#include "core/programcontext.h"
#include "core/library/settingsstore.h"
#include "core/tasks/task.h"
#include "download/chapterpagewriter.h"
#include "download/novelpagewriter.h"
#include "mainwindow/bookwindow.h"
#include "mainwindow/chapterrows.h"

#include <QDateTime>
#include <QItemSelection>

#include <algorithm>

namespace chapters {

namespace {
// These prefixes start the keys of tree nodes and list rows, with an id or code after them. Each
// is two characters long, and selectedCategoryCode cuts them off with a literal 2, so a prefix of
// another length needs a change there too.
const QString kNovelKey = QStringLiteral("栏目");
const QString kChapterKey = QStringLiteral("章节");
const QString kCategoryKey = QStringLiteral("组别");
} // namespace

QString ChapterCommands::novelId() const
{
    const QString key = book_.tree().selectedKey();
    // The key "栏目12" gives "12". The bare prefix is the key novelsAdded looks up as the root, so
    // it must give an empty result and not count as a novel.
    return key.startsWith(kNovelKey) && key.size() > kNovelKey.size() ? key.mid(kNovelKey.size()) : QString();
}

QList<int> ChapterCommands::selectedPositions() const
{
    return book_.selectedPositions();
}

// Neighbouring rows that satisfy the predicate are joined into runs, and each run becomes one
// range of the selection. The predicate is asked once per row, in ascending order.
void ChapterCommands::selectRows(const std::function<bool(int)>& selected)
{
    // One selection change for the whole list: a list of thousands of rows changes at once.
    mainwindow::BookListModel& list = book_.list();
    QItemSelection selection;
    int runStart = 0;
    const int n = list.count();
    // The loop goes one step past the last row so that a run reaching the end is closed too. The
    // test p <= n comes first, so the predicate never sees n + 1.
    for (int p = 1; p <= n + 1; ++p) {
        const bool on = p <= n && selected(p);
        if (on && !runStart)
            runStart = p;
        if (!on && runStart) {
            // The run ended at p - 1, and model rows are one lower than positions. Positions 2 to
            // 4 are closed at p = 5 and give model rows 1 to 3.
            selection.select(list.index(runStart - 1, 0), list.index(p - 2, 0));
            runStart = 0;
        }
    }
    book_.listSelection().select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QList<qint64> ChapterCommands::selectedIds() const
{
    // Built from selectedPositions in the same order, so the two lists match index by index; the
    // merge relies on the first id belonging to the first selected position.
    QList<qint64> ids;
    for (int p : selectedPositions())
        ids << book_.chapterIdAt(p);
    return ids;
}

int ChapterCommands::chapterPosition() const
{
    const int current = book_.currentPosition();
    return book_.isRowSelected(current) ? current : book_.FirstSelectedIndex();
}

mainwindow::ListRow ChapterCommands::rowFor(qint64 id) const
{
    // This opens the context's shared recordset, so a caller must not expect rows it read there
    // earlier to survive a call.
    core::Recordset& rs = ctx_.SharedRecordset1;
    if (!core::OpenRecordset(rs,
                             QStringLiteral("select %1 from book_novelcontent where id=?")
                                 .arg(QLatin1String(mainwindow::ChapterRows::kFields)),
                             ctx_.DBConnection, {id}) ||
        rs.atEnd()) {
        // A chapter that cannot be read still gets a row with its proper key, so callers can
        // insert the result without a check.
        mainwindow::ListRow row;
        row.key = kChapterKey + QString::number(id);
        return row;
    }
    return mainwindow::ChapterRows::rowOf(rs.rows().front());
}

void ChapterCommands::writeListPage(const QString& novelId)
{
    core::NovelRecord rec;
    // A novel whose record cannot be loaded gets no page and no message; callers are not told.
    if (!core::LoadNovelRecord(ctx_, novelId, rec))
        return;
    download::ChapterPageWriter pages(ctx_);
    download::NovelPageWriter(ctx_, pages).WriteListPage(rec);
}

void ChapterCommands::reloadList()
{
    // The remembered node index is cleared before the click on the selected node is replayed.
    // novelsAdded uses the same pair of steps.
    book_.CurNodeIndex = -1;
    book_.tvwBar_NodeClick(book_.tree().selected());
}

void ChapterCommands::refreshNode(const QString& novelId)
{
    const int node = book_.tree().indexOfKey(kNovelKey + novelId);
    // Index 0 is taken as "no such node", so a novel that is not in the tree is passed over.
    if (node)
        book_.SetChangeTreeViewText(node);
}

// ---------------------------------------------------------------------------------------------------------------
// One chapter

qint64 ChapterCommands::storeNewChapter(const QString& novelId, const QString& title, const QString& url, qint64 order,
                                        bool insert)
{
    qint64 id = 0;
    const bool committed = core::InTransaction(ctx_.DBConnection, [&] {
        // Chapters at the wanted place or after it move first, which leaves that place free. With
        // orders 1, 2, 3 and an insert at 2, they become 1, 3, 4 and the new chapter takes 2. If
        // the insert then fails, the transaction undoes the shift.
        if (insert && !core::ExecuteSQL(ctx_.DBConnection,
                                        QStringLiteral("update book_novelcontent set displayorder=displayorder+1 where "
                                                       "NovelID=? and Displayorder>=?"),
                                        {novelId, order}))
            return false;
        core::ChapterRecord rec;
        rec.NovelID = novelId;
        rec.Title = title;
        rec.ComeFrom = url;
        rec.Displayorder = order;
        rec.WordNums = 0;
        id = core::InsertChapter(ctx_, rec);
        return id > 0;
    });
    // The id is set inside the transaction, so it can be above 0 although the commit failed; only
    // the commit's result decides whether it is handed out.
    return committed ? id : 0;
}

bool ChapterCommands::UpdateNovelContentData(qint64 id, const QString& title, const QString& url)
{
    // The clock is read once, so date and time belong to the same moment even around midnight.
    const QDateTime now = QDateTime::currentDateTime();
    return bool(core::ExecuteSQL(
        ctx_.DBConnection,
        QStringLiteral("update book_novelcontent set Title=?, ComeFrom=?, DownDate=?, DownTime=? where id=?"),
        {title, url, now.toString(QStringLiteral("yyyy-MM-dd")), now.toString(QStringLiteral("HH:mm:ss")), id}));
}

void ChapterCommands::showNewChapter(qint64 id, int position)
{
    mainwindow::BookListModel& list = book_.list();
    // A position outside the list, 0 included, means the end. In a list of 5 rows, 3 stays 3 and 0
    // becomes 6.
    const int at = position >= 1 && position <= list.count() ? position : list.count() + 1;
    book_.clearListSelection();
    list.insertListRow(at, rowFor(id));
    book_.selectRow(at, true);
    book_.setCurrentRow(at);
    emit book_.scrollToRow(at);
    // The counts come from the database, whatever the node's text holds.
    refreshNode(novelId());
}

void ChapterCommands::propertiesChanged(int position, qint64 id, const QString& oldTitle, const QString& oldUrl)
{
    const QString novel = novelId();
    if (novel.isEmpty())
        return;
    // The row is read from the database again, so the comparisons below set the stored title and
    // address against the values from before the dialog.
    const mainwindow::ListRow row = rowFor(id);
    mainwindow::BookListModel& list = book_.list();
    if (position >= 1 && position <= list.count()) {
        // A cell's index is its column number less 2, so cells 0 to 2 fill columns 2 to 4. The
        // volume in column 5 and the length in column 6 are left alone.
        for (int c = 0; c < 3; ++c)
            list.setCell(position, c + 2, row.cells[c]);
    }
    const QString title = row.cells[0];
    const QString url = row.cells[2];
    // The address is checked first and its branch returns, so when both values changed the page is
    // not retitled here.
    if (url != oldUrl) {
        book_.clearListSelection();
        // reDownloadChapters takes no argument, so the chapter is made the only selected row
        // before the task starts.
        book_.selectRow(position, true);
        // The chapter is fetched again from its new address in a task; the list page is written once it is in.
        core::startTask([this, novel] {
            // The novel id is captured by value, because the user may have selected another node
            // by the time the task writes the page. The task also uses this object, which must
            // outlive it.
            if (book_.reDownloadChapters)
                book_.reDownloadChapters();
            writeListPage(novel);
        });
        return;
    }
    if (title != oldTitle) {
        // The title changes where the page shows it; the page keeps its form and every other character.
        const QString path = ChapterPages::pagePath(ctx_, novel, id);
        // Held from the read to the write: a run's step on the page ends first, one not yet there leaves it.
        const core::EditedPages::Hold held(ctx_.editedPages, path);
        core::StoredPage page;
        // A page that is absent or unreadable is skipped without a message, and the contents page
        // below is still written.
        if (ChapterPages::read(ctx_, path, page) && page.exists) {
            QString error;
            if (!ChapterPages::writePage(ctx_, path, ChapterPages::retitle(page.text, title), page.form, &error))
                ctx_.message(QStringLiteral("章节文件写入失败：") + error, core::MessageIcon::Exclamation);
        }
        // The hold on the page lasts to the end of this block, so the pane is reloaded while it is
        // still in force.
        if (refreshPane)
            refreshPane();
    }
    writeListPage(novel);
}

// ---------------------------------------------------------------------------------------------------------------
// Merging and splitting

void ChapterCommands::mnuContentTogether_Click()
{
    const QString novel = novelId();
    if (novel.isEmpty() || book_.list().count() == 0)
        return;
    const QList<int> positions = selectedPositions();
    if (positions.size() < 2) {
        ctx_.message(ChapterMerger::tooFewText(), core::MessageIcon::Exclamation);
        return;
    }
    if (ChapterDeleter::inRunningDownload(book_.state, novel)) {
        // The running download may be storing one of the chapters the merge removes.
        ctx_.message(ChapterDeleter::busyText(), core::MessageIcon::Exclamation);
        return;
    }
    if (!core::Confirm(ctx_.messageSink, ChapterMerger::confirmText()))
        return;
    // Position and title are read before the merge, since the reload afterwards replaces the rows.
    const int first = positions.first();
    const QString title = book_.list().row(first).cells[0];
    qint64 length = 0;
    if (!ChapterMerger(ctx_).merge(novel, selectedIds(), title, length))
        return;
    writeListPage(novel);
    // The list read again shows the contents page as it now stands; the merged chapter is selected, not opened:
    // a command that removed rows reads nothing for the user, and every read mark stays.
    reloadList();
    book_.clearListSelection();
    // The rows removed all lie after the first selected one, so its position still holds. Merging
    // rows 3, 5 and 6 of 10 leaves 8 rows, with the merged chapter at 3.
    if (first <= book_.list().count()) {
        book_.selectRow(first, true);
        book_.setCurrentRow(first);
        emit book_.scrollToRow(first);
        book_.list().setCell(first, 6, QString::number(length));
    }
    refreshNode(novel);
}

void ChapterCommands::splitDone(int position)
{
    const QString novel = novelId();
    // As after a merge, the contents page is written before the list is filled, and the selection
    // is set last because the reload replaces the rows it refers to.
    writeListPage(novel);
    reloadList();
    book_.clearListSelection();
    if (position >= 1 && position <= book_.list().count()) {
        book_.selectRow(position, true);
        book_.setCurrentRow(position);
        emit book_.scrollToRow(position);
        // Called only when the split chapter is selected and current. A merge, by contrast, leaves
        // its chapter unopened.
        if (book_.viewNovelContent)
            book_.viewNovelContent(0, QString());
    }
    refreshNode(novel);
}

// ---------------------------------------------------------------------------------------------------------------
// Ordering and moving

void ChapterCommands::orderBy(int column)
{
    const QString novel = novelId();
    mainwindow::BookListModel& list = book_.list();
    if (novel.isEmpty() || list.count() == 0 || column < 2 || column > 4)
        return;
    // Rows are fixed before the ids are read, so that ids[i] and the row at i + 1 stay the same
    // chapter until the new order is stored.
    list.fixRows();
    const int n = list.count();
    QList<qint64> ids;
    for (int p = 1; p <= n; ++p)
        ids << book_.chapterIdAt(p);
    QList<int> order(n);
    bool zeroFilled = false;
    if (column == 3) {
        for (int i = 0; i < n; ++i)
            order[i] = i;
        // Order by time is order by chapter id. What gets sorted is the indexes, not the ids: ids
        // 30, 10, 20 give the order 1, 2, 0.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return ids[a] < ids[b]; });
    } else {
        QStringList keys;
        // Column 2 sorts by cell 0, the title, and column 4 by cell 2, the address.
        for (int p = 1; p <= n; ++p)
            keys << list.row(p).cells[column == 2 ? 0 : 2];
        if (column == 4)
            keys = ChapterOrdering::addressSortKeys(keys, zeroFilled);
        order = ChapterOrdering::sortedPositions(keys);
    }
    std::vector<mainwindow::ListRow> rows;
    QList<qint64> sortedIds;
    for (int i : std::as_const(order)) {
        // The indexes count from 0 and rows from 1. Rows and ids are gathered in the same pass, so
        // the order stored and the order shown cannot differ.
        rows.push_back(list.row(i + 1));
        sortedIds << ids[i];
    }
    // The list takes the order its commit kept, never one rolled back (a full disk).
    if (!ChapterOrdering(ctx_).renumber(sortedIds))
        return;
    list.setRows(std::move(rows));
    writeListPage(novel);
    // The list is read again only when addressSortKeys reported zero filling; otherwise the rows
    // set above stand.
    if (zeroFilled)
        reloadList();
}

void ChapterCommands::moveBy(int step)
{
    const QString novel = novelId();
    mainwindow::BookListModel& list = book_.list();
    if (novel.isEmpty() || list.count() == 0)
        return;
    // The rows a view read by position are the chapters they show before the exchange commits: the move then takes
    // the row it read, never one the database puts at that position afterwards.
    list.fixRows();
    const int p = chapterPosition();
    const int q = p + step;
    // The test for p == 0 is needed by itself: with nothing selected, a step down gives q = 1,
    // which looks like a valid target.
    if (p == 0 || q < 1 || q > list.count())
        return;
    const qint64 moving = book_.chapterIdAt(p);
    const qint64 other = book_.chapterIdAt(q);
    QList<qint64> order;
    for (int i = 1; i <= list.count(); ++i)
        order << book_.chapterIdAt(i);
    // The exchange receives the two ids and also the whole list as it will stand. Moving row 3 up
    // swaps indexes 2 and 1.
    order.swapItemsAt(p - 1, q - 1);
    // The list shows the move once its commit kept it, never one rolled back (a full disk).
    if (!ChapterOrdering(ctx_).exchange(moving, other, order))
        return;
    // The moving row leaves and comes back on the other side of its neighbour, with every column and its marks.
    mainwindow::ListRow row = list.row(p);
    // Remove first, then insert at q, works both ways because q is a direct neighbour. Moving 3 to
    // 4, the old row 4 slides up to 3 and the moving row lands after it; moving 3 to 2, it lands
    // before the old row 2.
    list.removeListRow(p);
    list.insertListRow(q, std::move(row));
    book_.selectRow(q, true);
    // Position p now holds the neighbour, which must not stay selected in the moved chapter's
    // place. Other selected rows keep their selection.
    book_.selectRow(p, false);
    book_.setCurrentRow(q);
    emit book_.scrollToRow(q);
    writeListPage(novel);
}

// ---------------------------------------------------------------------------------------------------------------
// Selecting and jumping

void ChapterCommands::mnuSelectAll_Click()
{
    selectRows([](int) { return true; });
}

void ChapterCommands::selectByRead(bool read)
{
    if (novelId().isEmpty())
        return;
    // The marks come from the database, as the rows show them: a long list is not read row by row for them.
    const QSet<qint64> unread = mainwindow::ChapterRows(ctx_, novelId()).unreadIds();
    // With read true this picks the rows absent from the unread set, with read false those in it.
    selectRows([&](int p) { return unread.contains(book_.chapterIdAt(p)) != read; });
}

void ChapterCommands::mnuSelectOther_Click()
{
    if (novelId().isEmpty())
        return;
    // The extra slot lets positions index the vector directly; slot 0 stays unused. With rows 2
    // and 4 of 5 selected, the command selects 1, 3 and 5.
    std::vector<bool> was(book_.list().count() + 1);
    for (int p : selectedPositions())
        was[p] = true;
    selectRows([&was](int p) { return !was[p]; });
}

void ChapterCommands::mnuSelSingleLine_Click()
{
    if (novelId().isEmpty())
        return;
    // Selects every other row, beginning with the first: 1, 3, 5 and so on.
    selectRows([](int p) { return p % 2 == 1; });
}

void ChapterCommands::jumpTo(int position)
{
    // This check also covers the empty list, where "first" asks for 1 and "last" asks for 0;
    // neither does anything then.
    if (position < 1 || position > book_.list().count())
        return;
    book_.clearListSelection();
    book_.selectRow(position, true);
    book_.setCurrentRow(position);
    emit book_.scrollToRow(position);
    // The click handler runs last, when the row is already the selected and current one.
    book_.ListView1_ItemClick();
}

void ChapterCommands::mnuSelectLast_Click()
{
    jumpTo(book_.list().count());
}

void ChapterCommands::mnuSelectNotRead_Click()
{
    if (novelId().isEmpty() || book_.list().count() == 0)
        return;
    // Cleared before the search, so when no chapter is unread the message appears over a list with
    // nothing selected.
    book_.clearListSelection();
    const QSet<qint64> unread = mainwindow::ChapterRows(ctx_, novelId()).unreadIds();
    for (int p = 1; p <= book_.list().count(); ++p) {
        if (unread.contains(book_.chapterIdAt(p))) {
            jumpTo(p);
            return;
        }
    }
    ctx_.message(QStringLiteral("没有未读章节"), core::MessageIcon::Exclamation);
}

void ChapterCommands::mnuTitleWidth_Click()
{
    const auto& columns = book_.list().columns();
    QString* values[] = {&ctx_.settings.TitleWidth1, &ctx_.settings.TitleWidth2, &ctx_.settings.TitleWidth3,
                         &ctx_.settings.TitleWidth4, &ctx_.settings.TitleWidth5};
    bool ok = true;
    for (int i = 0; i < 5; ++i) {
        // The first column has no stored width, so setting 1 comes from columns[1]. A column the
        // list lacks is stored as 0.
        const int width = i + 1 < int(columns.size()) ? columns[i + 1].width : 0;
        *values[i] = QString::number(width);
        // The write stands to the left of &&, so it is tried for each width even after an earlier
        // one failed. The settings in memory take the new values either way.
        ok =
            core::WriteIniString(ctx_, QStringLiteral("Main"), QStringLiteral("TitleWidth%1").arg(i + 1), *values[i]) &&
            ok;
    }
    if (ok)
        ctx_.message(QStringLiteral("保存完成"), core::MessageIcon::Information);
    else
        ctx_.message(QStringLiteral("保存失败"), core::MessageIcon::Exclamation);
}

// ---------------------------------------------------------------------------------------------------------------
// Volume names

QString ChapterCommands::lastVolume(const QString& novelId)
{
    // Uses the second shared recordset, so it does not disturb the one rowFor opens.
    core::Recordset& rs = ctx_.SharedRecordset2;
    // Names that are null or blank are passed over, so a last chapter without a volume yields the
    // nearest earlier name. A failed query gives the same empty result as a novel without names.
    if (!core::OpenRecordset(rs,
                             QStringLiteral("select Volume from book_novelcontent where NovelID=? and Volume is not "
                                            "null and trim(Volume)<>'' order by displayorder desc limit 1"),
                             ctx_.DBConnection, {novelId}) ||
        rs.atEnd())
        return QString();
    return core::FieldText(rs.field(0));
}

bool ChapterCommands::setVolume(const QString& name)
{
    // A blank name is stored as empty text, which lastVolume then skips.
    const QString volume = name.trimmed();
    const QList<int> positions = selectedPositions();
    // All selected chapters get the name or none does: one failed update rolls back the others,
    // and the rows are changed only after the commit. The positions taken above serve both loops.
    const bool committed = core::InTransaction(ctx_.DBConnection, [&] {
        for (int p : positions)
            if (!core::ExecuteSQL(ctx_.DBConnection, QStringLiteral("update book_novelcontent set Volume=? where id=?"),
                                  {volume, book_.chapterIdAt(p)}))
                return false;
        return true;
    });
    if (!committed)
        return false;
    for (int p : positions)
        book_.list().setCell(p, 5, volume);
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Between novels, series

void ChapterCommands::chaptersMoved(const QString& target, bool copied, const QString& source)
{
    // Settled before the reload below, from the tree's selection when the caller names no source.
    const QString novel = source.isEmpty() ? novelId() : source;
    if (!target.isEmpty()) {
        writeListPage(target);
        refreshNode(target);
        // Copying leaves the source with as many chapters as before, so only a move changes its
        // count.
        if (!copied)
            refreshNode(novel);
    }
    writeListPage(novel);
    reloadList();
}

void ChapterCommands::seriesAdded(const QList<qint64>& ids)
{
    mainwindow::BookListModel& list = book_.list();
    // Taken before the rows are appended. Three chapters added to a list of 10 give first = 11,
    // and rows 11 to 13 become the selection.
    const int first = list.count() + 1;
    for (qint64 id : ids)
        list.insertListRow(list.count() + 1, rowFor(id));
    selectRows([first](int p) { return p >= first; });
    // With no ids, first lies past the end: the selection is emptied and the current row stays
    // where it was.
    if (!ids.isEmpty())
        book_.setCurrentRow(first);
    refreshNode(novelId());
}

QString ChapterCommands::selectedCategoryCode() const
{
    const mainwindow::NavTreeModel& tree = book_.tree();
    const int selected = tree.selected();
    if (!tree.isValidIndex(selected))
        return QString();
    const QString key = tree.node(selected).key;
    if (key.startsWith(kCategoryKey))
        return key.mid(2);
    // The length test keeps the root out, as its key is the bare prefix. A novel directly under
    // the root finds a parent without the category prefix and so gives an empty code.
    if (key.startsWith(kNovelKey) && key.size() > 2) {
        const int parent = tree.node(selected).parent;
        if (tree.isValidIndex(parent) && tree.node(parent).key.startsWith(kCategoryKey))
            return tree.node(parent).key.mid(2);
    }
    return QString();
}

void ChapterCommands::novelsAdded(const QList<std::pair<QString, QString>>& novels, const QString& code)
{
    mainwindow::NavTreeModel& tree = book_.tree();
    // An empty code stands for the root, whose key is the novel prefix with nothing after it.
    int parent = code.isEmpty() ? tree.indexOfKey(kNovelKey) : tree.indexOfKey(kCategoryKey + code);
    for (const auto& [id, name] : novels)
        tree.add(parent, kNovelKey + id, name, QStringLiteral("Book"));
    book_.CurNodeIndex = -1;
    book_.tvwBar_NodeClick(tree.selected());
}

} // namespace chapters
