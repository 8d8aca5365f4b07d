// The outside addresses the site rules and the novel search talk to: the rule-update server and the web search
// engine. Both are settings of book.ini (section Main), so an installation or a test points them elsewhere.
#pragma once

#include <QString>

namespace core {
class ProgramContext;
}

namespace sites {

class SiteAddresses
{
public:
    // Key "SiteSignUpdateUrl": scheme and host of the rule-update server.
    static QString ruleUpdateServer(const core::ProgramContext& ctx);
    // Key "SearchEngineUrl": scheme and host of the web search engine (asked at /s?wd=).
    static QString searchEngine(const core::ProgramContext& ctx);
    // The online rule file's address with its cache-busting number.
    static QString ruleUpdateAddress(const core::ProgramContext& ctx);
    // True for an address on a host reserved for examples (".example", ".test", ".invalid" and their
    // second-level forms): the shipped tables can only carry such placeholders, and nothing real answers there.
    static bool isPlaceholder(const QString& address);
    // Host part of the online book shop whose engine hits are dropped.
    static QString bookShopHost() { return QStringLiteral("bookshop.example"); }
};

} // namespace sites
