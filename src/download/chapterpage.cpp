/*
 * Turns the fetched bytes of a chapter page into text ready for storing, while the fetching itself
 * is left to the caller. begin decodes the bytes; the caller then asks nextSource for an address,
 * fetches it and hands the answer to takeSource, until nextSource returns an empty source; prepare
 * cuts, trims, cleans and measures the result. ChapterWork carries the page and its stage between
 * these calls, and ChapterRules holds copies of the settings, so the steps do not read the run's
 * state. A page that cannot be used is emptied, and prepare turns an empty text into a failure
 * message.
 */
#include "download/chapterpage.h"

#include "core/html/activecontent.h"
#include "core/html/chaptermarkup.h"
#include "core/html/htmlcleanup.h"
#include "core/html/markuptext.h"
#include "core/storage/novelrecord.h"
#include "core/text/regex.h"
#include "core/programcontext.h"
#include "core/text/stringroutines.h"
#include "core/text/webroutines.h"
#include "download/chaptercleaner.h"
#include "download/chapterpictures.h"
#include "update/linkharvester.h"
#include "update/pagedecoder.h"

#include <QStringList>
#include <QVector>

namespace download {

using namespace Qt::StringLiterals;

namespace {

// Separates the entries of NeedDelStr as well as the addresses in the picture lists.
const QString kSep = QStringLiteral("||");

// The completion stages of a page, in their order.
enum Stage { ScriptText = 0, NumberScript = 1, Refresh = 2, Complete = 3 };

bool containsCi(const QString& text, const QString& part)
{
    // Asked of every chapter's whole page: the hopping search, not Qt's, which folds every character.
    return core::IndexOfNoCase(text, part) >= 0;
}

QString withoutQuotes(QString text)
{
    text.remove(QLatin1Char('"'));
    text.remove(QLatin1Char('\''));
    return text;
}

bool isAllDigits(const QString& text)
{
    // Empty counts as no number, so a script named just ".js" is not taken for a numbered one.
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

bool startsWithWebScheme(const QString& address)
{
    // The colon belongs to the test: a relative name such as "httpfiles/1.txt" does not pass as a
    // full address.
    return address.startsWith(QStringLiteral("http:"), Qt::CaseInsensitive) ||
           address.startsWith(QStringLiteral("https:"), Qt::CaseInsensitive);
}

// Text written by a script file (".txt", or ".hl" on one site).
TextSource scriptTextSource(const QString& page, const QString& url, const QString& siteRoot, const QString& pageFolder,
                            const ChapterSiteHosts& hosts)
{
    TextSource source;
    // These plain searches spare most work on ordinary pages, as the script elements are read only
    // when both hints are present.
    if (!containsCi(page, QStringLiteral("<script")) ||
        !(containsCi(page, QStringLiteral(".hl")) || containsCi(page, QStringLiteral(".txt"))))
        return source;
    // Decides which kind counts: on this site only ".hl" scripts, elsewhere only ".txt" ones. A
    // page that passed the test above can therefore still give no source.
    const bool siteA = containsCi(url, hosts.ScriptHlHost + QStringLiteral("/readbook.asp?"));
    // The page's script elements as the parser reads them (none in a comment), by their src.
    const QList<core::ScriptElement> scripts = core::ScriptElements(page);
    if (!siteA) {
        for (const core::ScriptElement& script : scripts) {
            QString address = script.attribute("src"_L1).trimmed();
            if (!containsCi(address, QStringLiteral(".txt")))
                continue;
            // The prefix ends with one slash because the address brings the second, which makes
            // its first path part the host. Other addresses with a leading slash start at the
            // site's root.
            if (address.startsWith(QLatin1Char('/')))
                address = address.contains(hosts.SlashScriptHost) ? QStringLiteral("http:/") + address
                                                                  : core::ResolveUrl(siteRoot, address);
            // What still has no scheme is taken as relative to the page's folder.
            if (!startsWithWebScheme(address))
                address = core::ResolveUrl(pageFolder + QLatin1Char('/'), address);
            // The marks tell takeSource where the text stands in the answer: a script with
            // write('abc') gives abc. The first fitting script wins.
            source = {address, QStringLiteral("('"), QStringLiteral("')"), true, false};
            break;
        }
        return source;
    }
    for (const core::ScriptElement& script : scripts) {
        QString address = script.attribute("src"_L1).trimmed();
        if (!address.contains(QStringLiteral(".hl")))
            continue;
        if (address.startsWith(QLatin1Char('/')))
            address = core::ResolveUrl(siteRoot, address);
        // Here the full call is the opening mark, and the double-quoted form is not tried.
        source = {address, QStringLiteral("document.write('"), QStringLiteral("')"), false, false};
        break;
    }
    return source;
}

// Text in a script whose file name is a number (two sites).
TextSource numberScriptSource(const QString& page, const QString& url, const QString& pageFolder,
                              const ChapterSiteHosts& hosts)
{
    const bool site = containsCi(url, hosts.NumberScriptHost) ||
                      containsCi(url, hosts.BookPageScriptHost + QStringLiteral("/bookPage/"));
    if (!site || !containsCi(page, QStringLiteral("text/javascript")) || !containsCi(page, QStringLiteral("<script")))
        return {};
    for (const core::ScriptElement& script : core::ScriptElements(page)) {
        const QString src = script.attribute("src"_L1).trimmed();
        const qsizetype js = core::IndexOfNoCase(src, QStringLiteral(".js"));
        if (script.attribute("type"_L1).compare(QLatin1String("text/javascript"), Qt::CaseInsensitive) != 0 || js < 0)
            continue;
        // The name ends at the first ".js", so a query is dropped: "/a/123.js?v=2" gives "/a/123",
        // whose last part "123" is all digits, and "/a/123.js" is fetched.
        const QString name = src.left(js);
        // Without a slash lastIndexOf gives -1, and the added 1 makes the whole name the part
        // tested.
        if (!isAllDigits(name.mid(name.lastIndexOf(QLatin1Char('/')) + 1)))
            continue;
        const QString address = core::ResolveUrl(pageFolder + QLatin1Char('/'), name + QStringLiteral(".js"));
        return {address, QStringLiteral("('"), QStringLiteral("')"), true, false};
    }
    return {};
}

// Text behind a meta refresh (one site).
TextSource refreshSource(const QString& page, const QString& url, const ChapterSiteHosts& hosts)
{
    if (!containsCi(url, hosts.RefreshHost + QStringLiteral("/htm/")) ||
        !containsCi(page, QStringLiteral("meta http-equiv=refresh")))
        return {};
    TextSource source;
    // The target is appended to the page's whole address, not resolved against it, so "?p=2"
    // continues that address.
    source.address = url + core::GetBetween(page, QStringLiteral(";url="), QStringLiteral(">"));
    // takeSource then puts the entire answer in place of the page and looks for no marks.
    source.wholePage = true;
    return source;
}

QString fixPageAddresses(const QString& text)
{
    // The site's scripts are not kept (nothing of a site runs in the reading pane), so only the style sheet's address
    // needs fixing. The site's style sheet is kept as css.css in the novel folder.
    QString page = text;
    // The piece found begins right after "href=", so it can carry an opening quote: for
    // href="style/main.css" it is "style/main with the quote in front. withoutQuotes takes that
    // off before the replacing.
    const QString css = core::GetBetweenStrict(page, QStringLiteral("href="), QStringLiteral(".css"));
    // With an empty piece the replacement would turn each ".css" in the page into "css.css".
    if (!css.isEmpty())
        page.replace(withoutQuotes(css) + QStringLiteral(".css"), QStringLiteral("css.css"));
    return page;
}

// Pictures that stay on the web get absolute addresses, found on the tree the cleaning read the text into where it
// holds one.
QString absolutePictureAddresses(const QString& text, const QString& pageFolder,
                                 const std::shared_ptr<const core::HtmlTree>& read)
{
    QStringList handled;
    QVector<std::pair<QString, QString>> changes;
    const core::PictureSources found = core::PagePictureSources(text, read);
    // Splitting an empty list still yields one empty part, which the loop has to skip.
    const QStringList sources = (found.pictures + found.backgrounds).split(kSep);
    for (const QString& source : sources) {
        // Addresses that already begin with "http" stay as they are, and a repeated address is
        // entered once.
        if (source.isEmpty() || handled.contains(source) ||
            source.left(4).compare(QStringLiteral("http"), Qt::CaseInsensitive) == 0)
            continue;
        changes.push_back({source, core::ResolveUrl(pageFolder + QLatin1Char('/'), source)});
        handled << source;
    }
    // A text without relative addresses is returned untouched.
    return changes.isEmpty() ? text : ChapterPictures::replaceAttributeValues(text, changes);
}

} // namespace

ChapterRules ChapterRules::of(const core::ProgramContext& ctx, const core::NovelRecord& novel, bool followLinks,
                              const ChapterSiteHosts& hosts)
{
    ChapterRules r;
    r.NovelID = novel.NovelID;
    r.ContentStart = novel.ContentStart;
    r.ContentEnd = novel.ContentEnd;
    r.NeedDelStr = novel.NeedDelStr;
    r.charsetSetting = ctx.settings.charset;
    const QString setGood = ctx.settings.bIsNovelSetGood;
    // Any value but "0" or empty switches the cleaning on, unlike the switches below, which need
    // exactly "1" or "2".
    r.cleanText = setGood != QStringLiteral("0") && !setGood.isEmpty();
    r.collectSubLinks = followLinks && ctx.settings.LinkDepth == QStringLiteral("2");
    r.picturesDown = ctx.settings.bIsNovelPicDown == QStringLiteral("1");
    r.autoType = ctx.settings.bIsAutoType == QStringLiteral("1");
    r.hosts = hosts;
    return r;
}

ChapterWork ChapterPage::begin(const QByteArray& bytes, const QString& headerCharset, const QString& url,
                               const QString& title, const ChapterRules& rules)
{
    ChapterWork work;
    work.url = url;
    work.title = title;
    work.charset = headerCharset;
    // Without bytes the page stays empty, and prepare reports it as a failure instead of a
    // chapter.
    if (!bytes.isEmpty()) {
        bool readable = true;
        // The last argument collects the reason when the bytes are turned down; prepare shows that
        // reason before any other.
        work.page = ChapterCleaner(rules.charsetSetting)
                        .NormalizeText(update::DecodeHtml(bytes, work.charset, rules.charsetSetting, &readable,
                                                          &work.refusal));
        if (!readable)
            work.page.clear(); // garbled text, or bytes that are no text, are never stored as a chapter
    }
    return work;
}

TextSource ChapterPage::nextSource(ChapterWork& work, const ChapterRules& rules)
{
    QString siteRoot, pageFolder;
    core::SplitPageUrl(work.url, siteRoot, pageFolder);
    while (work.stage < Complete) {
        TextSource source;
        // The stage moves on before its search runs, so each is tried once even if it yields a
        // source. After a script source was returned the stage is 1, and the next call goes on
        // with NumberScript on the page as takeSource left it.
        switch (work.stage++) {
        case ScriptText:
            source = scriptTextSource(work.page, work.url, siteRoot, pageFolder, rules.hosts);
            break;
        case NumberScript:
            source = numberScriptSource(work.page, work.url, pageFolder, rules.hosts);
            break;
        case Refresh:
            source = refreshSource(work.page, work.url, rules.hosts);
            break;
        }
        if (!source.isEmpty())
            return source;
    }
    return {};
}

void ChapterPage::takeSource(ChapterWork& work, const TextSource& source, const update::FetchResult& answer,
                             const ChapterRules& rules)
{
    // The page is cleared because it holds only the frame around the missing text and must not be
    // stored as the chapter. sourceFailed lets prepare choose its message and applyFound mark the
    // run.
    if (!answer.ok() || answer.bytes.isEmpty()) {
        work.page.clear();
        work.sourceFailed = true;
        return;
    }
    // A script or plain text that names no charset is written in its page's.
    QString charset = answer.charset;
    const QString type = answer.contentType.trimmed().toLower();
    // Only these two types inherit the page's charset; for others an empty charset goes to
    // DecodeHtml as it is.
    if (charset.isEmpty() && (type == QLatin1String("text/plain") || type == QLatin1String("application/x-javascript")))
        charset = work.charset;
    bool readable = true;
    const QString fetched = update::DecodeHtml(answer.bytes, charset, rules.charsetSetting, &readable, &work.refusal);
    // sourceFailed stays false here, since the fetch itself succeeded.
    if (!readable) {
        work.page.clear();
        return;
    }
    if (source.wholePage) {
        work.page = fetched;
        return;
    }
    QString text = core::GetBetween(fetched, source.open, source.close);
    if (source.altQuotes) {
        // Tried only when the single-quoted form gave nothing, so write("abc") is read as well.
        if (text.isEmpty())
            text = core::GetBetween(fetched, QStringLiteral("(\""), QStringLiteral("\")"));
        // Takes off one semicolon at the end of the text: "abc;" becomes "abc".
        if (text.endsWith(QLatin1Char(';')))
            text.chop(1);
    }
    // If no marks matched, this empties the page, and the chapter fails as empty.
    work.page = text;
}

PreparedChapter ChapterPage::prepare(const ChapterWork& work, const ChapterRules& rules)
{
    PreparedChapter p;
    core::SplitPageUrl(work.url, p.siteRoot, p.pageFolder);
    const ChapterCleaner cleaner(rules.charsetSetting);
    // Taken from the whole page, because links outside the content markers are gone after the cut.
    if (rules.collectSubLinks)
        p.subLinkList = update::LinkHarvester::ChapterAnchorsMarkup(work.page);
    QString text =
        cleaner.NormalizeText(CutContent(work.page, rules.ContentStart, rules.ContentEnd, &p.markersMissed));
    // Runs on the text already cut and normalised and before the cleaning, so an entry may name
    // markup that the cleaning would change.
    text = DeleteTexts(text, rules.NeedDelStr);
    p.title = cleaner.NormalizeText(work.title);
    // A stored chapter never carries anything from the site that could run in the reading pane: the cleaning removes
    // it on each of its paths. The parser reads the page once; where the check for active content read the text it
    // made (pictures, preformatted text), the count takes that tree rather than reading the text again.
    std::shared_ptr<const core::HtmlTree> read;
    // Without cleaning the site's markup is kept, which is why only that path has the style
    // sheet's address changed.
    text = rules.cleanText ? cleaner.HtmlToCleanText(text, &read)
                           : core::RemoveActiveContent(fixPageAddresses(text), &read);
    // A null read means that no tree of the whole text is at hand, so the text itself is counted.
    // The tree describes the text before the addresses below are rewritten; do not use it for the
    // text after that.
    p.length = read ? core::ShownLength(*read) : core::ShownLength(text);
    // When pictures are to be fetched, the addresses stay as the site wrote them, and the store's
    // picture step resolves them with siteRoot and pageFolder.
    if (!rules.picturesDown)
        text = absolutePictureAddresses(text, p.pageFolder, read);
    // A refusal outweighs whatever text is left: emptying it makes the branch below set the
    // failure.
    if (!work.refusal.isEmpty())
        text.clear();
    // The most exact reason comes first: the refusal, then a failed fetch, then plain emptiness.
    if (text.isEmpty())
        p.failure = !work.refusal.isEmpty() ? work.refusal : work.sourceFailed ? sourceFailedText() : emptyText();
    p.text = text;
    return p;
}

QString ChapterPage::CutContent(const QString& page, const QString& contentStart, const QString& contentEnd,
                               bool* missed)
{
    QString cut;
    if (!contentStart.isEmpty() && !contentEnd.isEmpty())
        cut = core::GetBetween(page, contentStart, contentEnd);
    else if (!contentStart.isEmpty())
        cut = core::AfterLast(page, contentStart);
    else if (!contentEnd.isEmpty())
        cut = core::BeforeFirst(page, contentEnd);
    else
        cut = page;
    // An empty page, or a novel without markers, is no miss; it takes a marker and a page in which
    // the cut found nothing.
    if (missed)
        *missed = cut.isEmpty() && !page.isEmpty() && !(contentStart.isEmpty() && contentEnd.isEmpty());
    // Falling back to the whole page stores too much rather than losing the chapter when a site
    // changes its layout.
    return cut.isEmpty() ? page : cut;
}

// The entries work one after another on the result so far, so their order counts. On the text
// "ab12" the list "ab12||[[\d+]]" leaves nothing, while "[[\d+]]||ab12" leaves "ab", because the
// digits are gone before the plain entry is looked for.
QString ChapterPage::DeleteTexts(const QString& text, const QString& needDelStr)
{
    QString result = text;
    const QStringList entries = needDelStr.split(kSep);
    for (const QString& entry : entries) {
        if (entry.isEmpty())
            continue;
        if (entry.startsWith(QStringLiteral("[[")) && entry.endsWith(QStringLiteral("]]")) && entry.size() >= 4) {
            const core::Regex pattern(entry.mid(2, entry.size() - 4));
            // A pattern that does not compile is passed over, and the other entries still apply.
            if (pattern.isValid())
                result = pattern.replace(result, QString());
        } else {
            // A plain entry is removed wherever it occurs, with letter case respected.
            result.remove(entry, Qt::CaseSensitive);
        }
    }
    return result;
}

QString ChapterPage::fileText(const QString& text, const ChapterRules& rules)
{
    // Typesetting is kept out of prepare, so the length measured there belongs to the text without
    // it.
    return rules.autoType ? core::ReformatChapterText(text) : text;
}

} // namespace download
