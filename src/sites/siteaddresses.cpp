/*
 * Gives the outside addresses from settings, with built-in fallbacks, and recognises reserved
 * hosts. Both server getters share one helper that cuts final slashes, so a path starting with "/"
 * can be appended directly, as the rule file's address does. Nothing is cached here: each call
 * asks for the setting again.
 */
#include "sites/siteaddresses.h"

#include "core/programcontext.h"
#include "core/library/settingsstore.h"

#include <QRandomGenerator>
#include <QUrl>

namespace sites {

namespace {

QString withoutFinalSlash(QString address)
{
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address;
}

QString setting(const core::ProgramContext& ctx, const char* key, const char* fallback)
{
    // A value of spaces only trims to empty and so gives the fallback.
    const QString value = core::GetIniString(ctx, QStringLiteral("Main"), QString::fromLatin1(key)).trimmed();
    return withoutFinalSlash(value.isEmpty() ? QString::fromLatin1(fallback) : value);
}

} // namespace

QString SiteAddresses::ruleUpdateServer(const core::ProgramContext& ctx)
{
    return setting(ctx, "SiteSignUpdateUrl", "https://rules.pelvora.example");
}

QString SiteAddresses::searchEngine(const core::ProgramContext& ctx)
{
    return setting(ctx, "SearchEngineUrl", "https://search-engine.example");
}

bool SiteAddresses::isPlaceholder(const QString& address)
{
    const QString host = QUrl(address.trimmed(), QUrl::TolerantMode).host().toLower();
    // An address without a scheme, such as "a.test/x", parses with no host and gives false.
    if (host.isEmpty())
        return false;
    for (const char* reserved : {"example", "test", "invalid"}) {
        const QString name = QString::fromLatin1(reserved);
        // The added dot compares whole labels: "a.test" matches, "latest" does not.
        if (host == name || host.endsWith(QLatin1Char('.') + name))
            return true;
    }
    return false;
}

QString SiteAddresses::ruleUpdateAddress(const core::ProgramContext& ctx)
{
    const float r = float(QRandomGenerator::global()->generateDouble() * 100.0);
    return ruleUpdateServer(ctx) + QStringLiteral("/book/down/sitesign.xml?bqqr6tde=") + QString::number(r, 'g', 7);
}

} // namespace sites
