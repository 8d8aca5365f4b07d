#include "ebooks/chmimportsource.h"

#include "core/html/markupscan.h"
#include "core/html/markuptext.h"
#include "core/text/charsetdecision.h"
#include "core/storage/fileroutines.h"
#include "core/html/pagetitle.h"
#include "core/text/charset.h"
#include "core/text/regex.h"
#include "core/tasks/runaside.h"
#include "core/text/stringroutines.h"
#include "core/text/webroutines.h"
#include "download/chapterpagewriter.h"
#include "ebooks/chmreader.h"
#include "ebooks/chmstructure.h"
#include "ebooks/helpbook.h"
#include "ebooks/novelimporter.h"
#include "update/linkharvester.h"
#include "update/volumedetector.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <bit>
#include <limits>

namespace ebooks {

namespace {

// The value after the marker up to the next double quote; "" when the marker is missing.
QString valueAfter(const QString& text, const QString& marker)
{
    const qsizetype at = text.indexOf(marker, 0, Qt::CaseInsensitive);
    if (at < 0)
        return QString();
    const qsizetype start = at + marker.size();
    const qsizetype end = text.indexOf(QLatin1Char('"'), start);
    return end < 0 ? text.mid(start) : text.mid(start, end - start);
}

// A name as a path below a folder ("a/b.htm"), by the rules that keep unpacked files inside it; "" when unsafe.
QString relativePath(const QString& name)
{
    const QString path = ChmReader::SafeEntryPath(QStringLiteral("."), name);
    return path.isEmpty() ? QString() : path.mid(2);
}

// A page address from the help file or a contents page that names a file of the page folder: relative, without a
// scheme, query or fragment. "" when it names nothing there.
QString localPage(QString address)
{
    address = address.trimmed();
    if (address.isEmpty() || address.startsWith(QLatin1Char('#')) || address.contains(QLatin1Char(':')) ||
        address.contains(QLatin1Char('?')))
        return QString();
    const qsizetype hash = address.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        address.truncate(hash);
    address.replace(QStringLiteral("%20"), QStringLiteral(" "));
    return relativePath(address);
}

// The order a folder listing gives: letter case ignored, then exact.
bool listedBefore(const QString& a, const QString& b)
{
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

// The help file's files as unpacking lays them out: by path, a later entry of the same path replacing the earlier;
// an entry below a path that is a file, and a file where a folder is, are left out and named (as the decompiler
// names them). The layout follows from the names alone; the bytes come in later.
struct Unpacked
{
    QList<ChmImportSource::File> files;
    QStringList entries; // the entry each file comes from
    QHash<QString, qsizetype> index;
    QSet<QString> folders;
    QList<ChmReader::Unwritten> clashes;

    void add(const QString& path, const QString& entry)
    {
        for (qsizetype slash = path.indexOf(QLatin1Char('/')); slash >= 0;
             slash = path.indexOf(QLatin1Char('/'), slash + 1))
            if (index.contains(path.left(slash))) {
                clashes.append({entry, QStringLiteral("已有同名的文件")});
                return;
            }
        if (folders.contains(path)) {
            clashes.append({entry, QStringLiteral("已有同名的文件夹")});
            return;
        }
        for (qsizetype slash = path.indexOf(QLatin1Char('/')); slash >= 0;
             slash = path.indexOf(QLatin1Char('/'), slash + 1))
            folders.insert(path.left(slash));
        const auto it = index.constFind(path);
        if (it != index.constEnd()) {
            entries[*it] = entry;
            return;
        }
        index.insert(path, files.size());
        files.append({path, QByteArray(), {}});
        entries.append(entry);
    }
    // The file the entry gives, or nullptr when it gives none (left out, or replaced by a later entry).
    ChmImportSource::File* fileOf(const QString& path, const QString& entry)
    {
        const auto it = index.constFind(path);
        return it != index.constEnd() && entries[*it] == entry ? &files[*it] : nullptr;
    }
    // The top-level file of the folder ("" for the top) that `take` accepts, in listing order; "" when none.
    template <typename Take> QString firstIn(const QString& prefix, Take take) const
    {
        QString best;
        for (const ChmImportSource::File& f : files) {
            if (!f.name.startsWith(prefix) || f.name.indexOf(QLatin1Char('/'), prefix.size()) >= 0)
                continue;
            if (take(f.name.mid(prefix.size())) && (best.isEmpty() || listedBefore(f.name, best)))
                best = f.name;
        }
        return best;
    }
};

// Volume titles of the contents page and where they stand: a link belongs to the last heading before it.
struct Volumes
{
    QStringList titles;
    QList<qsizetype> positions;
    QHash<QString, qsizetype> hrefs;
    QString text;

    void read(const QString& list)
    {
        text = list;
        // Volume rows are the cells of the contents page's heading colour. The program's own contents page writes
        // each name escaped and whole (with its volume link after it): it comes back as written.
        static const core::Regex heading(QStringLiteral("=#F6F6F6[\\s\\S]+?<"));
        static const core::Regex own(QStringLiteral("<td bgcolor(=#F6F6F6) align=center colspan=\\d+>([^<]*?)"
                                                    "(?:  \\[ <a href=vol\\d+\\.htm>分卷阅读</a> \\])?</td></TR>"));
        QHash<qsizetype, QString> written;
        for (const core::Regex::Match& m : own.matchAll(list))
            written.insert(m.start(1), core::DecodeHtmlEntities(m.captured(2)));
        for (const core::Regex::Match& m : heading.matchAll(list)) {
            const auto name = written.constFind(m.start());
            titles << (name != written.constEnd() ? *name
                                                  : update::VolumeDetector::CleanVolumeTitle(m.captured(), QString(),
                                                                                             QString()));
            positions << m.start() + 1;
        }
        if (titles.isEmpty())
            return;
        static const core::Regex href(QStringLiteral("\\bhref\\s*=\\s*[\"']?([^\"'\\s>]*)"));
        for (const core::Regex::Match& m : href.matchAll(list))
            hrefs.insert(m.captured(1), m.start(1) + 1); // later duplicates do not replace the first
    }
    QString of(const QString& url) const
    {
        if (titles.isEmpty())
            return QString();
        const auto it = hrefs.constFind(url);
        const qsizetype pos = it != hrefs.constEnd() ? *it : text.indexOf(url) + 1;
        const int v = update::VolumeDetector::FindVolumeIndex(pos, positions);
        return v >= 0 ? titles[v] : QString();
    }
};

// A contents page and the links it holds.
struct ListLinks
{
    QString text;
    QStringList urls;
    QStringList titles;
    Volumes volumes;
    bool linked = false;

    void harvest()
    {
        if (text.isEmpty())
            return;
        const bool stop = false; // the caller asks for the Stop command once the reading is done
        linked = update::LinkHarvester::GetLinks(text, urls, titles, stop);
        if (linked)
            volumes.read(text);
    }
};

// A novel of a collection e-book: its name in the contents tree and the folder of its pages ("chm/000001/").
struct Book
{
    QString name;
    QString prefix;
};

// The novels of a collection e-book this program made: the top-level entries of the contents tree that lead to
// the contents page of a folder of their own. Fewer than two: not a collection.
QList<Book> collectionBooks(const QString& contents, const Unpacked& all)
{
    static const core::Regex token(QStringLiteral("<\\s*(/?)\\s*UL\\b[^>]*>|<OBJECT[\\s\\S]+?OBJECT>"));
    struct Entry
    {
        int depth;
        QString name;
        QString local;
    };
    QList<Entry> entries;
    int depth = 0;
    int top = std::numeric_limits<int>::max();
    for (const core::Regex::Match& m : token.matchAll(contents)) {
        const QString text = m.captured();
        if (!text.startsWith(QLatin1String("<OBJECT"), Qt::CaseInsensitive)) {
            depth += m.captured(1).isEmpty() ? 1 : -1;
            continue;
        }
        QString local = valueAfter(text, QStringLiteral("Local\" value=\""));
        if (local.isEmpty())
            continue;
        local.replace(QLatin1Char('\\'), QLatin1Char('/'));
        entries.append({depth, core::HtmlDecode(valueAfter(text, QStringLiteral("Name\" value=\""))), local});
        top = std::min(top, depth);
    }
    QList<Book> books;
    QSet<QString> seen;
    for (const Entry& e : std::as_const(entries)) {
        const qsizetype slash = e.local.lastIndexOf(QLatin1Char('/'));
        if (e.depth != top || slash < 0 ||
            e.local.mid(slash + 1).compare(QLatin1String("List.htm"), Qt::CaseInsensitive) != 0)
            continue;
        const QString folder = relativePath(e.local.left(slash));
        if (folder.isEmpty() || seen.contains(folder.toLower()) ||
            all.firstIn(folder + QLatin1Char('/'),
                        [](const QString& n) { return n.compare(QLatin1String("list.htm"), Qt::CaseInsensitive) == 0; })
                .isEmpty())
            continue;
        seen.insert(folder.toLower());
        books.append({e.name.trimmed().isEmpty() ? folder.section(QLatin1Char('/'), -1) : e.name.trimmed(),
                      folder + QLatin1Char('/')});
    }
    return books.size() >= 2 ? books : QList<Book>();
}

// Which of the words (ASCII, in lower case, at most 32) the text holds in any letter case, as bits in their order:
// one pass over the text, so that a pattern is run only over a page holding a word it needs. A chapter's text is
// mostly characters no word begins with. Letter case is matched as the patterns match it, the long s and the Kelvin
// sign as "s" and "k".
quint32 wordsHeld(QStringView text, std::initializer_list<QLatin1StringView> wordList)
{
    const auto fold = [](char16_t c) -> char16_t {
        if (c >= u'A' && c <= u'Z')
            return char16_t(c + 32);
        return c == 0x17F ? u's' : c == 0x212A ? u'k' : c;
    };
    const QLatin1StringView* words = wordList.begin();
    quint32 firstOf[128] = {}; // the words each character begins, in either case
    for (size_t w = 0; w < wordList.size(); ++w) {
        const char first = words[w].front().toLatin1();
        firstOf[uchar(first)] |= 1u << w;
        if (first >= 'a' && first <= 'z')
            firstOf[uchar(first - 32)] |= 1u << w;
    }
    quint32 held = 0;
    const quint32 all = wordList.size() >= 32 ? ~0u : (1u << wordList.size()) - 1;
    const char16_t* const t = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = t[i];
        quint32 begun;
        if (c < 128)
            begun = firstOf[c];
        else if (c == 0x17F || c == 0x212A)
            begun = firstOf[fold(c)];
        else
            continue;
        for (quint32 bits = begun & ~held; bits; bits &= bits - 1) {
            const QLatin1StringView word = words[std::countr_zero(bits)];
            qsizetype k = 1;
            while (k < word.size() && i + k < n && fold(t[i + k]) == char16_t(uchar(word[k].toLatin1())))
                ++k;
            if (k == word.size() && (held |= bits & -bits) == all)
                return held;
        }
    }
    return held;
}

// Adds to `out` the first group each match of the pattern took, as written.
void appendTaken(const core::Regex& pattern, const QString& text, QStringList& out)
{
    for (const core::Regex::Match& m : pattern.matchAll(text))
        for (int g = 1; g < m.groupCount(); ++g)
            if (m.start(g) >= 0) {
                out << m.captured(g);
                break;
            }
}

// What the page's <link>s lead to (into `styles`) and its <a>s and <area>s (into `links`), each href as written, in
// the tags the parser reads: one in a comment or a script is none, and a ">" in a quoted value before it hides none.
void appendTagAddresses(const QString& text, QStringList* styles, QStringList* links)
{
    core::MarkupScan scan(text);
    core::MarkupScan::Token t;
    const qsizetype styleCount = styles ? styles->size() : 0;
    while (scan.next(t)) {
        if (t.kind != core::MarkupScan::Kind::StartTag || t.foreign)
            continue;
        QStringList* into = styles && core::MarkupScan::isNamed(t.name, QLatin1StringView("link")) ? styles
                            : links && (core::MarkupScan::isNamed(t.name, QLatin1StringView("a")) ||
                                        core::MarkupScan::isNamed(t.name, QLatin1StringView("area")))
                                ? links
                                : nullptr;
        if (!into)
            continue;
        for (const core::MarkupScan::Attribute& a : scan.attributes())
            if (core::MarkupScan::isNamed(a.name, QLatin1StringView("href"))) {
                *into << a.value.toString();
                break;
            }
    }
    if (scan.exact())
        return;
    // Where the scan cannot tell, the parser's tree.
    if (styles)
        styles->resize(styleCount);
    if (links)
        links->clear();
    for (const core::PageTag& tag : core::StartTags(text)) {
        QStringList* into = styles && tag.name == QLatin1String("link")                          ? styles
                            : links && (tag.name == QLatin1String("a") || tag.name == QLatin1String("area")) ? links
                                                                                                         : nullptr;
        if (const core::PageAttribute* href = into ? tag.attribute(QLatin1StringView("href")) : nullptr)
            *into << text.sliced(href->span.from, href->span.to - href->span.from);
    }
}

// The addresses a page shows from its folder: pictures, frames, scripts and style sheets (src, background, data,
// poster, a <link>'s href, url() and @import); with `links`, what its <a> and <area> lead to as well, set there. One
// look over the text tells which patterns can match at all: most pages of a book are text with a few tags.
QStringList shownAddresses(const QString& text, QStringList* links = nullptr)
{
    static const core::Regex shown(
        QStringLiteral("\\b(?:src|background|data|poster)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>\"']+))"
                       "|url\\(\\s*(?:\"([^\"]*)\"|'([^']*)'|([^)\\s]*))\\s*\\)"
                       "|@import\\s+(?:\"([^\"]*)\"|'([^']*)')"));
    // Each alternative of the patterns needs one of these words; a <link>'s and an anchor's address need "href".
    constexpr quint32 kShown = 0x3F, kLink = 0x40, kHref = 0x80;
    const quint32 held =
        wordsHeld(text, {QLatin1StringView("src"), QLatin1StringView("background"), QLatin1StringView("data"),
                         QLatin1StringView("poster"), QLatin1StringView("url("), QLatin1StringView("@import"),
                         QLatin1StringView("<link"), QLatin1StringView("href")});
    QStringList out;
    if (held & kShown)
        appendTaken(shown, text, out);
    if (links)
        links->clear();
    if ((held & kHref) && ((held & kLink) || links))
        appendTagAddresses(text, (held & kLink) ? &out : nullptr, links);
    return out;
}

// Style sheet text with every address its url() and @import give whose whole value is a key of `to` given that
// key's value; quotes and everything else stay as written.
QString rewriteStyleAddresses(QStringView css, const QHash<QString, QString>& to)
{
    static const core::Regex address(QStringLiteral("url\\(\\s*(?:\"([^\"]*)\"|'([^']*)'|([^)\\s]*))"
                                                    "|@import\\s+(?:\"([^\"]*)\"|'([^']*)')"));
    return address.replace(css.toString(), [&](const core::Regex::Match& m) -> QString {
        for (int g = 1; g < m.groupCount(); ++g) {
            if (m.start(g) < 0)
                continue;
            const auto it = to.constFind(m.captured(g));
            if (it == to.constEnd())
                break;
            return m.subject.mid(m.start(0), m.start(g) - m.start(0)).toString() + *it +
                   m.subject.mid(m.end(g), m.end(0) - m.end(g)).toString();
        }
        return m.captured(0);
    });
}

// Where a style element's text that begins at `from` ends: at its end tag, as the tokenizer ends raw text.
qsizetype styleTextEnd(const QString& text, qsizetype from)
{
    for (qsizetype at = from; (at = text.indexOf(QLatin1StringView("</style"), at, Qt::CaseInsensitive)) >= 0; ++at) {
        const qsizetype after = at + 7;
        if (after >= text.size())
            return at;
        const QChar c = text[after];
        if (c == u'>' || c == u'/' || c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f')
            return at;
    }
    return text.size();
}

} // namespace

// The page with every address its tags show or link to (src, background, data, poster, href, and url() and @import
// in a style attribute or a <style> element) whose whole value as written is a key of `to` given that key's value;
// quotes and everything else stay as written. What only looks like such an address (in a comment, a textarea, a
// script, a quoted value or the text) stays.
QString ChmImportSource::RewriteAddresses(const QString& page, const QHash<QString, QString>& to)
{
    if (to.isEmpty())
        return page;
    static const QList<QLatin1StringView> kAddresses{
        QLatin1StringView("src"),    QLatin1StringView("background"), QLatin1StringView("data"),
        QLatin1StringView("poster"), QLatin1StringView("href"),       QLatin1StringView("data-src"),
        QLatin1StringView("style")};
    QString out;
    qsizetype copied = 0;
    const auto splice = [&](qsizetype from, qsizetype end, const QString& with) {
        if (with == QStringView(page).sliced(from, end - from))
            return;
        out.append(QStringView(page).sliced(copied, from - copied)).append(with);
        copied = end;
    };
    for (const core::MarkupTag& tag : core::StartTags(page, {QLatin1StringView("style")}, kAddresses)) {
        for (const core::MarkupAttribute& a : tag.attributes) {
            const QStringView value = QStringView(page).sliced(a.value.from, a.value.to - a.value.from);
            if (a.name == QLatin1String("style")) {
                splice(a.value.from, a.value.to, rewriteStyleAddresses(value, to));
            } else if (const auto it = to.constFind(value.toString()); it != to.constEnd() && !value.isEmpty()) {
                splice(a.value.from, a.value.to, *it);
            }
        }
        if (tag.name == QLatin1String("style") && tag.span.to >= copied) {
            const qsizetype end = styleTextEnd(page, tag.span.to);
            splice(tag.span.to, end, rewriteStyleAddresses(QStringView(page).sliced(tag.span.to, end - tag.span.to), to));
        }
    }
    if (copied == 0)
        return page;
    out.append(QStringView(page).sliced(copied));
    return out;
}

namespace {

// A page's bytes with addresses rewritten, in the form the page was in; the bytes themselves when nothing changes.
QByteArray rewritePage(const QByteArray& bytes, const QHash<QString, QString>& to)
{
    if (to.isEmpty())
        return bytes;
    core::PageForm form = core::PageForm::Gbk;
    const QString text = core::DecodePage(bytes, &form);
    const QString rewritten = ChmImportSource::RewriteAddresses(text, to);
    return rewritten == text ? bytes : core::EncodePageAsIs(rewritten, form);
}

bool isPageName(const QString& name)
{
    for (const char* suffix : {".htm", ".html", ".xhtml", ".shtml"})
        if (name.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
            return true;
    return false;
}

bool isStyleSheetName(const QString& name)
{
    return name.endsWith(QLatin1String(".css"), Qt::CaseInsensitive);
}

// A name a chapter file could take ("12.htm"): such a page of the book, kept beside the chapters, is renamed.
bool isChapterFileName(const QString& name)
{
    if (!name.endsWith(QLatin1String(".htm"), Qt::CaseInsensitive) || name.size() == 4)
        return false;
    return std::all_of(name.cbegin(), name.cend() - 4, [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A path as an address written in a page: the characters that would end or change it escaped.
QString asAddress(const QString& path)
{
    QString out;
    for (const QChar c : path) {
        if (c == QLatin1Char('%') || c == QLatin1Char('#') || c == QLatin1Char('?') || c == QLatin1Char('"') ||
            c == QLatin1Char('\'') || c == QLatin1Char(' '))
            out += QLatin1Char('%') + QString::number(c.unicode(), 16).toUpper().rightJustified(2, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

// The help file's files as the pages of one novel (its folder `prefix`, "" for the top) reach them: an address is
// read as a browser reads it against the page's own place in the book; a name in another letter case finds the file
// (help files come from systems that ignore it). Each file the novel keeps has a name in the novel's folder: its path
// below the page folder, or, for a file outside it, its path in the book.
struct BookFiles
{
    const Unpacked& all;
    const Unpacked& pages; // the files below prefix, by their paths there
    QString prefix;
    QHash<QString, QString> byLower;
    QHash<QString, int> chapterAt; // a chapter's page (a path in the book): its index
    QString listPage;              // the e-book's own contents page (a path in the book), written apart

    BookFiles(const Unpacked& a, const Unpacked& p, const QString& folder) : all(a), pages(p), prefix(folder)
    {
        for (const ChmImportSource::File& f : all.files)
            byLower.insert(f.name.toLower(), f.name);
    }

    // The path in the book an address shown by a page in `base` (a folder of the book, "" or ending in "/") names;
    // `rest` gets what follows the path (a query, a fragment). "" for a web address, one outside the book, a place in
    // the page itself, or one that names nothing there.
    QString resolve(const QString& address, const QString& base, QString* rest) const
    {
        QString path = address.trimmed();
        qsizetype cut = path.size();
        for (const QChar end : {QLatin1Char('#'), QLatin1Char('?')})
            if (const qsizetype at = path.indexOf(end); at >= 0)
                cut = std::min(cut, at);
        if (rest)
            *rest = path.mid(cut);
        path = QUrl::fromPercentEncoding(path.left(cut).toUtf8()).replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (path.isEmpty() || path.contains(QLatin1Char(':')) || path.startsWith(QLatin1String("//")))
            return QString();
        const QString clean =
            QDir::cleanPath(path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + base + path);
        if (clean.startsWith(QLatin1String("/..")))
            return QString();
        const QString name = clean.mid(1);
        if (all.index.contains(name))
            return name;
        return byLower.value(name.toLower());
    }

    // The name in the novel's folder a file of the book (not a chapter's page) is kept under; "" when it is not kept.
    QString storedName(const QString& path) const
    {
        const bool inside = path.startsWith(prefix);
        QString name = inside ? path.mid(prefix.size()) : path;
        if (!inside && pages.index.contains(name))
            return QString(); // the page folder has a file of that name
        if (!listPage.isEmpty() && path == listPage)
            return QString();
        if (isChapterFileName(name)) {
            name.prepend(QLatin1Char('_'));
            if (pages.index.contains(name))
                return QString();
        }
        return name;
    }
};

// The folder of a path ("" or ending in "/").
QString folderOf(const QString& path)
{
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// What the addresses of one page (kept in the novel's folder as `stored`, at `path` in the book) lead to: the files
// it keeps, the chapters it links to, and the addresses to write anew so that they find what they named there.
struct PageReferences
{
    QStringList kept; // paths in the book
    QList<ChmImportSource::Link> chapterLinks;
    QHash<QString, QString> rewrites;

    // `shows` are kept; `links` lead to chapters (and are kept too when `keepLinked`).
    void read(const BookFiles& book, const QString& path, const QString& stored, const QStringList& shows,
              const QStringList& links, bool keepLinked)
    {
        const QString base = folderOf(path);
        const QString storedFolder = folderOf(stored);
        const auto take = [&](const QString& address, bool keep) {
            QString rest;
            const QString target = book.resolve(address, base, &rest);
            if (target.isEmpty())
                return;
            if (const auto chapter = book.chapterAt.constFind(target); chapter != book.chapterAt.constEnd()) {
                chapterLinks.append({address, *chapter, rest});
                return;
            }
            if (!keep)
                return;
            const QString name = book.storedName(target);
            if (name.isEmpty())
                return;
            kept << target;
            // Rewritten only where the address as written would not find the file's name.
            QString written =
                QUrl::fromPercentEncoding(address.trimmed().left(address.trimmed().size() - rest.size()).toUtf8())
                    .replace(QLatin1Char('\\'), QLatin1Char('/'));
            written = QDir::cleanPath(written.startsWith(QLatin1Char('/')) ? written
                                                                           : QLatin1Char('/') + storedFolder + written);
            if (written.mid(1) != name)
                rewrites.insert(
                    address,
                    asAddress(QDir(QLatin1Char('/') + storedFolder).relativeFilePath(QLatin1Char('/') + name)) + rest);
        };
        for (const QString& address : shows)
            take(address, true);
        for (const QString& address : links)
            take(address, keepLinked);
    }
};

QByteArray plainPageBytes(const QByteArray& page, const QString& charsetSetting, qint64& length, QStringList& shows,
                          QStringList& links)
{
    const QString text = core::DecodePage(page);
    shows = shownAddresses(text, &links);
    length = NovelImporter::PageTextLength(text);
    if (core::PageFormOf(page) != core::PageForm::Utf16Le)
        return page;
    return core::EncodePage(ChmImportSource::AnsiPage(text, charsetSetting), core::PageForm::Gbk);
}

QByteArray templatePageBytes(const ChmImportSource::Chapter& c, const ChmImportSource::Input& in, qint64& length,
                             QStringList& shows, QStringList& links)
{
    const QString page = core::DecodePage(c.page.bytes);
    const QString body =
        core::GetBetween(page, QStringLiteral("<!--BookContent Start-->"), QStringLiteral("<!--BookContent End-->"));
    length = NovelImporter::PageTextLength(body.isEmpty() ? page : body);
    shows = shownAddresses(body.isEmpty() ? page : body, &links);
    if (body.isEmpty())
        return c.page.bytes;
    QString charset;
    return download::ChapterPageWriter::chapterFileBytes(in.chapterTemplate, body, c.title, in.charsetSetting, charset);
}

// The chapters and other files of the pages below prefix (a folder of the help file, "" for its top), from the
// e-book's own contents page when it has one (s.listText), else from the contents file.
void takePages(ChmImportSource& s, const Unpacked& all, const QString& prefix, const ListLinks& list,
               const QString& listPath, const QString& contents, const ChmImportSource::Input& in)
{
    Unpacked pages;
    for (const ChmImportSource::File& f : std::as_const(all.files)) {
        if (!f.name.startsWith(prefix))
            continue;
        const QString path = f.name.mid(prefix.size());
        pages.add(path, f.name);
        if (ChmImportSource::File* page = pages.fileOf(path, f.name))
            page->bytes = f.bytes;
    }

    QSet<QString> taken;
    // A chapter the contents name whose page the help file lacks is left out, and named.
    auto add = [&](ChmImportSource::Chapter c, const QString& path) {
        if (path.isEmpty() || taken.contains(path))
            return;
        if (!pages.index.contains(path)) {
            s.missing << c.title;
            return;
        }
        taken.insert(path);
        c.page = pages.files[pages.index.value(path)];
        s.chapters << c;
    };
    s.programMade = !s.listText.isEmpty();
    if (s.programMade) {
        if (list.linked) {
            const QStringList& urls = list.urls;
            const QStringList& titles = list.titles;
            s.total = urls.size();
            for (qsizetype k = 0; k < urls.size(); ++k) {
                if (titles[k] == QStringLiteral("分卷阅读"))
                    continue;
                const QString path = localPage(urls[k]);
                if (path.compare(QStringLiteral("List.htm"), Qt::CaseInsensitive) == 0)
                    continue;
                ChmImportSource::Chapter c;
                c.title = core::TitleFromPage(titles[k]);
                c.order = int(k + 1);
                c.address = urls[k];
                c.volume = list.volumes.of(urls[k]);
                add(c, path);
            }
        }
    } else {
        // The contents tree as a browser reads it: entries in comments are none, values in any quoting are read.
        const QList<HelpBook::Topic> entries = HelpBook::ParseContents(contents);
        s.total = entries.isEmpty() ? 0 : entries.last().object;
        for (const HelpBook::Topic& entry : entries) {
            QString page = entry.page;
            if (page.contains(QLatin1Char('/')))
                page = page.mid(page.lastIndexOf(QLatin1Char('/')) + 1);
            if (!entry.fragment.isEmpty())
                page += QLatin1Char('#') + entry.fragment;
            ChmImportSource::Chapter c;
            c.title = entry.title;
            c.order = entry.object;
            if (c.title.isEmpty() || page.isEmpty())
                continue;
            c.address = page;
            add(c, localPage(page));
        }
    }

    BookFiles book(all, pages, prefix);
    for (qsizetype k = 0; k < s.chapters.size(); ++k)
        book.chapterAt.insert(prefix + s.chapters[k].page.name, int(k));
    if (s.programMade)
        book.listPage = listPath;

    // Each chapter file is made from its own page alone: the pages are shared out among a thread per core. A chapter
    // keeps what it shows and what it links to inside the book, under names its addresses find (written anew where
    // they would not: another letter case, a file outside the page folder); its links to other chapters lead to their
    // files once their ids are known.
    ChmImportSource::Chapter* chapters = s.chapters.data();
    const bool programMade = s.programMade;
    std::vector<PageReferences> references(size_t(s.chapters.size()));
    PageReferences* found = references.data();
    constexpr qsizetype kPiece = 16; // chapters a thread takes at a time, whichever thread is free
    core::runInPieces(
        s.chapters.size(), kPiece, [chapters, found, programMade, &in, &book, &prefix](qsizetype from, qsizetype to) {
            for (qsizetype k = from; k < to; ++k) {
                ChmImportSource::Chapter& c = chapters[k];
                QStringList shows, links;
                c.stored = programMade ? templatePageBytes(c, in, c.length, shows, links)
                                       : plainPageBytes(c.page.bytes, in.charsetSetting, c.length, shows, links);
                found[k].read(book, prefix + c.page.name, QString(), shows, links, true);
                c.stored = rewritePage(c.stored, found[k].rewrites);
                c.chapterLinks = std::move(found[k].chapterLinks);
            }
        });

    // Of the other files only those the stored pages show or link to go with them (a help file's thousands of other
    // pages, its contents and index files stay out), and what those show in turn (a linked page's pictures, a style
    // sheet's).
    QSet<QString> keep;
    QStringList waiting;
    const auto keepAll = [&](const QStringList& paths) {
        for (const QString& path : paths)
            if (!keep.contains(path)) {
                keep.insert(path);
                waiting << path;
            }
    };
    for (const PageReferences& r : references)
        keepAll(r.kept);
    if (s.programMade) {
        // The contents page stays the novel's, with what it shows and links to.
        PageReferences r;
        QStringList links;
        const QStringList shows = shownAddresses(s.listText, &links);
        r.read(book, prefix, QString(), shows, links, true);
        keepAll(r.kept);
    }
    while (!waiting.isEmpty()) {
        const QString path = waiting.takeFirst();
        const ChmImportSource::File& f = all.files[all.index.value(path)];
        ChmImportSource::File out{book.storedName(path), f.bytes, {}};
        PageReferences r;
        if (isPageName(path)) {
            const QString text = core::DecodePage(f.bytes);
            QStringList links;
            const QStringList shows = shownAddresses(text, &links);
            r.read(book, path, out.name, shows, links, false);
            out.bytes = rewritePage(f.bytes, r.rewrites);
        } else if (isStyleSheetName(path)) {
            const QString css = core::CharsetDecision::readPlainText(f.bytes).text;
            r.read(book, path, out.name, shownAddresses(css), {}, false);
            if (!r.rewrites.isEmpty())
                out.bytes = core::StyleSheetBytes(rewriteStyleAddresses(css, r.rewrites));
        }
        out.chapterLinks = std::move(r.chapterLinks);
        keepAll(r.kept);
        s.files << std::move(out);
    }
}

} // namespace

ChmImportSource ChmImportSource::Read(const Input& in)
{
    ChmImportSource s;
    ChmReader reader;
    if (!reader.open(in.chmPath)) {
        s.error = reader.error();
        return s;
    }
    Unpacked all;
    for (const QString& name : reader.entries()) {
        const QString path = relativePath(name);
        if (path.isEmpty())
            s.refused << name;
        else
            all.add(path, name);
    }
    auto readFile = [&](const QString& path) {
        QByteArray bytes;
        const auto it = all.index.constFind(path);
        if (it != all.index.constEnd())
            reader.read(all.entries[*it], bytes);
        return bytes;
    };
    const auto isContents = [](const QString& n) {
        return n.size() > 4 && n.endsWith(QLatin1String(".hhc"), Qt::CaseInsensitive);
    };
    const QString hhc = all.firstIn(QString(), isContents);
    // The contents file is a page of its own: read as pages are (older compilers wrote it in GBK, declaring nothing).
    QString contents = hhc.isEmpty() ? QString() : core::CharsetDecision::readDocument(readFile(hhc)).text;
    // The folder of the first page holds the pages.
    auto pageFolder = [&] {
        QString first = valueAfter(contents, QStringLiteral("name=\"Local\" value=\""));
        first.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (!first.contains(QLatin1Char('/')) || first.contains(QLatin1Char(':')))
            return QString();
        const QString folder = relativePath(first.left(first.lastIndexOf(QLatin1Char('/'))));
        return folder.isEmpty() ? QString() : folder + QLatin1Char('/');
    };
    QString prefix = pageFolder();
    // A collection e-book holds its novels in folders of their own, each with its contents page.
    const QList<Book> books = collectionBooks(contents, all);
    QList<ListLinks> lists(std::max<qsizetype>(books.size(), 1));
    QStringList listPaths;
    const auto isList = [](const QString& n) { return n.compare(QLatin1String("list.htm"), Qt::CaseInsensitive) == 0; };
    for (qsizetype k = 0; k < lists.size(); ++k) {
        const QString folder = books.isEmpty() ? prefix : books[k].prefix;
        QString listPath = all.index.contains(folder + QStringLiteral("list.htm")) ? folder + QStringLiteral("list.htm")
                                                                                   : all.firstIn(folder, isList);
        if (!listPath.isEmpty())
            lists[k].text = core::DecodePage(readFile(listPath));
        listPaths << listPath;
    }
    s.listText = lists.first().text;

    // The contents pages' links are read while the rest of the help file is.
    core::AsideWork links([&lists] {
        for (ListLinks& list : lists)
            list.harvest();
    });

    // Every entry is read, also those the novel leaves out: a damaged help file fails here, before any row. The
    // entries are read into one buffer, in the order their data lies.
    const QStringList stored = reader.entriesInStoredOrder();
    qint64 total = 0;
    for (const QString& name : stored)
        if (!relativePath(name).isEmpty())
            total += std::max<qint64>(reader.size(name), 0);
    if (total > std::numeric_limits<int>::max()) {
        s.error = QStringLiteral("chm文件过大");
        return s;
    }
    s.data.resize(qsizetype(total));
    qsizetype at = 0;
    for (const QString& name : stored) {
        const QString path = relativePath(name);
        if (path.isEmpty())
            continue;
        const qint64 length = reader.size(name);
        // The buffer was sized by the same lengths; one that has changed since is refused, never written past.
        if (length < 0 || length > s.data.size() - at || !reader.readInto(name, s.data.data() + at)) {
            s.error = ChmStructure::unreadableMessage(in.chmPath, name);
            s.data.clear();
            return s;
        }
        if (File* f = all.fileOf(path, name))
            f->bytes = QByteArray::fromRawData(s.data.constData() + at, qsizetype(length));
        at += qsizetype(length);
    }
    reader.close();
    s.unwritten = all.clashes;
    if (hhc.isEmpty()) {
        const QString temp = all.index.contains(QStringLiteral("temp.htm"))
                                 ? QStringLiteral("temp.htm")
                                 : all.firstIn(QString(), [](const QString& n) {
                                       return n.compare(QLatin1String("temp.htm"), Qt::CaseInsensitive) == 0;
                                   });
        if (temp.isEmpty()) {
            s.error = QStringLiteral("chm文件中没有目录文件");
            return s;
        }
        // A help file of one page: the contents are made for it, and kept beside it as unpacking left them.
        contents = QStringLiteral("<OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"正文\">"
                                  "<param name=\"Local\" value=\"") +
                   temp + QStringLiteral("\"></OBJECT>");
        all.add(QStringLiteral("temp.hhc"), QString());
        if (File* f = all.fileOf(QStringLiteral("temp.hhc"), QString()))
            f->bytes = core::charset::toGbk(contents);
    }

    links.finish({});
    if (books.isEmpty()) {
        takePages(s, all, prefix, lists.first(), listPaths.first(), contents, in);
        return s;
    }
    // A collection: each novel from its own folder and contents page, its files sharing the help file's data.
    for (qsizetype k = 0; k < books.size(); ++k) {
        ChmImportSource book;
        book.name = books[k].name;
        book.listText = lists[k].text;
        book.data = s.data;
        takePages(book, all, books[k].prefix, lists[k], listPaths[k], contents, in);
        s.books.push_back(std::move(book));
    }
    s.programMade = true;
    return s;
}

QString ChmImportSource::AnsiPage(const QString& page, const QString& charsetSetting)
{
    // The page is ANSI now: its own charset declaration must not say otherwise. Only the meta elements the parser
    // reads declare it; the same words in the text or a comment stay.
    const QString text = core::NormalizeText(page, charsetSetting);
    const auto isUnicode = [](QStringView name) {
        return name.startsWith(QLatin1String("utf-16"), Qt::CaseInsensitive) ||
               name.compare(QLatin1String("unicode"), Qt::CaseInsensitive) == 0;
    };
    QString out;
    qsizetype from = 0;
    for (const core::PageTag& tag : core::StartTags(text)) {
        if (tag.name != QLatin1String("meta"))
            continue;
        for (const core::PageAttribute& a : tag.attributes) {
            const QStringView written = QStringView(text).sliced(a.span.from, a.span.to - a.span.from);
            qsizetype at = 0, end = 0; // the charset's name within the value
            if (a.name == QLatin1String("charset")) {
                at = 0;
                while (at < written.size() && written[at].isSpace())
                    ++at;
                end = written.size();
            } else if (a.name == QLatin1String("content")) {
                const qsizetype key = written.indexOf(QLatin1String("charset"), 0, Qt::CaseInsensitive);
                if (key < 0)
                    continue;
                at = key + 7;
                while (at < written.size() && written[at].isSpace())
                    ++at;
                if (at >= written.size() || written[at] != u'=')
                    continue;
                ++at;
                while (at < written.size() && written[at].isSpace())
                    ++at;
                end = at;
                while (end < written.size() && (written[end].isLetterOrNumber() || written[end] == u'-'))
                    ++end;
            } else {
                continue;
            }
            if (!isUnicode(written.sliced(at, end - at).trimmed()))
                continue;
            out += QStringView(text).sliced(from, a.span.from + at - from);
            out += QStringLiteral("gb2312");
            from = a.span.from + end;
        }
    }
    out += QStringView(text).sliced(from);
    return out;
}

QByteArray ChmImportSource::WithChapterLinks(const QByteArray& page, const QList<Link>& links, const QList<qint64>& ids)
{
    QHash<QString, QString> to;
    for (const Link& link : links)
        if (link.chapter >= 0 && link.chapter < ids.size())
            to.insert(link.address, QString::number(ids[link.chapter]) + QStringLiteral(".htm") + link.rest);
    return rewritePage(page, to);
}

} // namespace ebooks
