/*
 * Recognises book pages by matching an address against a fixed table of host, path and suffix
 * patterns, and rewrites such an address into that of the contents page. IsBookPageUrl tests the
 * table that patterns() builds once from kShapes, while GetListPageUrl applies the rule of the
 * first matching site record and then lets two built-in hosts override the outcome. The functions
 * keep no state between calls apart from the pattern list, so they can be called in any order.
 */
#include "reading/bookpagecapture.h"

#include "core/data/builtinsites.h"
#include "core/text/stringroutines.h"

namespace reading {

namespace {
// Path part and suffix of each pattern, in the order they are tried; pattern i lies on built-in site i + 1.
struct Shape
{
    const char* path;
    const char* suffix;
};
// Order matters here: a row's position gives its site number, so inserting or removing a row moves
// the later ones to other hosts. kInfoSite and kVolumeSite have to keep pointing at the /cwjinfo/
// row (14th) and the book.php row (13th).
const Shape kShapes[] = {{"/files/article/html/", "index.html"},
                         {"/files/article/html/", "index.html"},
                         {"/files/article/html/", "index.html"},
                         {"/files/article/html/", nullptr},
                         {"/files/article/html/", nullptr},
                         {"/files/article/html/", nullptr},
                         {"/Html/Book/", nullptr},
                         {"/Html/Book/", "list.htm"},
                         {"/", "showbook.asp"},
                         {"/", "index.html"},
                         {"/", nullptr},
                         {"/books/", nullptr},
                         {"/book.php?book_id=", nullptr},
                         {"/cwjinfo/", nullptr},
                         {"/readbook/readmulu_2.asp?ID=", nullptr},
                         {"/html/content/", nullptr},
                         {"/onebook.php?novelid=", nullptr},
                         {"/s/book/", "index.shtml"},
                         {"/nzt/novel/", "index.shtml"},
                         {"/series-", ".html"},
                         {"/novel/", nullptr},
                         {"/Chapter/", nullptr},
                         {"/html/", "/content.html"},
                         {"/main/readbook.do?", nullptr}};
constexpr int kInfoSite = 14;   // book information under /cwjinfo/, read under /files/article/html/
constexpr int kVolumeSite = 13; // book.php pages whose contents are volume.php

// Pads the number to two digits: 3 gives example-novels03.test and 14 gives example-novels14.test.
QString siteHost(int number)
{
    return QStringLiteral("example-novels%1.test").arg(number, 2, 10, QLatin1Char('0'));
}

QString asHttp(const QString& url)
{
    return url.startsWith(QLatin1String("https://")) ? QStringLiteral("http://") + url.mid(8) : url;
}
} // namespace

const QStringList& BookPageCapture::patterns()
{
    // Built on the first call and shared from then on; the returned reference stays valid for the
    // rest of the run.
    static const QStringList list = [] {
        QStringList p;
        int site = 0;
        for (const Shape& s : kShapes) {
            QString pattern = QStringLiteral("http://www.") + siteHost(++site) + QString::fromLatin1(s.path);
            if (s.suffix)
                pattern += QStringLiteral("||") + QString::fromLatin1(s.suffix);
            p << pattern;
        }
        return p;
    }();
    return list;
}

bool BookPageCapture::IsBookPageUrl(const QString& url)
{
    if (url.isEmpty())
        return false;
    const QString address = asHttp(url);
    for (const QString& pattern : patterns()) {
        const QString prefix = pattern.section(QStringLiteral("||"), 0, 0);
        const QString suffix = pattern.section(QStringLiteral("||"), 1);
        if (address.contains(prefix) && (suffix.isEmpty() || address.contains(suffix)))
            return true;
    }
    return false;
}

QString BookPageCapture::cleanAddress(const QString& url)
{
    QString a = url;
    // The longer text has to go first: removing "about:" from "about:blank" would leave "blank"
    // behind.
    a.remove(QStringLiteral("about:blank"));
    a.remove(QStringLiteral("about:"));
    return a.trimmed();
}

QString BookPageCapture::GetListPageUrl(const QString& url, const QList<core::SiteRecord>& sites)
{
    QString result = url;
    const QString host = core::GetBetween(url, QStringLiteral("."), QStringLiteral("/"));
    const core::SiteRecord* site = nullptr;
    // An empty host has to skip the search, because contains() is true for an empty string and the
    // first record would be taken for any address.
    if (!host.isEmpty()) {
        for (const core::SiteRecord& s : sites) {
            if (s.url.contains(host)) {
                site = &s;
                break;
            }
        }
    }
    if (site) {
        const QString last = core::AfterLast(url, QStringLiteral("/"));
        switch (site->iType) {
        case 1:
            // A host that holds the replacement already is a contents address of its own.
            if (site->ReplaceStr.isEmpty() || !host.contains(site->ReplaceStr, Qt::CaseInsensitive))
                result.replace(site->FindStr, site->ReplaceStr, Qt::CaseInsensitive);
            if (!site->FindStr2.isEmpty())
                result.replace(site->FindStr2, site->ReplaceStr2, Qt::CaseInsensitive);
            break;
        case 4: {
            // The number in the last path part fills [[id]] in both strings. With FindStr
            // "/[[id]].shtml" and ReplaceStr "/[[id]]/index.html", an address ending in /123.shtml
            // ends in /123/index.html.
            const QString n = QString(last).remove(QStringLiteral(".shtml"));
            const QString find = QString(site->FindStr).replace(QStringLiteral("[[id]]"), n);
            const QString with = QString(site->ReplaceStr).replace(QStringLiteral("[[id]]"), n);
            if (!find.isEmpty())
                result.replace(find, with, Qt::CaseInsensitive);
            break;
        }
        case 5: {
            // Searching for an empty text would return 0 and put ReplaceStr in front of the
            // address, so an empty last part counts as not found.
            const qsizetype at = last.isEmpty() ? -1 : result.indexOf(last);
            if (at >= 0)
                result.replace(at, last.size(), site->ReplaceStr);
            break;
        }
        case 6:
            result += site->ReplaceStr;
            break;
        default:
            break;
        }
    }
    const QString info = QStringLiteral(".") + siteHost(kInfoSite);
    if (url.contains(info)) {
        result = url;
        result.replace(QStringLiteral("www.") + siteHost(kInfoSite) + QStringLiteral("/cwjinfo/"),
                       QStringLiteral("read.") + siteHost(kInfoSite) + QStringLiteral("/files/article/html/"));
        result.replace(QStringLiteral(".htm"), QStringLiteral("/index.html"));
    } else if (url.contains(siteHost(kVolumeSite))) {
        result = url;
        result.replace(QStringLiteral("book.php"), QStringLiteral("volume.php"));
    }
    return result;
}

QString BookPageCapture::novelName(const QString& url, const QList<std::pair<QString, QString>>& links)
{
    for (const auto& [address, text] : links) {
        if (address.contains(url))
            return text;
    }
    // A null string tells the caller that no link matched.
    return QString();
}

} // namespace reading
