#include "update/contentslist.h"

#include "core/text/charactercount.h"
#include "core/text/pagescript.h"
#include "core/net/httpfetcher.h"
#include "core/html/markuptext.h"
#include "core/tasks/runaside.h"
#include "core/text/stringroutines.h"
#include "core/text/webroutines.h"
#include "update/feedreader.h"
#include "update/listdigest.h"
#include "update/novelupdater.h"
#include "update/plainanchorreader.h"
#include "update/textutil.h"
#include "update/volumedetector.h"

#include <QHash>
#include <QSet>

#include <optional>

namespace update {

namespace {

constexpr int kMaxLinkText = 250;

} // namespace

namespace {

// Whether the text before a removed block and the text after it could read as one piece of markup: a "<" read as
// text before it ("<" + "!--" would begin a comment that takes in what follows), or a reference begun.
bool couldJoin(QStringView before)
{
    qsizetype i = before.size();
    while (i > 0 && i > before.size() - 40 && (before[i - 1].isLetterOrNumber() || before[i - 1] == u'#') &&
           before[i - 1].unicode() < 0x80)
        --i;
    return i > 0 && (before[i - 1] == u'&' || (i == before.size() && before[i - 1] == u'<'));
}

// The text past the comments and blanks it begins with.
QString withoutLeadingComments(const QString& text)
{
    qsizetype at = 0;
    for (;;) {
        while (at < text.size() && text[at].isSpace())
            ++at;
        if (!QStringView(text).sliced(at).startsWith(u"<!--"))
            break;
        const qsizetype close = text.indexOf(QLatin1StringView("-->"), at + 4);
        if (close < 0)
            break;
        at = close + 3;
    }
    return at == 0 ? text : text.sliced(at);
}

} // namespace

void ContentsListReader::takeScriptBlocks(const QString& page, QStringList& scripts, QString& rest,
                                          core::BufferPool* buffers)
{
    // The blocks are cut out in one pass, where the parser ends them: a "</script >" ends one, a "<script>" in a
    // comment or a textarea begins none.
    scripts.clear();
    const QList<core::TextSpan> found = core::ScriptElementSpans(page);
    if (found.isEmpty()) {
        rest = page;
        return;
    }
    rest = buffers ? buffers->text(page.size()) : QString();
    rest.reserve(page.size());
    qsizetype from = 0;
    for (const core::TextSpan& block : found) {
        scripts.append(page.sliced(block.from, block.to - block.from));
        rest.append(QStringView(page).mid(from, block.from - from));
        // Where the text around a block could join into other markup, an empty comment keeps the two apart, as
        // the block did.
        if (couldJoin(rest))
            rest.append(QLatin1StringView("<!---->"));
        from = block.to;
    }
    rest.append(QStringView(page).mid(from));
}

void ContentsListReader::findMissingMarkers(const QString& page, const QString& ListStart, const QString& ListEnd,
                                            bool& startMissed, bool& endMissed)
{
    startMissed = false;
    endMissed = false;
    qsizetype from = 0;
    if (!ListStart.isEmpty()) {
        const qsizetype at = core::IndexOfNoCase(page, ListStart);
        startMissed = at < 0;
        from = at < 0 ? 0 : at + ListStart.size();
    }
    // The end is looked for after the start only where the cut takes both.
    if (!ListEnd.isEmpty() && !startMissed)
        endMissed = core::IndexOfNoCase(page, ListEnd, ListStart.isEmpty() ? 0 : from) < 0;
}

QString ContentsListReader::cutList(const QString& page, const QString& ListStart, const QString& ListEnd,
                                    bool& startMissed, bool& endMissed)
{
    if (ListStart.isEmpty() || ListEnd.isEmpty()) {
        findMissingMarkers(page, ListStart, ListEnd, startMissed, endMissed);
        return NovelUpdater::CutListText(page, ListStart, ListEnd);
    }
    // Both markers, as most rules have them: the cut's own search says which it missed (a long page is searched
    // once, not twice).
    qsizetype startAt = -1, endAt = -1;
    const QString cut = core::GetBetween(page, ListStart, ListEnd, startAt, endAt);
    startMissed = startAt < 0;
    endMissed = !startMissed && endAt < 0;
    return cut.isEmpty() ? page : cut;
}

QString ContentsListReader::normalizeCutText(const QString& cutText, const QString& charsetSetting, bool big5)
{
    QString t = core::NormalizeText(cutText, charsetSetting);
    // The titles turn simplified; the addresses (attribute values) stay as the site gave them.
    if (big5)
        t = core::ConvertHtmlTextScript(t, false);
    return t;
}

// What the reading of a list saw of each link beside its address and title: what a digest of its head is made of.
// The lists begin at slot `first` (the slots before it came from a digest).
struct ContentsListReader::Reading
{
    bool plain = false;   // every anchor of the plain shape, read straight from the text
    bool decoded = false; // a decoder of script lists rebuilt the arrays
    bool oneText = false; // the anchors were read in the text the volumes were found in (CutListText)
    qsizetype first = 0;
    QList<qsizetype> ends; // just past each link's "</a>" in the list's text (-1: the text after it reads otherwise)
    QList<quint64> states; // the reader's state there (PlainAnchorReader::Link::state)
    QList<qsizetype> positions; // where the volume reading found each link's address (1-based; 0: not found)
    QList<qsizetype> lengths;   // each link's address as read
    QList<char> scriptCalls;    // its address as read is a script call, which the page's scripts decode
    QList<char> repeated;       // emptied as a repeat of another link
    QList<char> found;          // found stored
    QStringList olds;           // stored under that older form
    // The digest the head came from, with the stored addresses it stands for.
    std::optional<ListDigest> digest;

    void noteRead(const QStringList& read, const QList<qsizetype>& anchorEnds, const QList<quint64>& anchorStates,
                  qsizetype offset)
    {
        ends = anchorEnds;
        states = anchorStates;
        lengths.resize(read.size());
        scriptCalls.resize(read.size());
        for (qsizetype i = 0; i < read.size(); ++i) {
            if (ends[i] >= 0)
                ends[i] += offset;
            lengths[i] = read[i].size();
            scriptCalls[i] = LinkFilter::isScriptCall(read[i]);
        }
    }
};

ContentsList ContentsListReader::read(const ContentsListInput& in) const
{
    ContentsList out;
    takeScriptBlocks(in.ListHtml, out.scripts, out.pageText, in.buffers);
    const QString cut =
        normalizeCutText(cutList(out.pageText, in.ListStart, in.ListEnd, out.listStartMissed, out.listEndMissed),
                         in.charsetSetting, in.big5);
    // A feed is XML, whose reader takes its comments itself (a feed may follow a comment or two); a list is read
    // as the parser reads it.
    const QString feedText = withoutLeadingComments(cut);
    const bool feed = NovelUpdater::IsFeedText(feedText);
    out.CutListText = feed ? feedText : core::MarkupAsParsed(cut);
    out.VolumeStart = in.VolumeStart;
    out.VolumeEnd = in.VolumeEnd;

    if (feed) {
        out.feed = true;
        // A feed lists its items itself: the rule's list markers mean nothing to it.
        out.listStartMissed = false;
        out.listEndMissed = false;
        if (FeedReader::ParseRssFeed(out.CutListText, out.feedTitle, out.FeedItems) != 0) {
            out.failure = ContentsListFailure::NoChapters;
            return out;
        }
        const qsizetype n = out.FeedItems.size();
        out.LinkUrls = QStringList(n);
        out.LinkTitles = QStringList(n);
        out.LinkVolumes = QStringList(n);
        for (qsizetype i = 0; i < n; ++i) {
            out.LinkUrls[i] = out.FeedItems[i].Link;
            out.LinkTitles[i] = out.FeedItems[i].Title;
        }
        Reading reading;
        cleanLinks(in.charsetSetting, out, 0, reading);
        out.AllLinkUrls = out.LinkUrls;
        if (in.newChapters)
            selectNew(out, in.storedAddresses ? in.storedAddresses() : StoredAddresses{}, in.NeedDelUrl);
        return out;
    }

    Reading reading;
    // Most lists hold no comment: the text the anchors are read in is the one the volumes are found in.
    const bool oneText = cut.constData() == out.CutListText.constData() || cut == out.CutListText;
    reading.oneText = oneText;
    // The stored addresses are waited for only where a digest is to be read or made; the whole list is read
    // meanwhile otherwise.
    std::optional<StoredAddresses> stored;
    if (in.newChapters && in.useDigest && in.storedAddresses && oneText) {
        stored = in.storedAddresses();
        ContentsList rest = out;
        if (readAfterHead(in, rest, *stored, reading)) {
            rest.digest = makeDigest(in, rest, *stored, reading);
            return rest;
        }
        reading = Reading();
        reading.oneText = oneText;
    }
    if (!readAnchors(in, cut, out, reading))
        return out;
    cleanLinks(in.charsetSetting, out, 0, reading);
    out.AllLinkUrls = out.LinkUrls;
    if (!in.newChapters)
        return out;
    if (!stored)
        stored = in.storedAddresses ? in.storedAddresses() : StoredAddresses{};
    selectNew(out, *stored, in.NeedDelUrl, &reading);
    if (in.storedAddresses)
        out.digest = makeDigest(in, out, *stored, reading);
    return out;
}

bool ContentsListReader::readAnchors(const ContentsListInput& in, const QString& cut, ContentsList& out,
                                     Reading& reading) const
{
    QStringList& urls = out.LinkUrls;
    QStringList& titles = out.LinkTitles;
    // The anchors as the parser reads the list, its comments where they stand.
    QList<qsizetype> ends;
    QList<quint64> states;
    bool none = true;
    reading.plain =
        LinkHarvester::ReadPlainAnchorLinks(cut, PlainAnchorReader::kStartState, urls, titles, ends, states, none);
    if (!reading.plain) {
        none = !LinkHarvester::ReadAnchorLinksParsed(cut, urls, titles, true);
        ends = QList<qsizetype>(urls.size(), -1);
        states = QList<quint64>(urls.size(), 0);
    }
    // A head is made of the list's text where the anchors and the volumes are read in the same one.
    if (!reading.oneText)
        ends.fill(-1);
    if (none) {
        out.failure = ContentsListFailure::NoChapters;
        return false;
    }
    if (urls.isEmpty()) {
        out.failure = ContentsListFailure::NoLinks;
        return false;
    }
    out.LinkVolumes = QStringList(urls.size());
    reading.noteRead(urls, ends, states, 0);

    // The volumes are found on the links as read while the link loop resolves and filters them: neither reads
    // what the other writes.
    const QStringList read = urls;
    QString& start = out.VolumeStart;
    QString& end = out.VolumeEnd;
    QStringList& volumes = out.LinkVolumes;
    const QString& shown = out.CutListText;
    QList<qsizetype>& positions = reading.positions;
    core::AsideWork volumeWork([&shown, &read, &start, &end, &volumes, &positions] {
        VolumeDetector::DetectVolumesFrom(shown, read, 0, start, end, volumes, &positions);
    });

    LinkContext c = in.links;
    c.scripts = out.scripts;
    if (titles.size() < urls.size())
        titles.resize(urls.size());
    urls.detach();
    titles.detach();
    core::runInRanges(urls.size(), [this, &urls, &titles, &c](qsizetype from, qsizetype to) {
        filter_.RunLinkRange(urls, titles, c, from, to);
    });
    volumeWork.finish({});

    ScriptPage page;
    page.scripts = out.scripts;
    page.hadScripts = !out.scripts.isEmpty();
    page.pageText = out.pageText;
    page.ListUrl = in.links.ListUrl;
    page.SiteRoot = in.links.SiteRoot;
    page.BaseUrl = in.links.BaseUrl;
    reading.decoded = scripts_.DecodeScriptLists(page, titles, urls, volumes) != ScriptListDecoder::None;
    // The decoders rebuild the arrays together; keep them aligned whatever they did.
    titles.resize(urls.size());
    volumes.resize(urls.size());
    return true;
}

bool ContentsListReader::readAfterHead(const ContentsListInput& in, ContentsList& out, const StoredAddresses& stored,
                                       Reading& reading) const
{
    const std::optional<ListDigest> digest = ListDigest::fromBytes(stored.digest);
    if (!digest || digest->key != digestKey(in))
        return false;
    const ListDigest& d = *digest;
    const QString& cut = out.CutListText;
    if (d.textLength > cut.size() || ListDigest::hash(QStringView(cut).first(d.textLength)) != d.textHash)
        return false;
    ScriptPage page;
    page.hadScripts = !out.scripts.isEmpty();
    page.pageText = out.pageText;
    page.ListUrl = in.links.ListUrl;
    if (scripts_.kindOf(page) != ScriptListDecoder::None)
        return false;
    if (!stored.ok || !stored.movedTo.isEmpty() || stored.size() < d.stored ||
        ListDigest::hash(stored.head(d.stored)) != d.storedHash)
        return false;

    // The links after the head, read as the whole list's reading reads them.
    QStringList urls, titles;
    QList<qsizetype> ends;
    QList<quint64> states;
    bool none = true;
    if (!LinkHarvester::ReadPlainAnchorLinks(QStringView(cut).sliced(d.textLength), d.state, urls, titles, ends, states,
                                             none))
        return false;
    reading.plain = true;
    reading.first = d.links;
    reading.noteRead(urls, ends, states, d.textLength);
    QStringList volumes(urls.size());
    VolumeDetector::DetectVolumesFrom(cut, urls, d.lastPosition, out.VolumeStart, out.VolumeEnd, volumes,
                                      &reading.positions);
    LinkContext c = in.links;
    c.scripts = out.scripts;
    core::runInRanges(urls.size(), [this, &urls, &titles, &c](qsizetype from, qsizetype to) {
        filter_.RunLinkRange(urls, titles, c, from, to);
    });

    const qsizetype total = d.links + urls.size();
    out.LinkUrls = QStringList(d.links) + urls;
    out.LinkTitles = QStringList(d.links) + titles;
    out.LinkVolumes = QStringList(d.links) + volumes;
    cleanLinks(in.charsetSetting, out, d.links, reading);
    // A link after the head that names a page of the head is a repeat the whole list's reading decides otherwise.
    for (qsizetype i = d.links; i < total; ++i)
        if (!out.keys[i].isEmpty() && stored.indexOf(core::LowerCase(out.keys[i]), 0, d.stored) >= 0)
            return false;
    dropRepeatedLinks(out.LinkUrls, out.keys, d.links, &reading.repeated);

    // The head's addresses are the stored ones it stands for, each its own compared form.
    out.AllLinkUrls = out.LinkUrls;
    qsizetype next = 0;
    qsizetype dropped = 0;
    for (qsizetype i = 0; i < d.links; ++i) {
        if (dropped < d.dropped.size() && d.dropped[dropped] == i) {
            ++dropped;
            continue;
        }
        out.AllLinkUrls[i] = stored.address(next++).toString();
        out.keys[i] = out.AllLinkUrls[i];
    }

    // The links after the head meet the stored addresses after the head's in their turn, or the whole list is
    // compared.
    const QStringList restUrls = out.LinkUrls.mid(d.links);
    const QStringList restKeys = out.keys.mid(d.links);
    QList<char> found(restUrls.size(), 0);
    QStringList olds(restUrls.size());
    if (!stored.matchInOrderFrom(restUrls, restKeys, d.stored, found, olds))
        return false;
    reading.found = found;
    reading.olds = olds;
    reading.digest = d;
    out.storedRead = true;
    out.StoredAddressList = stored.list();
    out.headFromDigest = true;
    dropStored(out, QList<char>(d.links, 1) + found, QStringList(d.links) + olds, in.NeedDelUrl);
    return true;
}

void ContentsListReader::cleanLinks(const QString& charsetSetting, ContentsList& out, qsizetype first,
                                    Reading& reading) const
{
    QStringList& urls = out.LinkUrls;
    QStringList& titles = out.LinkTitles;
    titles.resize(urls.size());
    out.LinkVolumes.resize(urls.size());
    out.keys = QStringList(urls.size());
    QStringList& keys = out.keys;
    urls.detach();
    titles.detach();
    // Each link on its own, its key taken once for every later comparison.
    const auto cleanRange = [&urls, &titles, &keys, &charsetSetting, first](qsizetype from, qsizetype to) {
        for (qsizetype i = first + from; i < first + to; ++i) {
            QString url = HttpFetcher::CleanDownloadUrl(core::NormalizeText(urls[i], charsetSetting));
            url.truncate(core::WholeCut(url, kMaxLinkText));
            QString title = cleanTitle(core::NormalizeText(titles[i], charsetSetting));
            title.truncate(core::WholeCut(title, kMaxLinkText));
            if (!url.isEmpty()) {
                // Most addresses are their own key: they share it, sparing a copy of every address.
                QString key = core::AddressKey(url);
                keys[i] = key == url ? url : std::move(key);
            }
            urls[i] = std::move(url);
            titles[i] = std::move(title);
        }
    };
    core::runInRanges(urls.size() - first, cleanRange);
    if (first == 0)
        dropRepeatedLinks(urls, keys, 0, &reading.repeated);
}

void ContentsListReader::dropRepeatedLinks(QStringList& urls, const QStringList& keys)
{
    dropRepeatedLinks(urls, keys, 0, nullptr);
}

void ContentsListReader::dropRepeatedLinks(QStringList& urls, const QStringList& keys, qsizetype first,
                                           QList<char>* repeated)
{
    if (repeated)
        *repeated = QList<char>(urls.size() - first, 0);
    const auto drop = [&](qsizetype i) {
        urls[i].clear();
        if (repeated)
            (*repeated)[i - first] = 1;
    };
    // Links are compared by the page they name, however they are written.
    QHash<QStringView, qsizetype> last;
    last.reserve(urls.size() - first);
    qsizetype linked = 0;
    for (qsizetype i = first; i < urls.size(); ++i) {
        if (!keys[i].isEmpty()) {
            last.insert(keys[i], i);
            ++linked;
        }
    }
    if (last.size() == linked)
        return; // every page linked once, as in nearly every list: nothing to drop
    // A "newest chapters" block above the full list: a run of at least two links at the top that all stand again
    // further down. Those chapters are taken where the full list has them, in its order and under its volume.
    qsizetype block = first, run = 0;
    for (qsizetype i = first; first == 0 && i < urls.size(); ++i) {
        if (keys[i].isEmpty())
            continue;
        if (last.value(keys[i]) == i)
            break;
        ++run;
        block = i + 1;
    }
    if (run < 2)
        block = first;
    for (qsizetype i = first; i < block; ++i)
        if (!urls[i].isEmpty())
            drop(i);
    // Any other repeat: its first link counts. Only keys that stand again further on need to be remembered.
    QSet<QStringView> seen;
    for (qsizetype i = block; i < urls.size(); ++i) {
        if (urls[i].isEmpty())
            continue;
        const QStringView key = keys[i];
        const auto at = last.constFind(key);
        if (at != last.constEnd() && *at == i && !seen.contains(key))
            continue; // its only link from here on
        if (seen.contains(key))
            drop(i);
        else
            seen.insert(key);
    }
}

void ContentsListReader::selectNew(ContentsList& list, StoredAddresses stored, const QString& NeedDelUrl)
{
    selectNew(list, std::move(stored), NeedDelUrl, nullptr);
}

void ContentsListReader::selectNew(ContentsList& list, StoredAddresses stored, const QString& NeedDelUrl,
                                   Reading* reading)
{
    list.storedRead = stored.ok;
    if (!stored.ok)
        return;
    list.StoredAddressList = stored.list();
    QStringList& urls = list.LinkUrls;
    QStringList& titles = list.LinkTitles;
    if (stored.size() > 0) {
        // A chapter stored under an older form of its address (‹http://h//h2/p› for ‹//h2/p›, ‹./› or ‹../› left
        // in it, or the folder of a contents page that has moved) takes the address the page gives now, so that
        // fetching it again and every later comparison use that one. Each link is looked up on its own: a long list
        // goes in ranges to several threads at once, each noting only whether its link is stored and, where it
        // was stored under another form, that form.
        QList<char> found(urls.size(), 0);
        QStringList olds(urls.size());
        const QStringList& keys = list.keys;
        // A page that links the stored chapters in their stored order (the new ones after them, as nearly always)
        // is compared with the stored list as it stands, without indexing every stored address.
        if (!stored.matchInOrder(urls, keys, found, olds)) {
            stored.buildIndex();
            core::runInRanges(urls.size(), [&urls, &keys, &found, &olds, &stored](qsizetype from, qsizetype to) {
                for (qsizetype i = from; i < to; ++i) {
                    if (urls.at(i).isEmpty())
                        continue;
                    // Most keys are lower case already: no copy for those. The page moved: a chapter it links in
                    // its new folder may be stored under the old one.
                    const QStringView old = stored.storedViewAs(urls.at(i), core::LowerCase(keys.at(i)));
                    if (old.isEmpty())
                        continue;
                    found[i] = 1;
                    if (old != urls.at(i))
                        olds[i] = old.toString();
                }
            });
        }
        if (reading) {
            reading->found = found;
            reading->olds = olds;
        }
        return dropStored(list, found, olds, NeedDelUrl);
    }
    stripNewMarks(urls, titles);
    applySkipList(urls, titles, NeedDelUrl);
}

quint64 ContentsListReader::digestKey(const ContentsListInput& in) const
{
    const LinkContext& c = in.links;
    return ListDigest::keyOf({in.ListStart, in.ListEnd, in.charsetSetting, in.big5 ? u"big5" : u"", in.VolumeStart,
                              in.VolumeEnd, in.NeedDelUrl, c.ListUrl, c.PageUrl, c.BaseUrl, c.SiteRoot, c.NovelName,
                              c.FilterTitles, c.FilterUrls, filter_.configuration()});
}

QByteArray ContentsListReader::makeDigest(const ContentsListInput& in, const ContentsList& out,
                                          const StoredAddresses& stored, const Reading& reading) const
{
    // The head grows from the one the reading began with, link by link, while each link is the next stored address
    // as it stands (its own compared form in lower case, no older form of it stored), or one the loop dropped for
    // itself; its anchor's end and the place the volume reading found it stay what the text after them leaves them.
    if (!reading.plain || reading.decoded || !stored.ok || !stored.movedTo.isEmpty() || reading.found.isEmpty())
        return QByteArray();
    ListDigest d;
    if (reading.digest)
        d = *reading.digest;
    QList<qsizetype> pendingDropped;
    const qsizetype n = out.AllLinkUrls.size();
    for (qsizetype i = reading.first; i < n; ++i) {
        const qsizetype r = i - reading.first;
        const qsizetype end = reading.ends.value(r, -1);
        const qsizetype at = reading.positions.value(r, 0);
        if (end < 0 || reading.scriptCalls.value(r) || reading.repeated.value(r) || at <= 0 ||
            at - 1 + reading.lengths.value(r) > end)
            break;
        const QString& url = out.AllLinkUrls[i];
        if (url.isEmpty()) {
            pendingDropped.append(i);
            continue;
        }
        if (d.stored >= stored.size() || stored.address(d.stored) != url || out.keys[i] != url ||
            !reading.found.value(r) || !reading.olds.value(r).isEmpty() ||
            core::LowerCase(url).constData() != url.constData())
            break;
        ++d.stored;
        d.links = i + 1;
        d.textLength = end;
        d.lastPosition = at;
        d.state = reading.states.value(r);
        d.dropped += pendingDropped;
        pendingDropped.clear();
    }
    if (d.stored == 0)
        return QByteArray();
    if (!reading.digest || d.links != reading.digest->links) {
        d.textHash = ListDigest::hash(QStringView(out.CutListText).first(d.textLength));
        d.storedHash = ListDigest::hash(stored.head(d.stored));
    }
    d.key = digestKey(in);
    return d.toBytes();
}

void ContentsListReader::dropStored(ContentsList& list, const QList<char>& found, const QStringList& olds,
                                    const QString& NeedDelUrl)
{
    QStringList& urls = list.LinkUrls;
    for (qsizetype i = 0; i < urls.size(); ++i) {
        if (!found.at(i))
            continue;
        if (!olds.at(i).isEmpty())
            list.renamed.append({olds.at(i), urls.at(i)});
        urls[i].clear();
    }
    stripNewMarks(urls, list.LinkTitles);
    applySkipList(urls, list.LinkTitles, NeedDelUrl);
}

void ContentsListReader::stripNewMarks(const QStringList& urls, QStringList& titles)
{
    // A trailing "new" mark is no part of a new chapter's title.
    for (qsizetype i = 0; i < urls.size() && i < titles.size(); ++i) {
        QString& title = titles[i];
        if (!urls[i].isEmpty() && title.size() > 3 && title.endsWith(QLatin1String("new"), Qt::CaseInsensitive))
            title.chop(3);
    }
}

void ContentsListReader::applySkipList(QStringList& urls, const QStringList& titles, const QString& NeedDelUrl)
{
    const SkipAddresses skipped(NeedDelUrl);
    if (skipped.isEmpty())
        return;
    urls.detach();
    // Each address is compared by its key: a long list in ranges on several threads at once.
    core::runInRanges(urls.size(), [&urls, &titles, &skipped](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i) {
            QString& url = urls[i];
            if (!url.isEmpty() && !titles.value(i).isEmpty() && skipped.contains(url))
                url.clear();
        }
    });
}

} // namespace update
