#include "update/contentslist.h"

#include "core/text/charactercount.h"
#include "core/text/pagescript.h"
#include "core/net/httpfetcher.h"
#include "core/html/markuptext.h"
#include "core/tasks/runaside.h"
#include "core/text/stringroutines.h"
#include "core/text/webroutines.h"
#include "update/feedreader.h"
#include "update/novelupdater.h"
#include "update/textutil.h"
#include "update/volumedetector.h"

#include <QHash>
#include <QSet>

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

void ContentsListReader::takeScriptBlocks(const QString& page, QStringList& scripts, QString& rest)
{
    // The blocks are cut out in one pass, where the parser ends them: a "</script >" ends one, a "<script>" in a
    // comment or a textarea begins none.
    scripts.clear();
    const QList<core::TextSpan> found = core::ScriptElementSpans(page);
    if (found.isEmpty()) {
        rest = page;
        return;
    }
    rest.clear();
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

ContentsList ContentsListReader::read(const ContentsListInput& in) const
{
    ContentsList out;
    takeScriptBlocks(in.ListHtml, out.scripts, out.pageText);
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
    } else if (!readAnchors(in, cut, out)) {
        return out;
    }
    cleanLinks(in.charsetSetting, out);
    out.AllLinkUrls = out.LinkUrls;
    if (!in.newChapters)
        return out;
    selectNew(out, in.storedAddresses ? in.storedAddresses() : StoredAddresses{}, in.NeedDelUrl);
    return out;
}

bool ContentsListReader::readAnchors(const ContentsListInput& in, const QString& cut, ContentsList& out) const
{
    QStringList& urls = out.LinkUrls;
    QStringList& titles = out.LinkTitles;
    // The anchors as the parser reads the list, its comments where they stand.
    if (!LinkHarvester::ReadAnchorLinks(cut, urls, titles, true)) {
        out.failure = ContentsListFailure::NoChapters;
        return false;
    }
    if (urls.isEmpty()) {
        out.failure = ContentsListFailure::NoLinks;
        return false;
    }
    out.LinkVolumes = QStringList(urls.size());

    // The volumes are found on the links as read while the link loop resolves and filters them: neither reads
    // what the other writes.
    const QStringList read = urls;
    QString& start = out.VolumeStart;
    QString& end = out.VolumeEnd;
    QStringList& volumes = out.LinkVolumes;
    const QString& shown = out.CutListText;
    core::AsideWork volumeWork(
        [&shown, &read, &start, &end, &volumes] { VolumeDetector::DetectVolumes(shown, read, start, end, volumes); });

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
    scripts_.DecodeScriptLists(page, titles, urls, volumes);
    // The decoders rebuild the arrays together; keep them aligned whatever they did.
    titles.resize(urls.size());
    volumes.resize(urls.size());
    return true;
}

void ContentsListReader::cleanLinks(const QString& charsetSetting, ContentsList& out) const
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
    core::runInRanges(urls.size(), [&urls, &titles, &keys, &charsetSetting](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i) {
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
    });
    dropRepeatedLinks(urls, keys);
}

void ContentsListReader::dropRepeatedLinks(QStringList& urls, const QStringList& keys)
{
    // Links are compared by the page they name, however they are written.
    QHash<QStringView, qsizetype> last;
    last.reserve(urls.size());
    qsizetype linked = 0;
    for (qsizetype i = 0; i < urls.size(); ++i) {
        if (!keys[i].isEmpty()) {
            last.insert(keys[i], i);
            ++linked;
        }
    }
    if (last.size() == linked)
        return; // every page linked once, as in nearly every list: nothing to drop
    // A "newest chapters" block above the full list: a run of at least two links at the top that all stand again
    // further down. Those chapters are taken where the full list has them, in its order and under its volume.
    qsizetype block = 0, run = 0;
    for (qsizetype i = 0; i < urls.size(); ++i) {
        if (keys[i].isEmpty())
            continue;
        if (last.value(keys[i]) == i)
            break;
        ++run;
        block = i + 1;
    }
    if (run < 2)
        block = 0;
    for (qsizetype i = 0; i < block; ++i)
        urls[i].clear();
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
            urls[i].clear();
        else
            seen.insert(key);
    }
}

void ContentsListReader::selectNew(ContentsList& list, StoredAddresses stored, const QString& NeedDelUrl)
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
        if (stored.matchInOrder(urls, keys, found, olds))
            return dropStored(list, found, olds, NeedDelUrl);
        stored.buildIndex();
        core::runInRanges(urls.size(), [&urls, &keys, &found, &olds, &stored](qsizetype from, qsizetype to) {
            for (qsizetype i = from; i < to; ++i) {
                if (urls.at(i).isEmpty())
                    continue;
                // Most keys are lower case already: no copy for those. The page moved: a chapter it links in its
                // new folder may be stored under the old one.
                const QStringView old = stored.storedViewAs(urls.at(i), core::LowerCase(keys.at(i)));
                if (old.isEmpty())
                    continue;
                found[i] = 1;
                if (old != urls.at(i))
                    olds[i] = old.toString();
            }
        });
        return dropStored(list, found, olds, NeedDelUrl);
    }
    stripNewMarks(urls, titles);
    applySkipList(urls, titles, NeedDelUrl);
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
