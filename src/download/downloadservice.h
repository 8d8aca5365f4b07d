// The chapter download as the update engine and the window reach it: storing one chapter, the parallel queue, the
// re-downloads, the download list and the log pages, behind the engine's chapter-store seam.
#pragma once

#include "download/chaptercontentstore.h"
#include "download/chapterredownloader.h"
#include "download/downloadlogpages.h"
#include "download/downloadqueue.h"
#include "update/services.h"

#include <functional>

class QNetworkAccessManager;

namespace update {
class ChapterListPane;
class NovelUpdater;
} // namespace update

namespace download {

class DownloadService : public update::ChapterStore
{
public:
    DownloadService(core::ProgramContext& ctx, update::UpdateState& state, update::NovelUpdater& updater,
                    QNetworkAccessManager& nam, update::MainWindowView& view, update::ChapterListPane& list);

    ChapterContentStore& contentStore() { return store_; }
    DownloadQueue& queue() { return queue_; }
    ChapterReDownloader& reDownloader() { return reDownloader_; }
    DownloadLogPages& logPages() { return logs_; }

    void StoreChapterContent(QString& pageText, QString& contentStart, QString& contentEnd, const QString& url,
                             const QString& title, qint64& id, const QString& volume, qint64& length) override;
    bool StorePictureChapter(const QByteArray& bytes, const QString& extension, const QString& url,
                             const QString& title, qint64& id, const QString& volume, qint64& length) override;
    QString lastStoreError() const override;
    bool lastMarkersMissed() const override;
    QList<update::LostPicture> lastLostPictures() const override;
    void announceNewChapter(qint64 id, const QString& title) override;
    void DownloadQueuedContents(QString& novelId) override;
    qint64 MaxContentId() override;
    void WriteListPage(core::NovelRecord& rec) override;
    void WriteListPageAfterNewChapters(core::NovelRecord& rec) override;
    void ReDownloadSelectedChapters() override;
    void DownloadChosenChapters() override;
    // The current download list ("当前没有下载" when there has been none).
    void ShowDownloadList() override;

private:
    core::ProgramContext& ctx_;
    update::UpdateState& state_;
    update::MainWindowView& view_;
    ChapterContentStore store_;
    DownloadQueue queue_;
    ChapterReDownloader reDownloader_;
    DownloadLogPages logs_;
};

} // namespace download
