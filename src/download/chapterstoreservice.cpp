/*
 * Passes the update engine's chapter-store calls on to the one ChapterContentStore it owns, which
 * is built over the same context, state, fetcher and network manager. Status texts flow back from
 * that store to the main window, and the progress page is answered here from the shared state.
 */
#include "download/chapterstoreservice.h"

#include "core/programcontext.h"
#include "update/updatestate.h"

namespace download {

ChapterStoreService::ChapterStoreService(core::ProgramContext& ctx, update::UpdateState& state,
                                         update::HttpFetcher& http, QNetworkAccessManager& nam,
                                         update::MainWindowView& view)
    : ctx_(ctx), state_(state), view_(view), store_(ctx, state, http, nam)
{
    // The callback reaches the view through this object; store_ is a member, so it never outlives
    // the reference the callback uses.
    store_.setStatusText([this](const QString& text) { view_.setStatusText(1, text); });
}

void ChapterStoreService::StoreChapterContent(QString& pageText, QString& contentStart, QString& contentEnd,
                                              const QString& url, const QString& title, qint64& id,
                                              const QString& volume, qint64& length)
{
    // Local copies, since the engine's address and title are const: a change made to them while
    // storing ends here, whereas id, length and the page text go through by reference.
    QString address = url;
    QString chapterTitle = title;
    store_.StoreChapterContent(pageText, contentStart, contentEnd, address, chapterTitle, id, volume, length);
}

qint64 ChapterStoreService::MaxContentId()
{
    return store_.MaxContentId();
}

void ChapterStoreService::WriteListPage(core::NovelRecord& rec)
{
    store_.WriteListPage(rec);
}

void ChapterStoreService::ShowDownloadList()
{
    // An empty page text means there is no progress page to show; without a message sink the call
    // then ends silently.
    if (state_.DownListHtml.isEmpty()) {
        if (ctx_.messageSink)
            ctx_.messageSink->message(QStringLiteral("当前没有下载"), core::MessageIcon::Information);
        return;
    }
    view_.ShowHtml(state_.DownListHtml);
}

} // namespace download
