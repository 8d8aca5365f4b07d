// Learns how to search a novel site from its own pages: the search form of its home page gives the search address,
// a test search gives the markers of the result list, and one result's page gives the way from a result address to
// the contents page. At most three fetches, each ended by the stop flag or the time-out.
#pragma once

#include "core/siterecord.h"
#include "core/platform/fetchstate.h"

#include <QString>

#include <functional>

class QNetworkAccessManager;

namespace core {
class ProgramContext;
}

namespace sites {

class SearchRuleLearner
{
public:
    SearchRuleLearner(core::ProgramContext& ctx, QNetworkAccessManager& nam) : ctx_(ctx), nam_(nam) {}

    // Learns into `record`, starting from `start` (the template site for a new site, the edited site otherwise)
    // with the given name and home address. False, with the warning shown unless stopped, when the site cannot be
    // searched this way.
    bool LearnSearchRule(const core::SiteRecord& start, const QString& name, const QString& url);
    // The address before its variable part: cut at the first digit or "?" after the host.
    static QString GetHtmlUrlLeftStr(const QString& address);

    void requestStop() { state.bIsStop = true; }
    update::FetchState state;
    core::SiteRecord record;
    // Shows the learnt search address as soon as it is known.
    std::function<void(const QString&)> showSearchStr;

private:
    QByteArray fetch(const QString& url);
    bool refuse(const QString& warning);
    bool analyseTable(QString page);
    bool fallback(const QString& page);

    core::ProgramContext& ctx_;
    QNetworkAccessManager& nam_;
};

} // namespace sites
