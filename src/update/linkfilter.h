// The link loop: makes every harvested address absolute (decoding links that call a script function of the page),
// cleans address and title, and drops what is no chapter: file downloads, captions of the title stop-list,
// navigation and account links, links into particular sites' non-chapter pages and what the user filters name.
// A dropped link keeps its place with an empty address.
#pragma once

#include "core/platform/sitehosts.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace update {

// What the loop reads of the novel and the page.
struct LinkContext
{
    QString ListUrl;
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

    // ResolveLinkAddress: the absolute address of one harvested address, or empty when it is dropped.
    QString ResolveLinkAddress(const QString& address, const LinkContext& ctx) const;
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
    const SiteHosts& hosts_;
    QSet<QString> stopTitles_;
};

} // namespace update
