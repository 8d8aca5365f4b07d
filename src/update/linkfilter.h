// The link loop: makes every harvested address absolute (decoding links that call a script function of the page),
// cleans address and title, and drops what is no chapter: file downloads, captions of the title stop-list,
// navigation and account links, links into particular sites' non-chapter pages and what the user filters name.
// A dropped link keeps its place with an empty address.
#pragma once

#include "core/net/sitehosts.h"
#include "update/substringset.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace update {

// What the loop reads of the novel and the page.
struct LinkContext
{
    QString ListUrl;
    QString PageUrl;  // the address the page's links resolve against (its base element's, else ListUrl)
    QString BaseUrl;  // folder of the contents page, no final "/"
    QString SiteRoot; // scheme + host + "/"
    QString NovelName;
    QStringList scripts; // every script block of the page, in page order
    QString FilterTitles;
    QString FilterUrls;
};

class LinkFilter
{
public:
    explicit LinkFilter(const SiteHosts& hosts);

    // Runs the whole loop over the parallel arrays; yield runs once per link.
    void RunLinkLoop(QStringList& urls, QStringList& titles, const LinkContext& ctx,
                     const std::function<void()>& yield = {}) const;
    // The same over the links [from, to) alone, touching no other item: ranges of one list may run on several
    // threads at once (titles as long as urls, both detached).
    void RunLinkRange(QStringList& urls, QStringList& titles, const LinkContext& ctx, qsizetype from,
                      qsizetype to) const;

    // ResolveLinkAddress: the absolute address of one harvested address, resolved as a browser resolves it against
    // the page, or empty when it is dropped (a scheme other than http and https, an undecodable script call).
    QString ResolveLinkAddress(const QString& address, const LinkContext& ctx) const;
    // Whether ResolveLinkAddress reads the address as a script call, which the page's scripts decode.
    static bool isScriptCall(const QString& address);
    // Everything of the loop's own that decides what it makes of a link, beside the novel, the page and the user's
    // filters (the hosts and the stop-list), as one text: equal texts read every link alike.
    const QString& configuration() const { return configuration_; }
    // DecodeScriptLink: the address a script call opens, or empty when no script of the page defines it.
    QString DecodeScriptLink(const QString& address, const LinkContext& ctx) const;
    // DropFileLink: true for an address of a download file (by its ending).
    static bool DropFileLink(const QString& address);
    // True when the title (trimmed, upper-cased) is a caption of the stop-list.
    bool isStopTitle(const QString& title) const;
    // ApplyLinkFilters: the keyword, address and user checks; empties url when one matches.
    void ApplyLinkFilters(QString& url, const QString& title, const LinkContext& ctx) const;
    // True when one "||"-separated entry matches: "[[pattern]]" anywhere, any other entry the whole text, letter case
    // ignored both ways.
    static bool MatchesUserFilter(const QString& text, const QString& filterList);

    // The captions of the shipped stop-list (without the configured site name).
    static const QSet<QString>& shippedStopTitles();
    qsizetype stopListSize() const { return stopTitles_.size(); }

private:
    // The entries of a user's filter list, read once per run.
    struct UserFilter
    {
        explicit UserFilter(const QString& filterList);
        bool matches(const QString& text) const;
        QStringList patterns;       // the "[[pattern]]" entries
        QSet<QString> lowerEntries; // the other entries in lower case
    };
    // What the filters look for, made once per run rather than once per link: the words of titles and addresses (the
    // host forms in lower case, none for a host not set), the list's own title and the user's filters.
    struct Forms
    {
        Forms(const SiteHosts& hosts, const LinkContext& ctx);
        SubstringSet titleWords, lowerTitleWords, urlWords, lowerUrlWords;
        quint64 titleDrop = 0, look = 0, comment = 0, quit = 0; // bits of titleWords
        quint64 aboutUs = 0, log = 0, out = 0;                  // bits of urlWords
        quint64 lowerUrlDrop = 0, article = 0;                  // bits of lowerUrlWords
        // The folder the page's plain relative links resolve into, as urlWords and lowerUrlWords read it.
        SubstringSet::Prefix urlPrefix, lowerUrlPrefix;
        QString slashLabelA, slashLabelB;
        QString novelListTitle;
        std::optional<UserFilter> filterTitles, filterUrls;
    };
    void applyFilters(QString& url, const QString& title, const Forms& forms) const;
    void runLink(QString& url, QString& title, const LinkContext& ctx, const Forms& forms) const;

    const SiteHosts& hosts_;
    QSet<QString> stopTitles_;
    QString configuration_;
};

} // namespace update
