// Recognising the page of one novel on a known novel site and working out its contents-page address, so the
// web-browse window can hand the novel to the add-novel dialog.
#pragma once

#include "core/data/siterecord.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace reading {

class BookPageCapture
{
public:
    // The book-page patterns: a prefix, or a prefix, "||" and a suffix, each on one of the built-in sites.
    static const QStringList& patterns();
    // True when the address holds a pattern's prefix (and its suffix); letter case counts. An https address is
    // tested as its http form.
    static bool IsBookPageUrl(const QString& url);
    // The contents-page address of a book page by its site's rules; the address itself for an unknown site.
    static QString GetListPageUrl(const QString& url, const QList<core::SiteRecord>& sites);
    // The address as the capture tests it: "about:blank" and "about:" removed, blanks trimmed.
    static QString cleanAddress(const QString& url);
    // The novel's name: the text of the first link (address, text) whose address holds the book page's address.
    static QString novelName(const QString& url, const QList<std::pair<QString, QString>>& links);
};

} // namespace reading
