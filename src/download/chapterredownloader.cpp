/*
 * Downloads chosen chapters of the novel selected in the tree again and replaces their stored
 * text. The menu commands pick chapters by an SQL query or by the picture names in the stored
 * pages, turn them into a row selection in the chapter list, and then share one run with the
 * user's own selection. The run loads the novel's rule, builds the queue and the progress page,
 * and fetches either one by one or through the parallel queue. The set of stored chapters links
 * the steps: it decides the closing status, the tree update and which old pictures may be removed.
 */
#include "download/chapterredownloader.h"

#include "core/data/bookmarks.h"
#include "core/html/markuptext.h"
#include "core/text/charsetdecision.h"
#include "core/storage/dbaccess.h"
#include "core/storage/fileroutines.h"
#include "core/storage/pictureuse.h"
#include "core/programcontext.h"
#include "core/text/stringroutines.h"
#include "download/chaptercontentstore.h"
#include "download/downloadqueue.h"
#include "update/chapterfailures.h"
#include "update/chapterlistpane.h"
#include "update/failurereport.h"
#include "update/novelupdater.h"
#include "update/progresspage.h"
#include "update/runservices.h"
#include "update/services.h"
#include "update/updatestate.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace download {

using namespace Qt::StringLiterals;

namespace {
// Start of the tree key of a novel's node; the novel ID follows it directly, so the key 栏目12
// stands for novel 12.
const QString kNovelKey = QStringLiteral("栏目");

QString quoted(const QString& title)
{
    return QLatin1Char('"') + title + QLatin1Char('"');
}
} // namespace

ChapterReDownloader::ChapterReDownloader(core::ProgramContext& ctx, update::UpdateState& state,
                                         update::NovelUpdater& updater, update::MainWindowView& view,
                                         update::ChapterListPane& list, ChapterContentStore& store,
                                         DownloadQueue& queue)
    : ctx_(ctx), state_(state), updater_(updater), view_(view), list_(list), store_(store), queue_(queue)
{}

// Collects the chapter's own picture names from the page's tags. The lost mark is read as well, so
// a picture that did not come still counts although its address points to the web. A name used
// twice is listed twice.
QStringList ChapterReDownloader::pictureNames(const QString& page, const QString& novelId, qint64 id)
{
    // The closing underscore keeps chapters apart: for novel 12 and chapter 3 the prefix 12_3_
    // matches 12_3_1.jpg but not 12_34_1.jpg.
    const QString prefix = novelId + QLatin1Char('_') + QString::number(id) + QLatin1Char('_');
    QStringList names;
    for (const core::MarkupTag& tag :
         core::StartTags(page, {}, {"src"_L1, "data-src"_L1, "background"_L1, "data-pelvora-lost"_L1}))
        for (const core::MarkupAttribute& a : tag.attributes)
            if (a.decoded.trimmed().startsWith(prefix))
                names << a.decoded.trimmed();
    return names;
}

void ChapterReDownloader::status(const QString& text)
{
    view_.setStatusText(1, text);
}

// Succeeds only when the selected node's key has something after the prefix; the bare prefix alone
// is no novel. The ID is written only on success, and a null pointer just asks the question.
bool ChapterReDownloader::novelNode(QString* novelId) const
{
    const QString key = view_.selectedNodeKey();
    if (!key.startsWith(kNovelKey) || key.size() <= kNovelKey.size())
        return false;
    if (novelId)
        *novelId = key.mid(kNovelKey.size());
    return true;
}

// Tells the user and returns true while a download is running. The commands test it after
// novelNode(), so a click on another kind of node ends without a message.
bool ChapterReDownloader::refuseWhileBusy()
{
    if (!state_.bIsDownloading)
        return false;
    ctx_.message(busyText(), core::MessageIcon::Exclamation);
    return true;
}

QString ChapterReDownloader::chapterPage(const QString& novelId, qint64 id) const
{
    return core::ReadPageFile(store_.pageWriter().chapterFilePath(novelId, id));
}

// Lists the novel's chapters in display order, or just those whose word count is zero or null. A
// query that cannot be opened gives an empty list, which the callers treat like a novel with no
// matching chapter.
QList<qint64> ChapterReDownloader::chapterIds(const QString& novelId, bool emptyOnly)
{
    // A record set of its own: commands running during the yields cannot disturb it.
    core::Recordset rs;
    const QString sql = emptyOnly ? QStringLiteral("select ID from book_novelcontent where NovelID=? and (WordNums=0 "
                                                   "or WordNums is null) order by displayorder")
                                  : QStringLiteral("select ID from book_novelcontent where NovelID=? order by "
                                                   "displayorder");
    QList<qint64> ids;
    if (!core::OpenRecordset(rs, sql, ctx_.DBConnection, {novelId}))
        return ids;
    for (; !rs.atEnd(); rs.MoveNext()) {
        ctx_.yieldEvents();
        ids.append(core::FieldInt(rs.field(0)));
    }
    return ids;
}

// Hands the chapters over through the list's row selection, which chosenReNew() then reads back.
// The user's earlier selection is dropped first, or those rows would be downloaded too. An id
// without a row in the list is left out of the run.
void ChapterReDownloader::selectAndReDownload(const QList<qint64>& ids)
{
    for (int r = 0; r < list_.rowCount(); ++r)
        list_.setRowSelected(r, false);
    const QSet<qint64> wanted(ids.cbegin(), ids.cend());
    for (int r = 0; r < list_.rowCount(); ++r)
        if (wanted.contains(list_.rowChapterId(r)))
            list_.setRowSelected(r, true);
    // The command chose the chapters, not the user: none of them is shown (or marked read) at the end.
    chosenReNew();
}

void ChapterReDownloader::mnuReNewEmpty_Click()
{
    QString novelId;
    if (!novelNode(&novelId) || refuseWhileBusy())
        return;
    const QList<qint64> ids = chapterIds(novelId, true);
    if (ids.isEmpty()) {
        ctx_.message(QStringLiteral("没有空白章节"), core::MessageIcon::Information);
        return;
    }
    selectAndReDownload(ids);
}

// Downloads again each chapter whose stored page names pictures of its own, then removes the
// picture files that the new text no longer needs.
void ChapterReDownloader::mnuPic2TxtReNew_Click()
{
    QString novelId;
    if (!novelNode(&novelId) || refuseWhileBusy())
        return;
    QList<qint64> chosen;
    for (qint64 id : chapterIds(novelId, false))
        if (!pictureNames(chapterPage(novelId, id), novelId, id).isEmpty())
            chosen.append(id);
    if (chosen.isEmpty()) {
        ctx_.message(QStringLiteral("没有图片章节"), core::MessageIcon::Information);
        return;
    }
    // Raised for this run alone and lowered at the end, since the flag sits in the shared state
    // and would change how later downloads treat existing pictures.
    state_.bIsSkipExistPic = true;
    selectAndReDownload(chosen);
    // The folder is listed after the run, once for all chapters; each chapter then picks its own
    // files from the list by prefix.
    const QString folder = store_.pageWriter().novelFolder(novelId);
    QStringList names;
    if (!folder.isEmpty())
        core::ListFiles(folder, QStringLiteral("*.*"), names);
    QStringList unused;
    for (qint64 id : chosen) {
        // Only a chapter stored anew without its pictures loses them.
        if (!stored_.contains(id) ||
            !pictureNames(chapterPage(novelId, id), novelId, id).isEmpty())
            continue;
        const QString prefix = novelId + QLatin1Char('_') + QString::number(id) + QLatin1Char('_');
        for (const QString& name : std::as_const(names))
            if (QFileInfo(name).fileName().contains(prefix))
                unused << QFileInfo(name).fileName();
    }
    // One that another page shows (a piece of a split chapter) stays.
    if (!unused.isEmpty() && !folder.isEmpty())
        core::RemoveUnshownPictures(folder, unused, core::PictureUse::read(folder, unused));
    state_.bIsSkipExistPic = false;
}

// Looks for chapters with a named picture whose local file is absent or empty, and downloads those
// chapters again.
void ChapterReDownloader::mnuLackPicReNew_Click()
{
    QString novelId;
    if (!novelNode(&novelId) || refuseWhileBusy())
        return;
    const QString folder = store_.pageWriter().novelFolder(novelId);
    QList<qint64> found;
    for (qint64 id : chapterIds(novelId, false)) {
        for (const QString& name : pictureNames(chapterPage(novelId, id), novelId, id)) {
            ctx_.yieldEvents();
            if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
                continue; // only files of the novel's own folder are tested
            // Zero counts as lacking too, so an empty file does not pass for a picture.
            if (core::FileLength(folder + QLatin1Char('/') + name) <= 0) {
                found.append(id);
                // One lacking picture is enough; going on would add the same chapter several
                // times.
                break;
            }
        }
    }
    if (found.isEmpty()) {
        ctx_.message(QStringLiteral("没有缺图章节"), core::MessageIcon::Information);
        return;
    }
    // Only the pictures that are missing are fetched: one whose file is there stays as it is.
    state_.bIsSkipExistPic = true;
    selectAndReDownload(found);
    state_.bIsSkipExistPic = false;
}

void ChapterReDownloader::extContentReNew_Click()
{
    reDownloadSelected(true);
}

void ChapterReDownloader::chosenReNew()
{
    reDownloadSelected(false);
}

// The common run behind the commands. It gathers the selected rows, prepares the shared state,
// picks the path, and then restores the idle state whatever way the path ended. With showFirst the
// first selected row may be opened at the end.
void ChapterReDownloader::reDownloadSelected(bool showFirst)
{
    QString novelId;
    if (!novelNode(&novelId))
        return;
    int firstRow = -1;
    QList<qint64> ids;
    for (int r = 0; r < list_.rowCount(); ++r) {
        if (!list_.isRowSelected(r))
            continue;
        if (firstRow < 0)
            firstRow = r;
        ids.append(list_.rowChapterId(r));
    }
    // An empty selection ends silently; the busy message appears only when there was something to
    // download.
    if (ids.isEmpty() || refuseWhileBusy())
        return;
    store_.takeLostAnchors(); // only this run's are told
    const core::Database::Run run(ctx_.DBConnection); // a fault of the database is said once in a run
    view_.showRunning(true);
    view_.markBusyNovel(novelId);
    // Must come before either path: they take the novel's name, ID and content marks from the
    // current novel in the state.
    updater_.LoadNovelRule(novelId);
    // The previous run left the stop flag raised (see the end of this method); without lowering it
    // the loop would break off at its first check.
    state_.bIsStop = false;
    state_.bIsGetFail = false;
    stored_.clear();
    // A negative row keeps finishRun() from opening a chapter.
    if (!showFirst)
        firstRow = -1;
    // A setting of 0 or 1 takes the chapters in turn; 2 or more uses the parallel queue.
    if (update::settingNumber(ctx_.settings.MultGetNums) < 2)
        oneByOne(ids, firstRow);
    else
        parallel(ids, firstRow);
    view_.showRunning(false);
    // Between runs the stop flag stays raised.
    state_.bIsStop = true;
    // A chapter that waited for its text is an unread one now: the node and the status bar count it.
    if (!stored_.isEmpty())
        view_.SetChangeTreeViewText(novelId);
    view_.ResetTreeIcons();
    // Raised in queueChapters() and lowered here for both paths, also when a path returned early;
    // while it is set, refuseWhileBusy() turns new commands away.
    state_.bIsDownloading = false;
    view_.EnableButton();
    DownContentID = 0;
    tellLostBookmarks();
}

// Names the bookmarks whose marked text is gone from the new chapters. It ends silently when no
// anchor was lost or the bookmarks cannot be loaded.
void ChapterReDownloader::tellLostBookmarks()
{
    const QList<ChapterContentStore::LostAnchor> lost = store_.takeLostAnchors();
    if (lost.isEmpty())
        return;
    core::RecordArrays arrays;
    if (!core::LoadBookmarks(arrays, ctx_.ProgramFolder))
        return;
    // Paths are compared in cleaned form and without regard to case, so C:/Books/x/../1.htm and
    // c:/books/1.htm are the same page.
    auto samePage = [](const QString& a, const QString& b) {
        return QDir::cleanPath(a).compare(QDir::cleanPath(b), Qt::CaseInsensitive) == 0;
    };
    QStringList names;
    // Position and page must both match, since the same position number can occur in another
    // chapter's page.
    for (const core::BookmarkRecord& b : std::as_const(arrays.Bookmarks))
        for (const ChapterContentStore::LostAnchor& l : lost)
            if (b.strPos == l.number && samePage(b.pageKey, l.pagePath))
                names << b.name;
    if (!names.isEmpty())
        ctx_.message(lostBookmarksText(names), core::MessageIcon::Information);
}

QString ChapterReDownloader::lostBookmarksText(const QStringList& names)
{
    return QStringLiteral("重新下载后，以下%1个书签所标记的文字已不在新的章节内容中，找不到原来的位置"
                          "（书签仍在书签列表中，跳转时打开该章的开头）：")
               .arg(names.size()) +
           core::NamedLines(names);
}

// Fills the shared queue from the database and puts a fresh list on the progress page. On false
// the busy flag has not been raised and no page was built, though the queue may hold the chapters
// read so far; the caller must then stop.
bool ChapterReDownloader::queueChapters(const QList<qint64>& ids, bool show)
{
    state_.ContentQueue.clear();
    for (qint64 id : ids) {
        core::Recordset rs;
        if (!core::OpenRecordset(rs, QStringLiteral("select ComeFrom, Title, Volume from book_novelcontent where id=?"),
                                 ctx_.DBConnection, {id}) ||
            rs.atEnd())
            return false; // the chapter is gone: nothing is started
        update::LinkRecord e;
        e.id = id;
        e.Url = core::FieldText(rs.field(0));
        e.Title = core::FieldText(rs.field(1));
        e.Volume = core::FieldText(rs.field(2));
        // Taken before the append, so it equals the entry's place in the queue: 0 for the first, 1
        // for the second. Later the result cell is found by this number.
        e.ViewIndex = state_.ContentQueue.size();
        state_.ContentQueue.append(e);
    }
    // Raised once all rows have been read and before the first yield below, so a command started
    // during the yields is refused.
    state_.bIsDownloading = true;
    view_.EnableButton();

    // The download list of the queue, on both paths: each chapter's cell says how it went, and what failed is listed
    // at its top at the end.
    update::RowBlocks blocks;
    // An entry without address or title gets no row on the page but stays in the queue, so the
    // other indexes do not shift.
    for (const update::LinkRecord& e : std::as_const(state_.ContentQueue)) {
        if (e.Url.isEmpty() || e.Title.isEmpty())
            continue;
        ctx_.yieldEvents();
        blocks.add(e.ViewIndex, update::ProgressPage::row(e.ViewIndex, e.Url, e.Volume, e.Title));
    }
    // The page model is loaded once and kept in the state for later runs.
    if (state_.DownListModel.isEmpty())
        state_.DownListModel = update::ProgressPage::loadModel();
    update::ProgressPage::replace(
        state_, update::ProgressPage::build(state_.DownListModel, state_.CurNovel.NovelName, blocks.join()));
    if (show)
        update::ProgressPage::show(state_, view_);
    update::FailureReport::beginNovel(state_);
    return true;
}

// Closes a run on either path. A stop outranks failures, and failures outrank success, so a
// chapter is opened only after a run without any failed chapter or lost picture.
void ChapterReDownloader::finishRun(int firstRow, const QString& novelId)
{
    if (state_.bIsStop) {
        status(QStringLiteral("停止更新"));
    } else if (state_.FailedContentNums > 0 || !state_.LostPictures.isEmpty()) {
        // Named: which chapters or pictures failed and why, on the progress page; the reasons on the status bar.
        update::FailureReport::addToPage(state_, view_);
        // One stored chapter is enough for the ending to read as completed; only a run that stored
        // nothing is called failed.
        status(update::FailureReport::ending(state_, stored_.isEmpty() ? QStringLiteral("更新失败")
                                                                       : QStringLiteral("更新完成")));
    } else {
        // The row is opened only if the user is still on this novel and not looking at the
        // progress page. The range is checked again because the list may have changed during the
        // run.
        if (!view_.isShowingPage(update::ProgressPage::title()) && firstRow >= 0 && firstRow < list_.rowCount() &&
            view_.selectedNodeKey() == kNovelKey + novelId)
            list_.showRow(firstRow);
        status(QStringLiteral("更新完成"));
    }
}

// Fetches, stores and reports each chapter before the next begins. A failed chapter is noted and
// the loop goes on; a stop breaks out to the common ending.
void ChapterReDownloader::oneByOne(const QList<qint64>& ids, int firstRow)
{
    const QString name = state_.CurNovel.NovelName;
    // One by one, the status bar tells each chapter as it goes; the run's own list takes the place of an earlier
    // run's in the pane (a chapter being read stays), as with several slots.
    if (!queueChapters(ids, true))
        return;
    // The loop walks its own copy, so a change to the shared queue during the run cannot upset it.
    const QList<update::LinkRecord> queue = state_.ContentQueue;
    for (const update::LinkRecord& e : queue) {
        const qint64 id = e.id;
        DownContentID = id;
        // The row is read afresh, since it may have been changed or deleted after the queue was
        // built.
        core::Recordset rs;
        if (!core::OpenRecordset(rs,
                                 QStringLiteral("select ComeFrom, Title, NovelID from book_novelcontent where id=?"),
                                 ctx_.DBConnection, {id}) ||
            rs.atEnd())
            return; // the chapter is gone: the run ends here
        QString url = core::FieldText(rs.field(0));
        QString title = core::FieldText(rs.field(1));
        const QString rowNovel = core::FieldText(rs.field(2));
        // Cleared for each chapter: a failure before this one left it set, and the test of the
        // answer below would then reject good bytes.
        state_.bIsGetFail = false;
        view_.EnableButton();
        status(QStringLiteral("正在连接《") + name + QStringLiteral("》的章节") + quoted(title) +
               QStringLiteral("网址..."));
        url = update::HttpFetcher::CleanDownloadUrl(url).trimmed();
        qint64 length = 0;
        bool ok = false;
        QString why; // what failed, in the user's words
        qsizetype lost = 0;
        const QByteArray bytes = updater_.HttpGetBytes(url);
        // Checked before anything is stored, so an answer cut short by a stop does not replace the
        // chapter.
        if (state_.bIsStop)
            break;
        const bool answered = !bytes.isEmpty() && !state_.bIsGetFail;
        // A picture is a picture chapter, by its bytes, as on every path.
        const QString picture = answered ? core::CharsetDecision::pictureExtension(bytes, url) : QString();
        if (!answered) {
            why = state_.failText.isEmpty() ? update::FetchFailure::emptyText() : state_.failText;
        } else if (!picture.isEmpty()) {
            // The store gets copies, so id and url still hold the values used for the bookkeeping
            // below.
            qint64 rowId = id;
            QString address = url;
            ok = store_.storePicture(bytes, picture, address, title, rowId, QString(), length);
            why = store_.error();
        } else {
            status(QStringLiteral("正在更新《") + name + QStringLiteral("》的章节") + quoted(title) +
                   QStringLiteral("内容..."));
            // Garbled text, or bytes that are no text, never replace a chapter.
            bool readable = true;
            state_.ListHtml = updater_.DecodeHtml(bytes, &readable, &why);
            // For unreadable text ok stays false and the reason comes from the decoding, so the
            // chapter goes through the failure branch with its old text.
            if (readable) {
                qint64 rowId = id;
                ok = store_.StoreChapterContent(state_.ListHtml, state_.CurNovel.ContentStart,
                                                state_.CurNovel.ContentEnd, url, title, rowId, QString(), length);
                why = store_.error();
                if (ok) {
                    // Lost pictures do not make the chapter fail: its text is stored, and their
                    // number goes into its cell on the progress page.
                    const QList<update::LostPicture> pictures = store_.lostPictures();
                    update::FailureReport::picturesLost(state_, pictures);
                    lost = pictures.size();
                }
            }
        }
        // A stop during storing ends the run before this chapter is marked as either done or
        // failed.
        if (state_.bIsStop)
            break;
        if (!ok) {
            // The chapter keeps its stored text; its reason is kept for the failure list, and the rest are asked.
            state_.bIsGetFail = true;
            if (why.isEmpty())
                why = ChapterPage::emptyText();
            update::FailureReport::chapterFailed(ctx_, state_, view_, e.ViewIndex, url, title, why, false);
            status(QStringLiteral("更新小说《") + name + QStringLiteral("》的章节") + quoted(title) +
                   QStringLiteral("失败：") + why);
            continue;
        }
        // The chapter came this time, so its remembered failure is removed, under the cleaned
        // address and the novel ID of its own row.
        update::ChapterFailures::forget(ctx_.DBConnection, rowNovel, {url});
        stored_.insert(id);
        update::ProgressPage::mark(state_, view_, e.ViewIndex,
                                   update::ProgressPage::doneCell(update::ProgressPage::queueDoneText(), lost));
        status(QStringLiteral("《") + name + QStringLiteral("》的章节") + quoted(title) + QStringLiteral("更新完成"));
        // The user may have moved to another novel meanwhile; then the list is left alone.
        if (view_.selectedNodeKey() == kNovelKey + rowNovel) {
            // Its new length and download time; a row that waited for its text becomes an unread chapter.
            const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
            for (int r = 0; r < list_.rowCount(); ++r)
                if (list_.rowChapterId(r) == id)
                    list_.setRowStored(r, length, now);
        }
    }
    update::ProgressPage::text(state_);
    // A failed chapter must not leave its flag behind; the ending goes by the failure count and
    // the lost pictures instead.
    state_.bIsGetFail = false;
    finishRun(firstRow, state_.CurNovel.NovelID);
}

// Hands the whole queue to the parallel downloader and, when it returns, closes the run in the
// same way as oneByOne().
void ChapterReDownloader::parallel(const QList<qint64>& ids, int firstRow)
{
    if (!queueChapters(ids, true))
        return;
    status(QStringLiteral("正在更新，请稍候..."));
    QString novelId = state_.CurNovel.NovelID;
    queue_.reDownload = true; // the user's own re-download: no update counts, nothing is news
    queue_.DownloadQueuedContents(novelId);
    // The queue object outlives this run, so the mark is taken back before anything else uses it.
    queue_.reDownload = false;
    // Fetched before finishRun(), which chooses its closing words by whether this set is empty;
    // the caller and the picture clean-up read it afterwards.
    stored_ = queue_.storedIds();
    state_.bIsGetFail = false;
    finishRun(firstRow, novelId);
}

} // namespace download
