/*
 * Takes a decoded chapter page, a prepared chapter or a picture to a database row and a page file.
 * StoreChapterContent completes the page by fetches, lets ChapterPage prepare it and passes the
 * result to storePrepared, which callers holding a prepared chapter can enter directly;
 * storePicture joins them at writeRowAndFile. There the file is written while the transaction is
 * open, so a failed write takes the row back with it. The run's state is held by reference:
 * current novel, stop flag and link lists are read as they stand at each call, and some results
 * are written back into it.
 */
#include "download/chaptercontentstore.h"

#include "core/html/chaptermarkup.h"
#include "core/html/activecontent.h"
#include "core/text/charactercount.h"
#include "core/library/contentsbehind.h"
#include "core/storage/dbaccess.h"
#include "core/storage/fileroutines.h"
#include "core/html/htmlcleanup.h"
#include "core/library/novelqueries.h"
#include "core/net/httpfetcher.h"
#include "core/programcontext.h"
#include "core/text/stringroutines.h"
#include "core/text/webroutines.h"
#include "update/linkharvester.h"
#include "update/pagedecoder.h"
#include "update/updatestate.h"

#include <QDateTime>
#include <QDir>

namespace download {

// The context, state and fetcher are kept as references and must outlive the store. novelPages_
// receives pages_, so pages_ has to stay declared before it in the class.
ChapterContentStore::ChapterContentStore(core::ProgramContext& ctx, update::UpdateState& state,
                                         update::HttpFetcher& http, QNetworkAccessManager& nam)
    : ctx_(ctx), state_(state), http_(http), pages_(ctx), novelPages_(ctx, pages_), pictures_(ctx, state, http, nam)
{}

void ChapterContentStore::setStatusText(std::function<void(const QString&)> show)
{
    // The copy must come before the move below, which leaves the parameter without a dependable
    // value.
    statusText_ = show;
    pictures_.statusText = std::move(show);
}

bool ChapterContentStore::stopRequested()
{
    // Read afresh on each call, so a stop set while a fetch or the pictures were waited for is
    // seen at the next check.
    return state_.bIsStop;
}

ChapterRules ChapterContentStore::rulesFor(const QString& contentStart, const QString& contentEnd) const
{
    // The rules are a copy, with the given markers in place of the novel's own; later changes to
    // the state do not reach a chapter already in work.
    ChapterRules rules = ChapterRules::of(ctx_, state_.CurNovel, state_.bIsFollowLinks, hosts);
    rules.ContentStart = contentStart;
    rules.ContentEnd = contentEnd;
    return rules;
}

void ChapterContentStore::applyFound(const PreparedChapter& chapter, const ChapterWork& work, const ChapterRules& rules)
{
    // The flag is only set here, not cleared, so a good chapter after a failed one does not hide
    // the failure.
    if (work.sourceFailed)
        state_.bIsGetFail = true;
    // Without collecting, SubLinks and bIsHaveSubLinks keep the values they had.
    if (!rules.collectSubLinks)
        return;
    state_.bIsHaveSubLinks =
        update::LinkHarvester::GetLinks2(ctx_, state_.CurNovel.NovelID, state_.CurNovel.NeedDelUrl, chapter.subLinkList,
                                         work.url, state_.SubLinks, state_.bIsStop, [this] { ctx_.yieldEvents(); });
}

// Works in two passes over the same text, pictures first and backgrounds second. pictureId comes
// back as the id used in the file names, or 0 when the text names neither kind.
void ChapterContentStore::pictureStep(QString& text, qint64 id, const QString& siteRoot, const QString& pageFolder,
                                      qint64& pictureId)
{
    // Pictures that stay on the web got their addresses in the pure step; these are fetched into the novel folder.
    pictureId = 0;
    const core::PictureSources sources = core::PagePictureSources(text);
    if (!sources.pictures.isEmpty()) {
        // A new chapter has no id yet, so its files take the id expected next. If 120 was expected
        // and the row gets 121, writeRowAndFile renames them.
        pictureId = id != 0 ? id : pages_.NextContentId();
        pictures_.DownloadChapterPictures(text, sources.pictures, pictureId, siteRoot, pageFolder, false);
    }
    if (ctx_.settings.bIsCenterPic == QStringLiteral("1"))
        text = core::CenterPictures(text);
    // The text may be half done at this point; storePrepared asks for a stop again and then stores
    // nothing.
    if (stopRequested())
        return;
    // The backgrounds as they stand after the pictures' addresses were rewritten.
    const QString background = core::PagePictureSources(text).backgrounds;
    if (!background.isEmpty()) {
        // The id of the first pass is used again, so one rename later covers pictures and
        // backgrounds alike.
        if (pictureId == 0)
            pictureId = id != 0 ? id : pages_.NextContentId();
        pictures_.DownloadChapterPictures(text, background, pictureId, siteRoot, pageFolder, true);
    }
}

bool ChapterContentStore::StoreChapterContent(QString& html, QString& contentStart, QString& contentEnd, QString& url,
                                              QString& title, qint64& id, const QString& volume, qint64& length)
{
    error_.clear();
    markersMissed_ = false;
    pages_.CurNovelID = state_.CurNovel.NovelID;
    if (stopRequested())
        return false;
    const ChapterRules rules = rulesFor(contentStart, contentEnd);
    ChapterWork work;
    work.url = url;
    work.title = title;
    work.charset = state_.CurCharset;
    work.page = ChapterCleaner(rules.charsetSetting).NormalizeText(html);
    // The page's text may live in a script file or behind a refresh; each fetch's own answer decides.
    for (TextSource source = ChapterPage::nextSource(work, rules); !source.isEmpty();
         source = ChapterPage::nextSource(work, rules)) {
        const update::FetchResult answer = http_.fetch(source.address);
        // Asked before the answer is used: takeSource would read a stopped fetch as a failed one,
        // clear the page and mark the source as failed.
        if (answer.stopped || stopRequested())
            return false;
        // Has to run before the next nextSource, because the later stages search the page that
        // this call puts in place.
        ChapterPage::takeSource(work, source, answer, rules);
    }
    // The caller gets the completed page even when the chapter is not stored afterwards.
    html = work.page;
    PreparedChapter chapter = ChapterPage::prepare(work, rules);
    // Done before storing, so further links and a failed fetch are recorded although the text may
    // turn out empty.
    applyFound(chapter, work, rules);
    title = chapter.title;
    return storePrepared(chapter, url, id, volume, length);
}

bool ChapterContentStore::storePrepared(PreparedChapter& chapter, QString& url, qint64& id, const QString& volume,
                                        qint64& length)
{
    error_.clear();
    markersMissed_ = chapter.markersMissed;
    lostPictures_.clear();
    pages_.CurNovelID = state_.CurNovel.NovelID;
    // A stop returns with error_ empty, which sets it apart from a failure; length keeps the
    // caller's value.
    if (stopRequested())
        return false;
    if (!chapter.ok()) {
        error_ = chapter.failure;
        length = 0;
        return false; // an empty text never replaces a stored chapter nor makes a row
    }
    qint64 pictureId = 0;
    if (ctx_.settings.bIsNovelPicDown == QStringLiteral("1")) {
        // Emptied first, so that the list taken below holds the losses of this chapter alone.
        pictures_.clearLost();
        pictureStep(chapter.text, id, chapter.siteRoot, chapter.pageFolder, pictureId);
        lostPictures_ = pictures_.lost();
        for (update::LostPicture& p : lostPictures_)
            p.chapter = chapter.title;
    }
    // The last check for a stop: writeRowAndFile does not ask again once it has begun.
    if (stopRequested())
        return false;
    return writeRowAndFile(chapter.text, url, chapter.title, id, volume, pictureId, length);
}

bool ChapterContentStore::storePicture(const QByteArray& bytes, const QString& extension, QString& url,
                                       const QString& title, qint64& id, const QString& volume, qint64& length)
{
    error_.clear();
    markersMissed_ = false;
    lostPictures_.clear();
    length = 0;
    const QString novelId = state_.CurNovel.NovelID;
    pages_.CurNovelID = novelId;
    if (stopRequested())
        return false;
    const QString folder = pages_.novelFolder(novelId);
    // Named with the id the row is expected to get: a new row that gets another has it renamed.
    const qint64 pictureId = id != 0 ? id : pages_.NextContentId();
    // Novel 12, id 345 and extension ".jpg" give "12_345_0.jpg".
    const QString name = novelId + QLatin1Char('_') + QString::number(pictureId) + QStringLiteral("_0") + extension;
    const QString path = folder + QLatin1Char('/') + name;
    QString why;
    // The conditions run in order: no folder, no write. The picture is on disk before a row is
    // touched, so a failure here leaves the database as it was.
    if (folder.isEmpty() || !core::EnsureFolder(folder, &why) || !core::WriteFileAtomically(bytes, path, &why)) {
        error_ = QStringLiteral("图片章节没有保存：") + ChapterPageWriter::writeFailure(path, why);
        return false;
    }
    const bool isNew = id == 0;
    // The final false keeps ReformatChapterText away from the picture markup, whatever bIsAutoType
    // says.
    if (writeRowAndFile(QStringLiteral("<center><img src=") + name + QStringLiteral(" border=0></center>"), url, title,
                        id, volume, pictureId, length, false))
        return true;
    // Only a new chapter's picture is deleted; on a re-download the stored page may show a file of
    // this very name.
    if (isNew)
        core::DeleteFileIfExists(path); // a picture of no chapter
    return false;
}

// One transaction covers both cases in the order begin, row, file, commit. After the begin, each
// failure leaves through the lambda fail, which rolls back; a new return added in between must do
// so too.
bool ChapterContentStore::writeRowAndFile(const QString& text, QString& url, const QString& title, qint64& id,
                                          const QString& volume, qint64 pictureId, qint64& length, bool typeset)
{
    const QString novelId = state_.CurNovel.NovelID;
    if (text.isEmpty()) {
        error_ = QStringLiteral("章节内容为空");
        length = 0;
        return false; // an empty text never replaces a stored chapter nor makes a row
    }
    // Counted on the text before typesetting, so switching bIsAutoType does not change the stored
    // length.
    const qint64 textLength = core::ShownLength(text);
    QString page = typeset && ctx_.settings.bIsAutoType == QStringLiteral("1") ? core::ReformatChapterText(text) : text;
    const QDateTime now = QDateTime::currentDateTime();
    const QString date = now.toString(QStringLiteral("yyyy-MM-dd"));
    const QString time = now.toString(QStringLiteral("HH:mm:ss"));
    core::Database& db = ctx_.DBConnection;

    auto fail = [&](const QString& why) {
        db.rollback();
        error_ = why;
        length = 0;
        return false;
    };
    QString pageTitle = title;
    // page and pageTitle are captured by reference, so the file gets them as they stand at the
    // call: with the row's present title, or with the picture names already changed.
    auto writeFile = [&](qint64 chapterId) {
        QString nid = novelId;
        QString charset;
        return pages_.WriteNovelFile(chapterId, page, pageTitle, nid, charset);
    };

    // No transaction is open when this fails, so it returns without fail and its rollback.
    if (!db.beginTransaction()) {
        error_ = db.error();
        length = 0;
        return false;
    }

    if (id != 0) {
        // Re-download: only the download date, time and length change, and only together with the file. The page's
        // bookmarks go back where the new text still holds their passages.
        const QString path = pages_.chapterFilePath(novelId, id);
        // Must be read before writeFile replaces the page, since the anchors exist in the old
        // file.
        const QList<core::BookmarkAnchors::Place> anchors = anchorsOf(path);
        // The page gets the title the row holds now: a rename made while the chapter was fetched stays.
        if (const QString now = core::ChapterTitleById(ctx_, id); !now.isEmpty())
            pageTitle = now;
        // coalesce keeps the read mark of the row and turns only a null into '0'.
        if (!core::ExecuteSQL(
                db,
                QStringLiteral("update book_novelcontent set "
                               "DownDate=?,DownTime=?,WordNums=?,bIsRead=coalesce(bIsRead,'0') where id=?"),
                {date, time, textLength, id}))
            return fail(QStringLiteral("章节记录更新失败"));
        if (!writeFile(id))
            return fail(pages_.error());
        if (!db.commit())
            return fail(db.error());
        // Runs after the commit, so trouble with the bookmarks cannot undo the new text.
        restoreAnchors(path, anchors);
        length = textLength;
        return true;
    }

    // New chapter: its place among the chapters.
    qint64 previousOrder = -1;
    // Places the row right behind the chapter that precedes it in the link list. If that one has
    // order 7, rows 8 and 9 become 9 and 10 and the new row gets 8. Without a stored predecessor,
    // previousOrder stays -1 and the row keeps the order from NextChapterDisplayOrder.
    if (ctx_.settings.bIsAutoDisplayorder == QStringLiteral("1")) {
        state_.PrevLinkUrl.clear();
        state_.PrevDisplayorder = -1;
        // Looked up with the whole address, before the cut below could make a long one differ from
        // its entry. Both -1 (not listed) and 0 (first) mean that there is no predecessor.
        const qsizetype at = state_.AllLinkUrls.indexOf(url);
        if (at > 0) {
            state_.PrevLinkUrl = state_.AllLinkUrls[at - 1];
            const qint64 order = core::ChapterOrderByComeFrom(ctx_, state_.PrevLinkUrl, novelId);
            if (order > 0) {
                previousOrder = order;
                state_.PrevDisplayorder = order;
                if (!core::ExecuteSQL(db,
                                      QStringLiteral("update book_novelcontent set Displayorder=Displayorder+1 "
                                                     "where NovelID=? and Displayorder>?"),
                                      {novelId, order}))
                    return fail(QStringLiteral("章节顺序更新失败"));
            }
        }
    }
    // This is the caller's variable, so the caller sees the address as it is stored.
    url.truncate(core::WholeCut(url, 250));
    // A new row leaves the contents page behind until the run writes it: kept with the row, for the next start.
    if (!core::ContentsBehind::mark(db, novelId))
        return fail(QStringLiteral("章节记录添加失败"));
    // A provisional place: the update after the insert replaces it when a predecessor was found.
    const qint64 order = core::NextChapterDisplayOrder(ctx_, novelId);
    const core::SqlStatus inserted = core::ExecuteSQL(
        db,
        QStringLiteral("insert into book_novelcontent(Title,NovelID,ComeFrom,DownDate,DownTime,bIsRead,Displayorder,"
                       "Volume,WordNums) values(?,?,?,?,?,'0',?,?,?)"),
        {title.left(core::WholeCut(title, 250)), novelId, url, date, time, order,
         volume.isEmpty() ? QVariant() : QVariant(volume), textLength});
    // The file name and the renaming need the new id, so an insert that reports none counts as
    // failed.
    if (!inserted || inserted.insertId <= 0)
        return fail(QStringLiteral("章节记录添加失败"));
    const qint64 newId = inserted.insertId;
    if (previousOrder >= 1 &&
        !core::ExecuteSQL(db, QStringLiteral("update book_novelcontent set Displayorder=? where ID=?"),
                          {previousOrder + 1, newId}))
        return fail(QStringLiteral("章节顺序更新失败"));

    // Pictures were named with the id the row was expected to get; follow the id it really got.
    if (pictureId != 0 && pictureId != newId)
        ChapterPictures::renamePictureId(pages_.novelFolder(novelId), novelId, pictureId, newId, page);

    // When writeError() holds a reason, the message is built with the chapter's title; otherwise
    // the page writer's own error is passed on.
    if (!writeFile(newId))
        return fail(pages_.writeError().isEmpty() ? pages_.error()
                                                  : ChapterPageWriter::newChapterFailure(title, pages_.writeError()));
    if (!db.commit()) {
        // The rollback removes the row, and the file just written would then belong to no chapter.
        core::DeleteFileIfExists(pages_.chapterFilePath(novelId, newId));
        return fail(db.error());
    }
    // Set only after the commit: on failure the caller's id is still 0, and another try stores the
    // chapter as new.
    id = newId;
    length = textLength;

    announce(novelId, state_.CurNovel.NovelName, newId, title);
    return true;
}

QList<core::BookmarkAnchors::Place> ChapterContentStore::anchorsOf(const QString& path)
{
    // A missing page gives no places, which turns the later restoreAnchors into a call without
    // effect.
    if (path.isEmpty() || !core::FileExists(path))
        return {};
    return core::BookmarkAnchors::placesIn(core::ReadPageFile(path));
}

void ChapterContentStore::restoreAnchors(const QString& path, const QList<core::BookmarkAnchors::Place>& places)
{
    if (places.isEmpty())
        return;
    // The form found while reading is handed to writePage, so the page goes back in the form it
    // had.
    core::PageForm form = core::PageForm::Gbk;
    const QString page = core::ReadPageFile(path, &form);
    QStringList lost;
    // lost receives the numbers that found no place. If nothing was put in, placed equals page and
    // the file is not written a second time.
    const QString placed = core::BookmarkAnchors::placeInto(page, places, &lost);
    // An anchor that cannot be written back is lost as well: the page keeps its new text either way.
    if (placed != page && !pages_.writePage(path, placed, form)) {
        // After a failed write the anchors that did find a place are not on disk either, so the
        // list is rebuilt from all of them.
        lost.clear();
        for (const core::BookmarkAnchors::Place& p : places)
            lost << p.number;
    }
    // The list grows from chapter to chapter until takeLostAnchors() empties it.
    for (const QString& number : std::as_const(lost))
        lostAnchors_.append({path, number});
}

void ChapterContentStore::announce(const QString& novelId, const QString& novelName, qint64 id, const QString& title)
{
    ctx_.MessageTitle =
        QStringLiteral("《") + novelName + QStringLiteral("》出新章节\"") + title + QStringLiteral("\"了，点此看看。");
    // Holds the path of the chapter's file, not words to show. Title and path are set even when
    // the popup stays closed.
    ctx_.MessageText = pages_.chapterFilePath(novelId, id);
    // The callback is tested too, because calling an empty std::function throws.
    if (ctx_.settings.bIsNewMessageView == QStringLiteral("1") && !ctx_.bIsMessageVisible && showNewChapterMessage)
        showNewChapterMessage();
}

} // namespace download
