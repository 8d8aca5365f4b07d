// The chapter store as the update engine reaches it (update::ChapterStore): storing a chapter, the chapter ids, the
// contents page and the progress page shown again. The download runs of the parallel queue and of the re-download
// of chosen chapters complete it in the class that derives from this one.
#pragma once

#include "download/chaptercontentstore.h"
#include "update/services.h"

namespace core {
class ProgramContext;
}

namespace download {

class ChapterStoreService : public update::ChapterStore
{
public:
    // `http` is the engine's fetcher (one stop request ends every wait); `view` the main window.
    ChapterStoreService(core::ProgramContext& ctx, update::UpdateState& state, update::HttpFetcher& http,
                        QNetworkAccessManager& nam, update::MainWindowView& view);

    void StoreChapterContent(QString& pageText, QString& contentStart, QString& contentEnd, const QString& url,
                             const QString& title, qint64& id, const QString& volume, qint64& length) override;
    qint64 MaxContentId() override;
    void WriteListPage(core::NovelRecord& rec) override;
    void ShowDownloadList() override;

    ChapterContentStore& contentStore() { return store_; }

protected:
    core::ProgramContext& ctx_;
    update::UpdateState& state_;
    update::MainWindowView& view_;
    ChapterContentStore store_;
};

} // namespace download
