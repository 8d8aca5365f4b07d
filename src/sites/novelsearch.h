// The multi-site novel search: every selected site asked at once, each answer cut into result slots by the site's
// markers, then (unless restricted) a web search engine's hits after a junk filter. Runs on the window thread and
// lets the event loop run while it waits, so Stop and the close box are handled.
#pragma once

#include "sites/searchslots.h"
#include "core/platform/fetchstate.h"

#include <QString>

#include <functional>

class QNetworkAccessManager;

namespace core {
class ProgramContext;
}

namespace sites {

class NovelSearch
{
public:
    NovelSearch(core::ProgramContext& ctx, QNetworkAccessManager& nam);

    // Checks the name, searches and, with results, shows the chooser. kind: 0 title, 1 author.
    void StartNovelSearch(int kind, const QString& nameBox, const QString& authorBox);
    // The driver; true when there are results to show.
    bool SearchNovel(int kind, const QString& nameBox, const QString& authorBox);
    void SearchNovelSites(int kind);
    // The web search step; false ends the search without results.
    bool SearchNovelByEngine(const QString& address);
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

    core::ProgramContext& ctx_;
    QNetworkAccessManager& nam_;
    QString nameBox_;
};

} // namespace sites
