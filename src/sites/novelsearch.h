// The multi-site novel search: every selected site asked at once, each answer cut into result slots by the site's
// markers as it arrives, then (unless restricted) a web search engine's hits after a junk filter. The fetches answer
// by signals on the window thread, so the dialog stays live: Stop and the close box end the fetches in progress.
#pragma once

#include "core/net/fetchresult.h"
#include "core/net/fetchstate.h"
#include "sites/searchslots.h"

#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>

class QNetworkAccessManager;
namespace update {
class PageRequest;
}

namespace core {
class ProgramContext;
}

namespace sites {

class NovelSearch
{
public:
    NovelSearch(core::ProgramContext& ctx, QNetworkAccessManager& nam);
    ~NovelSearch();

    // Checks the name and starts the search; when it ends with results the chooser is shown. kind: 0 title,
    // 1 author.
    void StartNovelSearch(int kind, const QString& nameBox, const QString& authorBox);
    // Starts the search proper: the sites, then the engine. False when nothing is asked (no site, no engine).
    bool SearchNovel(int kind, const QString& nameBox, const QString& authorBox);
    // Asks every selected site; each answer is parsed as it arrives.
    void SearchNovelSites(int kind);
    // Reads the engine's answer; false ends the search without results.
    bool SearchNovelByEngine(const QString& address, const update::FetchResult& answer);
    // True from StartNovelSearch until the chooser has been shown or the search has ended without it.
    bool isRunning() const { return running_; }
    // The title of an engine hit, or empty for a junk hit.
    static QString getValidBookTitle(const QString& title, const QString& typed);
    // The search address of a site for a name: "[[Name]]" replaced by the name, UTF-8-escaped when nameCode is
    // exactly "utf-8", else with its non-ASCII characters escaped in GBK.
    static QString siteSearchAddress(const QString& pattern, const QString& name, const QString& nameCode);
    // Asks the running search to end at its next turn; byUser: Stop shows what was found so far.
    void requestStop(bool byUser);

    bool bIsSearching = false;
    bool bIsUserStop = false;
    update::FetchState state; // bIsStop, bIsGetFail, CurCharset
    SearchSlots results;
    SearchTerms terms;

    // Seams to the dialog that hosts the search.
    std::function<void(const QString&)> showStatus;
    std::function<void(bool busy)> setBusy; // busy: Stop caption, search commands and name box off
    std::function<void()> focusName;
    std::function<void()> showSiteList; // the search-site list, modal
    std::function<void()> showChooser;  // the result chooser, modal

private:
    // True when a chosen site has a search address of its own for the kind (not a placeholder).
    bool hasRealSite(int kind) const;
    void status(const QString& text);
    void restore();
    void publish();
    void askForMoreSites();
    void onSiteAnswer(int request, const update::FetchResult& answer);
    void afterSites();
    void concludeSearch();
    void finish(bool found);
    void stopAll();
    // The sites whose answer did not come or was no page, each with why ("name：reason"), one to a line.
    QString failedSitesText() const;

    core::ProgramContext& ctx_;
    QNetworkAccessManager& nam_;
    QString nameBox_;
    QString authorBox_;
    int kind_ = 0;
    bool engineStep_ = false;
    bool running_ = false;
    QString engineAddress_;
    struct SiteRequest;
    QList<std::shared_ptr<SiteRequest>> requests_;
    // "name：reason" of every site that failed in this search, in the order of the site table (the engine last).
    QMap<int, QString> failedSites_;
    std::unique_ptr<update::PageRequest> engine_;
};

} // namespace sites
