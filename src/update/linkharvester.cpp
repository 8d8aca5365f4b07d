#include "update/linkharvester.h"

#include "core/text/charactercount.h"
#include "core/storage/dbaccess.h"
#include "core/storage/database.h"
#include "core/html/htmldocument.h"
#include "core/html/markuptext.h"
#include "core/storage/recordset.h"
#include "core/programcontext.h"
#include "core/tasks/runaside.h"
#include "core/text/stringroutines.h"
#include "core/text/webroutines.h"
#include "update/linkfilter.h"
#include "update/listdigest.h"
#include "update/plainanchorreader.h"
#include "update/textutil.h"

#include <sqlite3.h>

namespace update {

using namespace Qt::StringLiterals;

namespace {

constexpr int kMaxTitle = 250;

// One link's title and address from its text and href, the shared steps of every link reader. The markup is only
// read for "#" links.
// A link's address without "about:" and "about:blank", trimmed.
QString withoutAbout(QString a)
{
    if (core::IndexOfExact(a, u"about:") >= 0) { // seldom: each of a long list's links is spared two searches
        a.remove(QStringLiteral("about:blank"));
        a.remove(QStringLiteral("about:"));
    }
    return trimSpaces(a);
}

template <typename OuterHtml>
void finishLink(QString title, QString a, const OuterHtml& outerHtml, QSet<QString>* seen, QString& url,
                QString& outTitle)
{
    title.truncate(core::WholeCut(title, kMaxTitle));
    outTitle = trimSpaces(title);

    a = withoutAbout(std::move(a));
    if (!a.isEmpty() && seen) {
        if (seen->contains(a))
            a.clear();
        else
            seen->insert(a);
    }
    if (trimSpaces(a).startsWith(QLatin1Char('#'))) {
        const QString outer = outerHtml();
        const bool onclick = outer.contains(QLatin1String("onclick"), Qt::CaseInsensitive);
        if (onclick && outer.contains(QLatin1String("window.open"), Qt::CaseInsensitive)) {
            a = core::GetBetween(outer, QStringLiteral("("), QStringLiteral(")"));
            a.remove(QLatin1Char('\''));
            a.remove(QLatin1Char('"'));
        } else if (onclick) {
            a = core::GetBetween(outer, QStringLiteral("onclick"), QStringLiteral(")"));
            a.remove(QLatin1Char('='));
            a.remove(QLatin1Char(' '));
            if (a.startsWith(QLatin1Char('\'')) || a.startsWith(QLatin1Char('"')))
                a.remove(0, 1);
            a += QLatin1Char(')');
        } else {
            a.clear();
        }
    }
    url = a;
}

void readLink(const core::HtmlElement& link, QSet<QString>* seen, QString& url, QString& title)
{
    finishLink(
        link.innerText(), link.href(), [&link] { return link.outerHtml(); }, seen, url, title);
}

// Every link of a parsed document into the two arrays; a repeated address emptied unless repeats are kept.
void readDocumentLinks(const QString& html, QStringList& urls, QStringList& titles, bool keepRepeats = false)
{
    const core::HtmlDocument doc(html);
    const QList<core::HtmlElement> links = doc.links();
    urls = QStringList(links.size());
    titles = QStringList(links.size());
    QSet<QString> seen;
    seen.reserve(links.size());
    for (qsizetype i = 0; i < links.size(); ++i)
        readLink(links[i], keepRepeats ? nullptr : &seen, urls[i], titles[i]);
}

} // namespace

SkipAddresses::SkipAddresses(const QString& needDelUrl)
{
    if (needDelUrl.isEmpty())
        return;
    for (const QString& raw : needDelUrl.split(QStringLiteral("||"))) {
        const QString e = core::BeforeFirst(raw, QStringLiteral("("));
        if (e.size() >= 4 && e.startsWith(QLatin1String("[[")) && e.endsWith(QLatin1String("]]"))) {
            auto pattern = std::make_shared<core::Regex>(e.mid(2, e.size() - 4));
            if (!pattern->pattern().isEmpty() && pattern->isValid())
                patterns_.append(std::move(pattern));
        } else if (!e.isEmpty()) {
            addresses_.insert(core::AddressKey(e));
        }
    }
}

bool SkipAddresses::contains(const QString& address) const
{
    if (address.isEmpty())
        return false;
    if (!addresses_.isEmpty() && addresses_.contains(core::AddressKey(address)))
        return true;
    for (const auto& pattern : patterns_)
        if (pattern->contains(address))
            return true;
    return false;
}

bool LinkHarvester::GetLinks(const QString& html, QStringList& urls, QStringList& titles, const bool& stop,
                             const std::function<void()>& yield)
{
    // Parsing a long contents page takes longer than a window may freeze: it runs aside, on copies.
    QStringList u, t;
    core::runAside([&u, &t, html] { readDocumentLinks(html, u, t); }, yield, html.size());
    if (stop || u.isEmpty())
        return false;
    urls = u;
    titles = t;
    return true;
}

namespace {

// The links the plain reader found, finished as every reading finishes a link.
void finishLinks(const QList<PlainAnchorReader::Link>& links, QStringList& urls, QStringList& titles, bool keepRepeats)
{
    urls = QStringList(links.size());
    titles = QStringList(links.size());
    const auto finishRange = [&links, &urls, &titles](qsizetype from, qsizetype to, QSet<QString>* seen) {
        for (qsizetype i = from; i < to; ++i) {
            const PlainAnchorReader::Link& link = links[i];
            finishLink(
                link.innerText, link.href, [&link] { return link.outerHtml; }, seen, urls[i], titles[i]);
        }
    };
    if (keepRepeats) {
        // Each link on its own: a long list in ranges on several threads at once (this runs beside the window).
        core::runInRanges(links.size(),
                          [&finishRange](qsizetype from, qsizetype to) { finishRange(from, to, nullptr); });
    } else {
        QSet<QString> seen;
        seen.reserve(links.size());
        finishRange(0, links.size(), &seen);
    }
}

} // namespace

bool LinkHarvester::ReadAnchorLinks(const QString& cutText, QStringList& urls, QStringList& titles, bool keepRepeats)
{
    QList<PlainAnchorReader::Link> links;
    bool none = true;
    if (!PlainAnchorReader::read(cutText, links, none))
        return ReadAnchorLinksParsed(cutText, urls, titles, keepRepeats);
    finishLinks(links, urls, titles, keepRepeats);
    return !none;
}

bool LinkHarvester::ReadPlainAnchorLinks(QStringView cutText, quint64 from, QStringList& urls, QStringList& titles,
                                         QList<qsizetype>& ends, QList<quint64>& states, bool& none)
{
    QList<PlainAnchorReader::Link> links;
    if (!PlainAnchorReader::read(cutText, links, none, from))
        return false;
    finishLinks(links, urls, titles, true);
    ends = QList<qsizetype>(links.size());
    states = QList<quint64>(links.size());
    for (qsizetype i = 0; i < links.size(); ++i) {
        states[i] = links[i].state;
        ends[i] = states[i] ? links[i].end : -1;
    }
    return true;
}

bool LinkHarvester::IsInPageLink(const QString& address, bool onclick)
{
    return !onclick && withoutAbout(address).startsWith(QLatin1Char('#'));
}

bool LinkHarvester::ReadAnchorLinksParsed(const QString& cutText, QStringList& urls, QStringList& titles,
                                          bool keepRepeats)
{
    urls.clear();
    titles.clear();
    const core::HtmlDocument doc(cutText);
    const QList<core::HtmlElement> anchors = doc.anchors();
    if (anchors.isEmpty())
        return false;
    QSet<QString> seen;
    for (const core::HtmlElement& anchor : anchors) {
        // A link the text ends inside (a page cut short) is none: its end, and maybe its title's, never came.
        if (!anchor.hasAttribute(QStringLiteral("href")) ||
            IsInPageLink(anchor.href(), anchor.hasAttribute(QStringLiteral("onclick"))) || anchor.endsWithTheText())
            continue;
        urls.append(QString());
        titles.append(QString());
        readLink(anchor, keepRepeats ? nullptr : &seen, urls.last(), titles.last());
    }
    return true;
}

QString LinkHarvester::ChapterAnchorsMarkup(const QString& html)
{
    const core::HtmlDocument doc(html);
    QString out;
    for (const core::HtmlElement& anchor : doc.anchors()) {
        if (!anchor.hasAttribute(QStringLiteral("href")) ||
            IsInPageLink(anchor.href(), anchor.hasAttribute(QStringLiteral("onclick"))) || anchor.endsWithTheText())
            continue;
        out += anchor.outerHtml() + QStringLiteral("<br>\r\n");
    }
    return out;
}

StoredAddresses StoredAddresses::fromList(QString list, QList<qsizetype> starts, bool indexed)
{
    StoredAddresses stored;
    stored.list_ = std::move(list);
    stored.starts_ = std::move(starts);
    stored.indexed_ = false;
    if (indexed)
        stored.buildIndex();
    return stored;
}

QStringView StoredAddresses::at(qsizetype i) const
{
    const qsizetype end = (i + 1 < starts_.size() ? starts_[i + 1] : list_.size()) - 2; // its "||"
    return QStringView(list_).sliced(starts_[i], end - starts_[i]);
}

void StoredAddresses::buildIndex()
{
    if (indexed_)
        return;
    index_.reserve(starts_.size());
    for (qsizetype i = 0; i < starts_.size(); ++i)
        index(at(i));
    indexed_ = true;
}

void StoredAddresses::add(const QString& address)
{
    buildIndex();
    owned_.append(address.isNull() ? QStringLiteral("") : address);
    index(owned_.constLast());
}

namespace {

// Links between those matched in order that are looked for in the list one by one (a pass over it each); more and
// the index is cheaper.
constexpr qsizetype kMaxLinksOutOfOrder = 64;

} // namespace

void StoredAddresses::index(QStringView address)
{
    // Most addresses are their own compared form, lower case already: they are looked up where they stand.
    bool plain = core::IsAddressKey(address);
    for (qsizetype i = 0; plain && i < address.size(); ++i) {
        const char16_t c = address[i].unicode();
        plain = c < 0x80 && !(c >= u'A' && c <= u'Z');
    }
    if (plain) {
        index_.insert(address, address);
        return;
    }
    owned_.append(key(address.toString()));
    index_.insert(owned_.constLast(), address);
}

bool StoredAddresses::matchInOrder(const QStringList& urls, const QStringList& keys, QList<char>& found,
                                   QStringList& olds) const
{
    return matchInOrderFrom(urls, keys, 0, found, olds);
}

bool StoredAddresses::matchInOrderFrom(const QStringList& urls, const QStringList& keys, qsizetype firstStored,
                                       QList<char>& found, QStringList& olds) const
{
    // Where each stored address is met in its turn by a link of the same text that is its own compared form, every
    // stored address is its own compared form and no two stored texts are the same page: the index would give each
    // link that meets its turn its own text, and any other link the one stored address whose text is its compared
    // form, if any. A move, an address added one by one or one not met in its turn leaves it to the index.
    if (!ok || !movedTo.isEmpty() || !owned_.isEmpty() || starts_.isEmpty() || keys.size() < urls.size() ||
        firstStored < 0 || firstStored > starts_.size())
        return false;
    // Lower case as it stands: the text comes back shared. (The caller vouches for the addresses before
    // firstStored.)
    if (firstStored == 0) {
        if (core::LowerCase(list_).constData() != list_.constData())
            return false;
    } else if (firstStored < starts_.size()) {
        const QString rest = QStringView(list_).sliced(starts_[firstStored]).toString();
        if (core::LowerCase(rest).constData() != rest.constData())
            return false;
    }
    QList<qsizetype> between;
    qsizetype next = firstStored;
    for (qsizetype i = 0; i < urls.size(); ++i) {
        const QString& url = urls.at(i);
        if (url.isEmpty())
            continue;
        // Its compared form (the link's key, lower-cased; the list is lower case) is the address itself. A link
        // that is its own key shares its text.
        const QString& key = keys.at(i);
        if (next < starts_.size() && at(next) == url && (key.constData() == url.constData() || key == url)) {
            ++next;
            continue;
        }
        if (between.size() == kMaxLinksOutOfOrder)
            return false;
        between.append(i);
    }
    if (next < starts_.size())
        return false;
    QList<std::pair<qsizetype, QString>> looked;
    looked.reserve(between.size());
    for (const qsizetype i : between) {
        const QString key = core::LowerCase(keys.at(i));
        looked.append({i, indexOf(key, 0, starts_.size()) >= 0 ? key : QString()});
    }
    qsizetype nextBetween = 0;
    for (qsizetype i = 0; i < urls.size(); ++i) {
        if (urls.at(i).isEmpty())
            continue;
        if (nextBetween < looked.size() && looked[nextBetween].first == i) {
            const QString& old = looked[nextBetween++].second;
            if (old.isEmpty())
                continue;
            found[i] = 1;
            if (old != urls.at(i))
                olds[i] = old;
            continue;
        }
        found[i] = 1;
    }
    return true;
}

qsizetype StoredAddresses::indexOf(QStringView address, qsizetype from, qsizetype to) const
{
    // Each stored address of its length, by its end first (a novel's addresses differ there).
    const qsizetype tail = std::min<qsizetype>(address.size(), 12);
    const QStringView addressTail = address.last(tail);
    for (qsizetype j = std::max<qsizetype>(0, from); j < std::min(to, starts_.size()); ++j) {
        const QStringView stored = at(j);
        if (stored.size() == address.size() && stored.last(tail) == addressTail && stored == address)
            return j;
    }
    return -1;
}

QStringView StoredAddresses::head(qsizetype count) const
{
    if (count >= starts_.size())
        return list_;
    return QStringView(list_).first(count <= 0 ? 0 : starts_[count]);
}

QString StoredAddresses::storedBeforeMove(const QString& address) const
{
    if (movedTo.isEmpty() || !address.startsWith(movedTo, Qt::CaseInsensitive))
        return QString();
    return stored(movedFrom + address.mid(movedTo.size()));
}

QStringView StoredAddresses::storedViewAs(const QString& address, const QString& key) const
{
    const auto found = index_.constFind(QStringView(key));
    if (found != index_.constEnd())
        return *found;
    if (movedTo.isEmpty() || !address.startsWith(movedTo, Qt::CaseInsensitive))
        return QStringView();
    const auto moved = index_.constFind(StoredAddresses::key(movedFrom + address.mid(movedTo.size())));
    return moved != index_.constEnd() ? *moved : QStringView();
}

namespace {

// One indexed query: the novel's rows in display order.
const QString kStoredAddressQuery =
    QStringLiteral("select ComeFrom from book_novelcontent where NovelID=? order by Displayorder");

StoredAddresses storedFromRows(const QStringList& rows)
{
    qsizetype size = 2;
    for (const QString& row : rows)
        size += row.size() + 2;
    QString list = QStringLiteral("||");
    list.reserve(size);
    QList<qsizetype> starts;
    starts.reserve(rows.size());
    for (const QString& row : rows) {
        starts.append(list.size());
        list.append(row).append(QLatin1String("||"));
    }
    return StoredAddresses::fromList(std::move(list), starts);
}

} // namespace

StoredAddresses LinkHarvester::ReadStoredAddresses(core::ProgramContext& ctx, const QString& novelId,
                                                   const std::function<void()>& yield)
{
    QStringList rows;
    if (!core::ReadTextColumn(rows, kStoredAddressQuery, ctx.DBConnection, {novelId}, yield)) {
        StoredAddresses failed;
        failed.ok = false;
        return failed;
    }
    // Joining and indexing the addresses of a long novel takes longer than a window may freeze: it runs aside.
    StoredAddresses stored;
    core::runAside([&stored, &rows] { stored = storedFromRows(rows); }, yield, rows.size() * 16);
    return stored;
}

StoredAddresses LinkHarvester::ReadStoredAddressesAt(const QString& databasePath, const QString& novelId, bool indexed)
{
    // The rows go straight into the joined text as they are read: no list of them is kept, and the index views the
    // joined text.
    StoredAddresses failed;
    failed.ok = false;
    core::Database db;
    if (!db.open(databasePath))
        return failed;
    // Whenever it was kept, the digest is checked against these rows by its hash of them.
    const QByteArray digest = ListDigests::read(db, novelId);
    core::SqlStatus status;
    // One statement: counting the rows first to size the text took a sixth of the read (a pass over the index that
    // compares every entry's novel), more than the text's growth copies; freed memory stays with the process, so
    // the growth reuses what the last read left.
    sqlite3_stmt* stmt = db.prepare(kStoredAddressQuery, {novelId}, status);
    if (!stmt)
        return failed;
    QString list = QStringLiteral("||");
    QList<qsizetype> starts;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        starts.append(list.size());
        core::Recordset::appendColumnText(stmt, list);
        list.append(QLatin1String("||"));
    }
    db.release(stmt);
    if (rc != SQLITE_DONE)
        return failed;
    StoredAddresses stored = StoredAddresses::fromList(std::move(list), std::move(starts), indexed);
    stored.digest = digest;
    return stored;
}

bool LinkHarvester::GetLinks2(core::ProgramContext& ctx, const QString& novelId, const QString& needDelUrl,
                              const QString& html, const QString& pageUrl, QList<LinkRecord>& subLinks,
                              const bool& stop, const std::function<void()>& yield)
{
    QString root, dir;
    core::SplitPageUrl(pageUrl, root, dir);
    const core::HtmlDocument doc(html);
    if (stop)
        return false;
    const QList<core::HtmlElement> links = doc.links();
    if (links.isEmpty())
        return false;
    subLinks = QList<LinkRecord>(links.size());
    QSet<QString> seen;
    for (qsizetype i = 0; i < links.size(); ++i) {
        if (yield)
            yield();
        readLink(links[i], &seen, subLinks[i].Url, subLinks[i].Title);
        if (subLinks[i].Url.contains(QLatin1String("window."), Qt::CaseInsensitive))
            subLinks[i].Url.clear();
    }

    const StoredAddresses stored = ReadStoredAddresses(ctx, novelId, yield);
    const SkipAddresses skipped(needDelUrl);
    const QString lowerDir = dir.toLower() + QLatin1Char('/');
    for (LinkRecord& link : subLinks) {
        if (yield)
            yield();
        if (link.Url.isEmpty())
            continue;
        // Links with another scheme (javascript:, mailto:, file:) resolve to nothing.
        QString u = core::ResolveUrl(pageUrl, link.Url);
        if (LinkFilter::DropFileLink(u) || !u.toLower().startsWith(lowerDir) || u.endsWith(QLatin1Char('/')) ||
            skipped.contains(u) || stored.contains(u))
            u.clear();
        link.Url = u;
    }
    return true;
}

QString LinkHarvester::GetCssUrl(const QString& html, const QString& pageUrl)
{
    // The first style sheet a link tag the parser reads names: one of rel "stylesheet", or an address of a ".css"
    // file. A link in a comment or a script is none, and neither is a chapter's link.
    for (const core::MarkupTag& tag : core::StartTags(html, {"link"_L1}, {"href"_L1, "rel"_L1})) {
        if (tag.name != QLatin1String("link"))
            continue;
        QString href, rel;
        for (const core::MarkupAttribute& a : tag.attributes)
            (a.name == QLatin1String("href") ? href : rel) = a.decoded.trimmed();
        qsizetype pathEnd = 0;
        while (pathEnd < href.size() && href[pathEnd] != u'?' && href[pathEnd] != u'#')
            ++pathEnd;
        const bool sheet = rel.split(u' ', Qt::SkipEmptyParts).contains(QLatin1String("stylesheet"), Qt::CaseInsensitive);
        if (!href.isEmpty() && (sheet || QStringView(href).first(pathEnd).endsWith(u".css"_s, Qt::CaseInsensitive)))
            return core::ResolveUrl(pageUrl, href);
    }
    return QString();
}

} // namespace update
