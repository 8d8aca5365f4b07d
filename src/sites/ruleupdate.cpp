#include "sites/ruleupdate.h"

#include "core/webroutines.h"
#include "sites/siteaddresses.h"
#include "sites/sitesignlist.h"
#include "core/platform/httpfetcher.h"
#include "core/platform/sitehosts.h"

namespace sites {

RuleUpdate::Outcome RuleUpdate::Fetch(QList<core::SiteSignRecord>& rules)
{
    state.bIsGetFail = false;
    state.bIsStop = false;
    const update::SiteHosts hosts;
    update::HttpFetcher fetcher(ctx_, state, nam_, hosts);
    const QByteArray bytes = fetcher.HttpGetBytes(SiteAddresses::ruleUpdateAddress(ctx_), MaxBytes);
    if (state.bIsStop)
        return Outcome::Stopped;
    if (!state.failReason.isEmpty()) {
        state.bIsGetFail = false;
        return Outcome::TooLarge;
    }
    if (bytes.isEmpty() || state.bIsGetFail) {
        state.bIsGetFail = false;
        return Outcome::Failed;
    }
    if (bytes.size() > MaxBytes)
        return Outcome::Malformed;
    QString charset = QStringLiteral("gb2312");
    const QString text = core::BytesToText(bytes, charset);
    return SiteSignList::ReadRuleText(text, rules) ? Outcome::Read : Outcome::Malformed;
}

} // namespace sites
