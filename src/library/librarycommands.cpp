/*
 * Runs the library's menu, list and tree commands in a common pattern: take keys from the view,
 * refuse with a message if they do not fit, ask through a hook, let a store, batch, order, mover
 * or deleter object make the change, then bring tree and list up to date. A hook that is not
 * installed counts as a cancelled dialog. Keys carry a kind as well as an id, so NovelKeys decides
 * which path a key takes. Dialogs call the save and add methods here while the command that opened
 * them is still waiting, and their outcome comes back through ctx_.bIsCancel or the hook's result.
 */
#include "library/librarycommands.h"

#include "core/data/bookmarks.h"
#include "core/data/datafiles.h"
#include "core/data/datatablexml.h"
#include "core/storage/fileroutines.h"
#include "core/library/libraryfile.h"
#include "core/library/novellistimport.h"
#include "core/library/novelqueries.h"
#include "core/text/charset.h"
#include "core/programcontext.h"
#include "core/data/recordarrays.h"
#include "library/categorystore.h"
#include "library/libraryview.h"
#include "library/linkfilters.h"
#include "library/novelbatch.h"
#include "library/noveldeleter.h"
#include "library/novelfinder.h"
#include "library/novelfolder.h"
#include "library/novelkeys.h"
#include "library/novelmover.h"
#include "library/novelorder.h"
#include "library/novelstore.h"
#include "library/sql.h"

#include <QDate>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>

namespace library {

LibraryCommands::LibraryCommands(core::ProgramContext& ctx, LibraryView& view, core::RecordArrays& arrays,
                                 QObject* parent)
    : QObject(parent), ctx_(ctx), view_(view), arrays_(arrays)
{}

// The result is false in every case, so a command that reports failure can show the message and
// leave in one statement: return warn(...).
bool LibraryCommands::warn(const QString& text)
{
    ctx_.message(text, core::MessageIcon::Exclamation);
    return false;
}

// Selected rows that are not novels are dropped, so the result may be empty although rows are
// selected.
QStringList LibraryCommands::selectedNovelIds() const
{
    QStringList ids;
    for (const QString& key : view_.selectedListKeys()) {
        if (NovelKeys::isNovel(key))
            ids << NovelKeys::idOf(key);
    }
    return ids;
}

QString LibraryCommands::exportFileName(const QDate& day)
{
    return QStringLiteral("小说列表文件-") + day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".lst");
}

QString LibraryCommands::invalidExpressionsMessage(const QStringList& entries)
{
    return QStringLiteral("以下正则表达式有误，更新时将不起作用：\n") + entries.join(QLatin1Char('\n'));
}

// ---- Novels ----

void LibraryCommands::mnuNew_Click(const QString& handOff)
{
    // The hook must not return before the dialog is closed, since afterNovelAdded reads the
    // outcome right after it. The open flag is set first so that handOff, called while the dialog
    // shows, turns further addresses away.
    bIsAdd = true;
    core::SetDialogCancel(ctx_, true); // bIsCancel hand-off: the dialog, or a chooser inside it, clears it
    bIsNewNovelOpen = true;
    if (showNovelDialog)
        showNovelDialog(true, handOff, QString());
    afterNovelAdded();
}

// False means the text was dropped, not queued: the caller has to hand it in again once the dialog
// is closed.
bool LibraryCommands::handOff(const QString& text)
{
    if (novelDialogOpen())
        return false;
    mnuNew_Click(text);
    return true;
}

void LibraryCommands::afterNovelAdded()
{
    // Cleared before the early return, otherwise a cancelled dialog would block every later
    // hand-off.
    bIsNewNovelOpen = false;
    if (ctx_.bIsCancel || view_.isDownloading()) // bIsCancel hand-off
        return;
    view_.enableCommands();
    view_.showSelectedNode();
    if (ctx_.settings.bIsNovelNewDown == QStringLiteral("1"))
        view_.updateSelectedNovel();
}

void LibraryCommands::mnuEdit_Click()
{
    if (!NovelKeys::isNovel(view_.selectedNodeKey())) {
        warn(chooseNovelMessage());
        return;
    }
    bIsAdd = false;
    core::SetDialogCancel(ctx_, true); // bIsCancel hand-off
    // Only saveEditedNovel sets this again, during the dialog. Resetting it here keeps an earlier
    // edit's changed address from starting an update after this one.
    bIsListUrlChanged = false;
    editOpen_ = true;
    if (showNovelDialog)
        showNovelDialog(false, QString(), QString());
    editOpen_ = false;
    const bool cancelled = ctx_.bIsCancel; // bIsCancel hand-off
    if (!cancelled && !view_.isDownloading() && ctx_.settings.bIsNovelNewDown == QStringLiteral("1") &&
        bIsListUrlChanged)
        view_.updateSelectedNovel();
}

bool LibraryCommands::saveNewNovel(core::NovelRecord& record, const QString& categoryName)
{
    QString code;
    if (!NovelStore(ctx_).add(record, categoryName, &code))
        return false;
    // The id is read from the record only after the store has accepted it. The last argument
    // selects the new node, which is held back during a download so that the user's place in the
    // tree is kept.
    view_.addNovelNode(record.NovelID, code, record.NovelName, !view_.isDownloading());
    view_.enableCommands();
    return true;
}

bool LibraryCommands::saveEditedNovel(const core::NovelRecord& record, const QString& oldListUrl)
{
    if (!NovelStore(ctx_).update(record))
        return false;
    // Set only once the row is stored; mnuEdit_Click reads it after the dialog to decide whether
    // the novel needs an update.
    bIsListUrlChanged = record.ListUrl != oldListUrl;
    view_.refreshNovelNode(record.NovelID);
    return true;
}

void LibraryCommands::moveNovelNode(bool up)
{
    const QString key = view_.selectedNodeKey();
    const QStringList siblings = view_.childKeys(view_.parentKey(key));
    // An empty neighbour means there is nothing to change places with in that direction, and the
    // command ends without a message.
    const QString other = NovelOrder::neighbourKey(siblings, key, up);
    if (other.isEmpty())
        return;
    // The siblings can include keys of other kinds, so the order is worked out over the novels'
    // ids alone.
    QStringList novels;
    for (const QString& sibling : siblings)
        if (NovelKeys::isNovel(sibling))
            novels << NovelKeys::idOf(sibling);
    if (NovelOrder(ctx_).swapNeighbours(novels, NovelKeys::idOf(key), NovelKeys::idOf(other)))
        view_.rebuildTree(key);
}

void LibraryCommands::mnuBookOrderByTitle_Click()
{
    NovelOrder(ctx_).renumber(NovelOrder::By::Name);
    view_.rebuildTree(NovelKeys::root());
}

void LibraryCommands::mnuBookOrderByDate_Click()
{
    NovelOrder(ctx_).renumber(NovelOrder::By::Added);
    view_.rebuildTree(NovelKeys::root());
}

void LibraryCommands::setSelectedFinished(bool finished)
{
    const QStringList ids = selectedNovelIds();
    if (ids.isEmpty())
        return;
    // In place: the rows stay selected for the next batch command.
    view_.refreshNovelRows(NovelBatch(ctx_).setFinished(ids, finished));
}

void LibraryCommands::mnuBatchSiteSign_Click()
{
    if (view_.listKeys().isEmpty())
        return;
    // Without a message sink nobody can confirm, so the markers stay as they are.
    if (!ctx_.messageSink || !ctx_.messageSink->ask(siteMarkersQuestion()))
        return;
    NovelBatch(ctx_).applySiteMarkers(arrays_, selectedNovelIds());
    ctx_.message(QStringLiteral("设定完毕"), core::MessageIcon::Information);
}

void LibraryCommands::mnuBatchBookReNew_Click()
{
    if (view_.listKeys().isEmpty())
        return;
    if (view_.isDownloading()) {
        warn(busyMessage());
        return;
    }
    const QStringList ids = selectedNovelIds();
    if (!ids.isEmpty())
        view_.updateNovels(ids);
}

// Either field may be blank, but not both. One hit is selected in the tree and returns true, which
// closes the find window; several are written to a page and shown, and none gives a message, both
// leaving the window open.
bool LibraryCommands::findNovels(const QString& name, const QString& url)
{
    if (name.trimmed().isEmpty() && url.trimmed().isEmpty())
        return warn(NovelFinder::emptyInputMessage());
    NovelFinder finder(ctx_);
    const QList<FoundNovel> found = finder.find(name, url);
    if (found.isEmpty())
        return warn(NovelFinder::noneFoundMessage());
    if (found.size() > 1) {
        const QString page = finder.writePage(found);
        if (!page.isEmpty())
            view_.navigate(page);
        return false;
    }
    view_.selectNode(NovelKeys::novel(found.first().novelId));
    return true;
}

void LibraryCommands::mnuChangeListUrl_Click()
{
    if (view_.listKeys().isEmpty())
        return;
    ctx_.DialogParam = QStringLiteral("frmBook");
    if (showUrlReplace)
        showUrlReplace();
}

// Novels that cannot be loaded and addresses the replacement leaves unchanged are skipped, so the
// count covers stored changes only: with three novels selected, one of them lacking the searched
// text, it returns 2 if both writes succeed.
int LibraryCommands::replaceListUrls(const QString& find, const QString& replacement)
{
    NovelBatch batch(ctx_);
    QStringList changed;
    for (const QString& id : selectedNovelIds()) {
        core::NovelRecord record;
        if (!NovelStore(ctx_).load(id, record))
            continue;
        const QString url = NovelBatch::replaced(record.ListUrl, find, replacement);
        if (url != record.ListUrl && batch.setListUrl(id, url))
            changed << id;
    }
    view_.refreshNovelRows(changed);
    return int(changed.size());
}

void LibraryCommands::mnuImportList_Click()
{
    const QString path = chooseImportPath ? chooseImportPath(ctx_.ProgramFolder) : QString();
    if (path.isEmpty())
        return;
    if (!QFileInfo::exists(path)) {
        warn(QStringLiteral("无此文件"));
        return;
    }
    // A file that cannot be read or converted is not reported as imported; the novels stored before stay.
    const bool ok = core::ImportNovelList(ctx_, path);
    // Rebuilt on failure too, because an import that stops halfway may already have stored novels
    // the tree has to show.
    view_.rebuildTree(NovelKeys::root());
    if (ok)
        ctx_.message(QStringLiteral("小说列表已导入"), core::MessageIcon::Information);
    else
        warn(QStringLiteral("小说列表导入失败：文件无法读取或格式不对"));
}

void LibraryCommands::mnuOut_Click()
{
    Sql sql(ctx_);
    if (sql.scalar(QStringLiteral("select count(*) from book_novel")).toInt() == 0) {
        warn(emptyLibraryMessage());
        return;
    }
    const QString path =
        chooseExportPath ? chooseExportPath(ctx_.ProgramFolder, exportFileName(QDate::currentDate())) : QString();
    if (path.isEmpty())
        return;
    bool ok = false;
    const QString xml = core::GetDataTableXML(ctx_.DBConnection, QStringLiteral("book_Novel"), false, &ok);
    QString error;
    // The whole table is read into memory before the file is written, so a failed read leaves the
    // chosen file untouched.
    if (!ok) {
        warn(QStringLiteral("小说列表读取失败，没有导出"));
        return;
    }
    // Characters GBK lacks are written as character references, which the import reads back.
    if (!core::WriteTextFile(xml, path, core::charset::Unencodable::NumericEntity, &error)) {
        warn(QStringLiteral("小说列表导出失败：") + error);
        return;
    }
    ctx_.message(QStringLiteral("小说列表已导出到文件\"") + path + QStringLiteral("\"中"),
                 core::MessageIcon::Information);
}

void LibraryCommands::mnuNovelFolder_Click()
{
    const QString key = view_.selectedNodeKey();
    if (!NovelKeys::isNovel(key)) {
        warn(chooseNovelShortMessage());
        return;
    }
    const QString folder = NovelFolder::folder(ctx_, NovelKeys::idOf(key));
    // An empty folder stands for an id that cannot form a folder name, hence the message about the
    // id.
    if (folder.isEmpty())
        warn(core::MalformedNovelIdMessage(NovelKeys::idOf(key)));
    else
        view_.openFolder(folder);
}

bool LibraryCommands::saveSkipList(const QString& novelId, const QList<SkipEntry>& entries)
{
    if (!NovelBatch(ctx_).saveSkipList(novelId, entries))
        return false;
    // Checked after saving: a faulty expression is kept as entered and only reported, and the
    // result is still true.
    const QStringList bad = SkipList::invalidExpressions(entries);
    if (!bad.isEmpty())
        warn(invalidExpressionsMessage(bad));
    return true;
}

bool LibraryCommands::saveFilters(const QString& titles, const QString& urls)
{
    const QString t = LinkFilters::normalize(titles);
    const QString u = LinkFilters::normalize(urls);
    QString error;
    // GBK where every entry fits, else UTF-8 with its mark: an entry GBK cannot hold is kept as typed.
    if (!core::datafiles::writeText(LinkFilters::titlesFile(ctx_.ProgramFolder), t, &error) ||
        !core::datafiles::writeText(LinkFilters::urlsFile(ctx_.ProgramFolder), u, &error))
        return warn(QStringLiteral("过滤设置保存失败：") + error);
    // The filters in memory follow only when both files are written; after a failed write the
    // program goes on with the ones it had.
    ctx_.FilterTitles = t;
    ctx_.FilterUrls = u;
    const QStringList bad = LinkFilters::invalidExpressions(t) + LinkFilters::invalidExpressions(u);
    if (!bad.isEmpty())
        warn(invalidExpressionsMessage(bad));
    return true;
}

// ---- Categories ----

void LibraryCommands::mnuLBAdd_Click()
{
    bIsAdd = true;
    if (showCategoryDialog)
        showCategoryDialog(true, QString(), QString());
}

void LibraryCommands::mnuLBEdit_Click()
{
    const QString key = view_.selectedNodeKey();
    if (!NovelKeys::isCategory(key)) {
        warn(chooseCategoryMessage());
        return;
    }
    bIsAdd = false;
    if (showCategoryDialog)
        showCategoryDialog(false, NovelKeys::idOf(key), view_.nodeText(key));
}

// An empty code means the category was not added; the tree is then left alone and the caller can
// keep its dialog open.
QString LibraryCommands::addCategory(const QString& name)
{
    const QString code = CategoryStore(ctx_).addCategory(name);
    if (!code.isEmpty()) {
        view_.rebuildTree(view_.selectedNodeKey());
    }
    return code;
}

bool LibraryCommands::renameCategory(const QString& code, const QString& name)
{
    if (!CategoryStore(ctx_).renameCategory(code, name))
        return false;
    view_.rebuildTree(view_.selectedNodeKey());
    return true;
}

void LibraryCommands::moveCategoryNode(bool up)
{
    const QString key = view_.selectedNodeKey();
    if (!NovelKeys::isCategory(key)) {
        warn(chooseCategoryMessage());
        return;
    }
    const QStringList siblings = view_.childKeys(view_.parentKey(key));
    const qsizetype i = siblings.indexOf(key);
    const qsizetype j = up ? i - 1 : i + 1;
    // The range is checked before siblings[j] is read. Up from the first place gives j = -1, and
    // down from the last of four gives j = 4; both end here, as does a neighbour that is no
    // category.
    if (i < 0 || j < 0 || j >= siblings.size() || !NovelKeys::isCategory(siblings[j]))
        return;
    const QString b = NovelKeys::idOf(siblings[j]);
    // The two categories trade codes, so the moved one is found under its neighbour's: moving 03
    // up past 02 leaves it as 02, and that key is selected after the rebuild.
    if (CategoryStore(ctx_).swapCodes(NovelKeys::idOf(key), b))
        view_.rebuildTree(NovelKeys::category(b));
}

void LibraryCommands::mnuLBMoveTo_Click()
{
    const QString key = view_.selectedNodeKey();
    if (!NovelKeys::isCategory(key)) {
        warn(chooseCategoryMessage());
        return;
    }
    const QString target = chooseCategoryPosition ? chooseCategoryPosition(NovelKeys::idOf(key)) : QString();
    if (target.isEmpty())
        return;
    // The root stands for the first place and is passed on as an empty code, since it has no
    // category code of its own.
    if (CategoryStore(ctx_).moveBefore(NovelKeys::idOf(key),
                                       NovelKeys::isRoot(target) ? QString() : NovelKeys::idOf(target)))
        view_.rebuildTree(NovelKeys::root());
}

void LibraryCommands::mnuMoveToType_Click()
{
    const QString key = view_.selectedNodeKey();
    if (!NovelKeys::isNovel(key)) {
        warn(chooseNovelShortMessage());
        return;
    }
    const QString novelId = NovelKeys::idOf(key);
    const QString parent = view_.parentKey(key);
    // A novel that lies under no category is described by an empty code, here and in newCode
    // below.
    const QString code = NovelKeys::isCategory(parent) ? NovelKeys::idOf(parent) : QString();
    const QString choice = chooseNovelMove ? chooseNovelMove(novelId, code) : QString();
    if (choice.isEmpty())
        return;
    ctx_.DialogParam = choice;
    // A novel key as the answer means the dialog has already reordered the novels through
    // moveNovelBefore. Only the tree is out of date, and moving again would be wrong.
    if (choice.startsWith(QStringLiteral("小说"))) {
        view_.rebuildTree(key);
        return;
    }
    // The novel's present place is no move. A novel without a category may have the root's key as
    // its parent or no parent key at all, so both forms are compared.
    if (choice == parent || (NovelKeys::isRoot(choice) && parent.isEmpty()))
        return;
    const QString newCode = NovelKeys::isCategory(choice) ? NovelKeys::idOf(choice) : QString();
    if (NovelMover(ctx_).moveToCategory(novelId, newCode))
        view_.rebuildTree(key);
}

bool LibraryCommands::moveNovelBefore(const QString& novelId, const QString& targetId, const QString& code)
{
    return NovelMover(ctx_).moveBefore(novelId, targetId, code);
}

void LibraryCommands::dropOnTree(const QString& targetKey)
{
    if (targetKey.isEmpty())
        return;
    if (!NovelKeys::isCategory(targetKey)) {
        warn(dropTargetMessage());
        return;
    }
    const QStringList rows = view_.selectedListKeys();
    const QString name = view_.nodeText(targetKey);
    // Categories are compared by name, as the list shows them, and the first row speaks for the
    // selection: dropping it back on its own category does nothing.
    if (rows.isEmpty() || name == view_.listCategoryName(rows.first()))
        return;
    const QStringList moved = NovelMover(ctx_).moveNovelsToCategory(selectedNovelIds(), NovelKeys::idOf(targetKey));
    if (moved.isEmpty())
        return;
    // The list keeps its rows and the user's selection: a category shown loses the rows that left it, the root
    // shows their new category.
    view_.refreshTree();
    // Built from the ids the mover reports, not from the selection, so a row whose novel did not
    // move stays as it was.
    QStringList keys;
    for (const QString& id : moved)
        keys << NovelKeys::novel(id);
    if (NovelKeys::isCategory(view_.selectedNodeKey()))
        view_.removeListRows(keys);
    else
        for (const QString& key : keys)
            view_.setListCategoryName(key, name);
    view_.refreshCounts();
}

// ---- Deletion ----

void LibraryCommands::clearBookmarks(const QStringList& novelIds)
{
    // An unreadable bookmark file is left as it is; only a file that was read is written back.
    if (!core::LoadBookmarks(arrays_, ctx_.ProgramFolder))
        return;
    bool changed = false;
    for (core::BookmarkRecord& b : arrays_.Bookmarks) {
        // The address is decoded first so that escaped characters match the plain id. The slashes
        // on both sides make the id match whole: id 12 is found in /chm/12/ but not in /chm/112/.
        const QString page = QUrl::fromPercentEncoding(core::BookmarkPageKey(b.url, ctx_.ProgramFolder).toUtf8());
        for (const QString& id : novelIds) {
            if (!id.isEmpty() && page.contains(QStringLiteral("/chm/") + id + QLatin1Char('/'))) {
                // The record is emptied in place instead of removed, which keeps the array's
                // length unchanged while it is being walked.
                b.name.clear();
                b.url.clear();
                changed = true;
            }
        }
    }
    if (changed)
        core::SaveBookmarks(arrays_, ctx_.ProgramFolder);
}

void LibraryCommands::mnuDelete_Click()
{
    const QString key = view_.selectedNodeKey();
    // A key is a two-character kind followed by an id, so two characters or fewer is the bare
    // root, which cannot be deleted; 小说12 has four and passes.
    if (key.size() <= 2) {
        warn(chooseNovelMessage());
        return;
    }
    // The rows chosen in the list go when the list, not the tree, was last worked in. With no row chosen (just after
    // 新增小说, the new novel highlighted in the tree and the keys elsewhere) it is the highlighted node that goes,
    // after its own question.
    if (!view_.treeHasFocus() && !view_.selectedListKeys().isEmpty()) {
        view_.deleteSelectedChapters();
        return;
    }
    NovelDeleter deleter(ctx_);
    deleter.clearBookmarks = [this](const QStringList& ids) { clearBookmarks(ids); };
    // Read now because the node is gone after the deletion, and the tree then opens at its parent.
    const QString parent = view_.parentKey(key);
    // Asked before the question and again at its 确定: a run may have come to the novel while the question was open,
    // and what it then fetched, counted or announced would belong to a novel that is gone.
    if (NovelKeys::isNovel(key)) {
        const QString id = NovelKeys::idOf(key);
        const auto busy = [this, &id] {
            const bool atWork = view_.novelsUnderWay().contains(id);
            if (atWork)
                warn(novelBusyMessage());
            return atWork;
        };
        if (busy())
            return;
        bool deleteFiles = false;
        // The order matters: the question comes only if its hook exists, and the second busy check
        // runs only after OK, so a cancelled question brings no further message.
        if (!confirmNovelDeletion ||
            !confirmNovelDeletion(novelDeletionQuestion({core::GetNovelName(ctx_, id)}), deleteFiles) || busy())
            return;
        bIsDelFile = deleteFiles;
        if (deleter.deleteNovel(id, deleteFiles))
            view_.rebuildTree(parent.isEmpty() ? NovelKeys::root() : parent);
    } else {
        const QString code = NovelKeys::idOf(key);
        const auto busy = [this, &deleter, &code] {
            const QStringList atWork = view_.novelsUnderWay();
            // The category's novels are read anew at each check, so one that came into it while
            // the question was open counts as well.
            const QStringList held = deleter.novelsOf(code);
            const bool busyInside =
                std::any_of(held.begin(), held.end(), [&](const QString& id) { return atWork.contains(id); });
            if (busyInside)
                warn(categoryBusyMessage());
            return busyInside;
        };
        if (busy())
            return;
        bool deleteFiles = false;
        if (!confirmCategoryDeletion || !confirmCategoryDeletion(view_.nodeText(key), deleteFiles) || busy())
            return;
        if (deleter.deleteCategory(code, deleteFiles))
            view_.rebuildTree(NovelKeys::root());
    }
    // Reached whether or not the deletion succeeded; only a refusal or a cancelled question leaves
    // earlier.
    view_.enableCommands();
    view_.resetCaption();
}

QString LibraryCommands::novelDeletionQuestion(const QStringList& names)
{
    const auto quoted = [](const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); };
    // A single novel whose name could not be found is asked about without a name, rather than with
    // empty quotes.
    if (names.isEmpty() || (names.size() == 1 && names.first().isEmpty()))
        return QStringLiteral("您确定要删除选中的小说吗？");
    if (names.size() == 1)
        return QStringLiteral("您确定要删除选中的小说") + quoted(names.first()) + QStringLiteral("吗？");
    constexpr qsizetype kNamed = 10;
    QStringList shown;
    for (qsizetype i = 0; i < names.size() && i < kNamed; ++i)
        shown << quoted(names.at(i));
    // The number is filled in before the names are added, so a %1 inside a novel's name stays as
    // it is. Twelve novels give the number 12, ten quoted names and 等; exactly ten are all named,
    // without 等.
    return QStringLiteral("您确定要删除选中的%1本小说吗？\n").arg(names.size()) + shown.join(QStringLiteral("、")) +
           (names.size() > kNamed ? QStringLiteral("等") : QString());
}

void LibraryCommands::mnuBatchDelete_Click()
{
    if (view_.listKeys().isEmpty())
        return;
    const QStringList ids = selectedNovelIds();
    QStringList names;
    for (const QString& id : ids)
        names << core::GetNovelName(ctx_, id);
    bool deleteFiles = false;
    if (!confirmNovelDeletion || !confirmNovelDeletion(novelDeletionQuestion(names), deleteFiles))
        return;
    bIsDelFile = deleteFiles;
    NovelDeleter deleter(ctx_);
    QStringList deleted;
    for (const QString& id : ids) {
        // Checked at each novel's turn, since a download may reach it after the question. The
        // first busy novel ends the batch; those already deleted stay deleted and still get the
        // clean-up below.
        if (view_.novelsUnderWay().contains(id)) {
            warn(novelBusyMessage());
            break;
        }
        if (deleter.deleteNovel(id, deleteFiles))
            deleted << id;
    }
    // This deleter has no bookmark hook set, unlike the one in mnuDelete_Click: the bookmarks go
    // in one pass at the end, so the file is read and written at most once for the whole batch.
    clearBookmarks(deleted);
    view_.rebuildTree(view_.selectedNodeKey());
    view_.enableCommands();
}

} // namespace library
