/*
 * Forwards chapter storing, queued downloads, list pages and re-downloads to the helper objects it
 * owns. The queue and the re-downloader are handed the same chapter store, so the queries for the
 * last error, missed markers and lost pictures read state shared by all three.
 */
#include "download/downloadservice.h"

#include "core/programcontext.h"
#include "update/novelupdater.h"
#include "update/progresspage.h"
#include "update/updatestate.h"

namespace download {

// Members are built in the order the class declares them, not the order written here. The queue
// keeps a reference to store_, so store_ must be declared before it and outlive it.
DownloadService::DownloadService(core::ProgramContext& ctx, update::UpdateState& state, update::NovelUpdater& updater,
                                 QNetworkAccessManager& nam, update::MainWindowView& view,
                                 update::ChapterListPane& list)
    : ctx_(ctx), state_(state), view_(view), store_(ctx, state, updater.fetcher(), nam),
      queue_(ctx, state, store_, updater.fetcher(), nam, view, list),
      reDownloader_(ctx, state, updater, view, list, store_, queue_), logs_(ctx, view)
{
    // The callback captures this, so the service must not be moved or destroyed while the store
    // can still call it.
    store_.setStatusText([this](const QString& text) { view_.setStatusText(1, text); });
}

void DownloadService::StoreChapterContent(QString& pageText, QString& contentStart, QString& contentEnd,
                                          const QString& url, const QString& title, qint64& id, const QString& volume,
                                          qint64& length)
{
    // Working copies: changes the store makes to address or name stay here, while pageText, the
    // two markers, id and length are the caller's own variables.
    QString address = url;
    QString name = title;
    length = 0;
    // Nothing is returned, so a failure reaches the caller as length 0, even if the store had
    // already set one.
    if (!store_.StoreChapterContent(pageText, contentStart, contentEnd, address, name, id, volume, length))
        length = 0;
}

bool DownloadService::StorePictureChapter(const QByteArray& bytes, const QString& extension, const QString& url,
                                          const QString& title, qint64& id, const QString& volume, qint64& length)
{
    // Here length stays as the store leaves it; the returned bool tells success.
    QString address = url;
    return store_.storePicture(bytes, extension, address, title, id, volume, length);
}

QString DownloadService::lastStoreError() const
{
    return store_.error();
}

bool DownloadService::lastMarkersMissed() const
{
    return store_.markersMissed();
}

QList<update::LostPicture> DownloadService::lastLostPictures() const
{
    return store_.lostPictures();
}

void DownloadService::announceNewChapter(qint64 id, const QString& title)
{
    // The novel is read from the state at this moment, so CurNovel must still be the chapter's
    // novel.
    store_.announce(state_.CurNovel.NovelID, state_.CurNovel.NovelName, id, title);
}

void DownloadService::DownloadQueuedContents(QString& novelId)
{
    queue_.DownloadQueuedContents(novelId);
}

qint64 DownloadService::MaxContentId()
{
    return store_.MaxContentId();
}

void DownloadService::WriteListPage(core::NovelRecord& rec)
{
    store_.novelPages().WriteListPageAside(rec);
}

void DownloadService::WriteListPageAfterNewChapters(core::NovelRecord& rec)
{
    store_.novelPages().WriteListPageAside(rec, download::NovelPageWriter::NewChaptersAppended);
}

void DownloadService::ReDownloadSelectedChapters()
{
    reDownloader_.extContentReNew_Click();
}

void DownloadService::DownloadChosenChapters()
{
    reDownloader_.chosenReNew();
}

void DownloadService::ShowDownloadList()
{
    // With no list text the view keeps its present page.
    if (state_.DownListHtml.isEmpty()) {
        ctx_.message(QStringLiteral("当前没有下载"), core::MessageIcon::Information);
        return;
    }
    view_.ShowHtml(update::ProgressPage::textToShow(state_));
}

} // namespace download
