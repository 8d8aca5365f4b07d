#include "sites/searchrulelearner.h"

#include "core/text/charsetdecision.h"
#include "core/html/htmlcleanup.h"
#include "core/html/htmldocument.h"
#include "core/net/fetchfailure.h"
#include "core/html/htmlelement.h"
#include "core/html/markupscan.h"
#include "core/html/markuptext.h"
#include "core/net/httpfetcher.h"
#include "core/net/pagerequest.h"
#include "core/programcontext.h"
#include "core/text/stringroutines.h"
#include "core/text/webroutines.h"
#include "sites/novelsearch.h"
#include "sites/searchresultparser.h"
#include "update/pagedecoder.h"

#include <QHash>
#include <QRegularExpression>

namespace sites {

using namespace Qt::StringLiterals;

namespace {

const QString kNotSupported = QStringLiteral("目前尚未能支持对该网站的搜索");
const QString kNoMarkers =
    QStringLiteral("已找到该网站的搜索地址，但未能识别搜索结果的标志；可在“多项搜索结果标志”中修改后再按“确定”保存");
// The word of the test search.
const QString kTestWord = QStringLiteral("我的");

QStringList matches(const QString& text, const QString& pattern)
{
    QString list = core::RegExpMatchList(text, pattern);
    if (list.endsWith(QLatin1String("||")))
        list.chop(2);
    return list.isEmpty() ? QStringList() : list.split(QStringLiteral("||"));
}

// Each element of the name the parser reads in the markup, whole, in text order.
QStringList elementsNamed(const QString& markup, const QString& name)
{
    QStringList found;
    for (const core::TextSpan& e :
         core::Elements(markup, {}, [&name](const core::MarkupTag& tag) { return tag.name == name; }))
        found << markup.mid(e.from, e.to - e.from);
    return found;
}

QString cleaned(const QString& text)
{
    return core::CleanAttributeValue(text, false);
}

QString withoutQuotes(QString text)
{
    text.remove(QLatin1Char('"'));
    text.remove(QLatin1Char('\''));
    return text;
}

QString beforeSpace(const QString& text)
{
    const int space = text.indexOf(QLatin1Char(' '));
    return space >= 0 ? text.left(space) : text;
}

bool isWebAddress(const QString& address)
{
    return address.contains(QLatin1String("http:"), Qt::CaseInsensitive) ||
           address.contains(QLatin1String("https:"), Qt::CaseInsensitive);
}

// The value of one attribute of a tag as the parser reads it (references decoded), or empty: not a name inside
// another attribute's value.
QString attribute(const QString& tag, const QString& name)
{
    core::MarkupScan scan(tag);
    core::MarkupScan::Token t;
    if (!scan.next(t) || t.kind != core::MarkupScan::Kind::StartTag)
        return QString();
    for (const core::MarkupScan::Attribute& a : scan.attributes())
        if (a.name.compare(name, Qt::CaseInsensitive) == 0)
            return core::DecodeAttributeValue(a.value);
    return QString();
}

// The markup right before the "href=" at `href`: the link's start tag up to it, then each tag before that with the
// blanks after it, nearest last. It ends at the first text, which differs from result to result.
QStringList markupBefore(const QString& page, qsizetype href)
{
    QStringList chain;
    qsizetype end = href + 5;
    qsizetype open = page.lastIndexOf(QLatin1Char('<'), href);
    while (open >= 0 && chain.size() < 6) {
        chain.prepend(page.mid(open, end - open));
        end = open;
        const qsizetype gt = end > 0 ? page.lastIndexOf(QLatin1Char('>'), end - 1) : -1;
        if (gt < 0 || !page.mid(gt + 1, end - gt - 1).trimmed().isEmpty())
            break;
        open = page.lastIndexOf(QLatin1Char('<'), gt);
    }
    return chain;
}

// The fewest of a link's last markup pieces that the other link's markup does not end with: a marker that finds
// this link and never the other. Empty when there is none.
QString markerApart(const QStringList& mine, const QStringList& other)
{
    const QString theirs = other.join(QString());
    QString marker;
    for (qsizetype k = mine.size() - 1; k >= 0; --k) {
        marker.prepend(mine.at(k));
        if (!theirs.endsWith(marker))
            return marker;
    }
    return QString();
}

// The input tags the parser reads in a form, as written.
QStringList inputTags(const QString& form)
{
    QStringList tags;
    for (const core::MarkupTag& tag : core::StartTags(form, {"input"_L1}, {}))
        if (tag.name == QLatin1String("input"))
            tags << form.mid(tag.span.from, tag.span.to - tag.span.from);
    return tags;
}

bool isTextBox(const QString& inputTag)
{
    const QString type = attribute(inputTag, QStringLiteral("type")).trimmed().toLower();
    return type.isEmpty() || type == QLatin1String("text") || type == QLatin1String("search");
}

bool hasSearchPicture(const QString& form)
{
    return form.contains(QLatin1String("search.gif")) || form.contains(QStringLiteral("搜")) ||
           form.contains(QLatin1String("search.jpg"));
}

// A form the user types a word into: a text box, and no password box (a log-in form).
bool hasKeywordBox(const QString& form)
{
    bool text = false;
    for (const QString& tag : inputTags(form)) {
        if (attribute(tag, QStringLiteral("type")).trimmed().compare(QLatin1String("password"), Qt::CaseInsensitive) ==
            0)
            return false;
        text = text || (isTextBox(tag) && !attribute(tag, QStringLiteral("name")).trimmed().isEmpty());
    }
    return text;
}

} // namespace

SearchRuleLearner::SearchRuleLearner(core::ProgramContext& ctx, QNetworkAccessManager& nam, QObject* parent)
    : QObject(parent), ctx_(ctx), request_(new update::PageRequest(nam, this))
{
    request_->setSendsReferer(false);
    connect(request_, &update::PageRequest::finished, this, &SearchRuleLearner::onAnswer);
}

SearchRuleLearner::~SearchRuleLearner() = default;

QString SearchRuleLearner::GetHtmlUrlLeftStr(const QString& address)
{
    int start = 0;
    const QString host = core::GetBetweenStrict(address, QStringLiteral("http://"), QStringLiteral("/"));
    if (!host.isEmpty()) {
        start = int(host.size()) + 8;
    } else {
        const QString secure = core::GetBetweenStrict(address, QStringLiteral("https://"), QStringLiteral("/"));
        if (!secure.isEmpty())
            start = int(secure.size()) + 9;
    }
    for (int i = start; i < address.size(); ++i)
        if ((address.at(i).isDigit() && address.at(i).unicode() < 128) || address.at(i) == QLatin1Char('?'))
            return address.left(i);
    return address;
}

QString SearchRuleLearner::decoded(const update::FetchResult& result, QString* charset, bool* readable,
                                   QString* refusal) const
{
    QString cs = result.charset;
    const QString text = update::DecodeHtml(result.bytes, cs, ctx_.settings.charset, readable, refusal);
    if (charset)
        *charset = cs;
    return text;
}

QString SearchRuleLearner::pageOf(const update::FetchResult& result, QString* why, QString* charset) const
{
    why->clear();
    if (!result.ok()) {
        *why = update::HttpFetcher::failureText(result);
        return QString();
    }
    if (result.bytes.isEmpty()) {
        *why = update::FetchFailure::emptyText();
        return QString();
    }
    bool readable = true;
    QString refusal;
    const QString text = decoded(result, charset, &readable, &refusal);
    if (readable)
        return text;
    *why = refusal.isEmpty() ? core::CharsetDecision::notTextReason() : refusal;
    return QString();
}

QString SearchRuleLearner::failedWith(const QString& warning, const QString& why)
{
    return warning + QStringLiteral("\n原因：") + why;
}

void SearchRuleLearner::fetch(Step step, const QString& url)
{
    step_ = step;
    asked_ = url;
    request_->start(url, update::PageRequest::timeoutOf(ctx_.settings.NovelConnTimeOut));
}

void SearchRuleLearner::requestStop()
{
    if (!learning_)
        return;
    stopping_ = true;
    request_->stop();
}

void SearchRuleLearner::end(Outcome outcome, const QString& warning)
{
    learning_ = false;
    if (outcome == Outcome::Learnt)
        dropNewestThatReadsNames();
    if (!warning.isEmpty() && outcome != Outcome::Stopped)
        ctx_.message(warning, core::MessageIcon::Exclamation);
    emit finished(outcome);
}

core::SiteRecord SearchRuleLearner::newSiteStart(const core::SiteRecord& templateSite)
{
    core::SiteRecord start = templateSite;
    start.FindStr2.clear();
    start.ReplaceStr2.clear();
    return start;
}

void SearchRuleLearner::LearnSearchRule(const core::SiteRecord& start, const QString& name, const QString& url)
{
    if (learning_)
        return;
    record = start;
    record.name = name.trimmed();
    record.url = url.trimmed();
    learning_ = true;
    stopping_ = false;
    testPage_.clear();
    testPageAddress_.clear();
    fetch(Step::Home, record.url);
}

void SearchRuleLearner::onAnswer(const update::FetchResult& result)
{
    if (!learning_)
        return;
    switch (step_) {
    case Step::Home:
        onHome(result);
        break;
    case Step::TestSearch:
        onTestSearch(result);
        break;
    case Step::ResultPage:
        onResultPage(result);
        break;
    }
}

SearchRuleLearner::SearchForm SearchRuleLearner::findSearchForm(const QString& home)
{
    SearchForm found;
    const QStringList forms = elementsNamed(home, QStringLiteral("form"));
    QString form;
    for (const QString& f : forms) {
        if (hasSearchPicture(f)) {
            form = f;
            break;
        }
    }
    // Whatever the button shows (search.png, a CSS background, a word): the form the user types a word into.
    if (form.isEmpty()) {
        for (const QString& f : forms) {
            if (hasKeywordBox(f)) {
                form = f;
                break;
            }
        }
    }
    if (form.isEmpty())
        return found;
    found.found = true;
    found.action = cleaned(core::GetBetween(form, QStringLiteral("action="), QStringLiteral(" ")));
    const QStringList selects = elementsNamed(form, QStringLiteral("select"));
    if (!selects.isEmpty()) {
        const QString select = selects.first();
        found.selectName = cleaned(beforeSpace(core::GetBetween(select, QStringLiteral("name="), QStringLiteral(">"))));
        const QStringList pieces = select.split(QStringLiteral("</option>"));
        auto valueOf = [](const QString& piece) {
            return cleaned(core::GetBetween(piece, QStringLiteral("value="), QStringLiteral(" ")));
        };
        bool chosen = false;
        for (const QString& piece : pieces) {
            if (piece.contains(QLatin1String("selected"))) {
                found.optionValue = valueOf(piece);
                chosen = true;
                break;
            }
        }
        if (!chosen && !found.selectName.isEmpty()) {
            for (const QString& piece : pieces) {
                if (piece.contains(QStringLiteral("作品名称"))) {
                    found.optionValue = valueOf(piece);
                    break;
                }
            }
        }
    }
    QString input = core::GetBetween(form, QStringLiteral("<input "), QStringLiteral(">"));
    if (input.contains(QLatin1String("hidden"))) {
        form.remove(QStringLiteral("<input ") + input + QLatin1Char('>'));
        input = core::GetBetween(form, QStringLiteral("<input "), QStringLiteral(">"));
    }
    const int at = input.indexOf(QLatin1String("name"), 0, Qt::CaseInsensitive);
    QString rest = at >= 0 ? input.mid(at + 4).trimmed() : QString();
    if (rest.contains(QLatin1Char(' ')))
        rest = core::GetBetween(rest, QStringLiteral("="), QStringLiteral(" "));
    found.inputName = cleaned(rest);
    // The word goes into the form's text box: a hidden field or a button taken first would carry it nowhere.
    if (!isTextBox(QStringLiteral("<input ") + input + QLatin1Char('>'))) {
        for (const QString& tag : inputTags(form)) {
            const QString name = attribute(tag, QStringLiteral("name")).trimmed();
            if (isTextBox(tag) && !name.isEmpty()) {
                found.inputName = name;
                break;
            }
        }
    }
    if (form.contains(QLatin1String("name=\"action\" value=\"result\"")) &&
        form.contains(QLatin1String("name=\"ordertype\" value=\"date\"")))
        found.extra = QStringLiteral("ordertype=date&action=result");
    return found;
}

QString SearchRuleLearner::searchTemplate(const SearchForm& form, const QString& url)
{
    // The form's action is a link of the home page, resolved as a browser resolves it.
    QString pattern = core::ResolveUrl(url, form.action);
    if (pattern.isEmpty())
        pattern = form.action;
    pattern += QLatin1Char('?') + form.inputName + QStringLiteral("=[[Name]]");
    if (!form.optionValue.isEmpty() && !form.selectName.isEmpty())
        pattern += QLatin1Char('&') + form.selectName + QLatin1Char('=') + form.optionValue;
    if (!form.extra.isEmpty())
        pattern += QLatin1Char('&') + form.extra;
    return pattern;
}

void SearchRuleLearner::onHome(const update::FetchResult& result)
{
    if (result.stopped || stopping_)
        return end(Outcome::Stopped);
    // A page that did not come, or came as no text (a picture, random bytes), is said as such with its reason,
    // never taken for a site whose search is not supported.
    QString why;
    QString charset;
    QString home = pageOf(result, &why, &charset);
    if (!why.isEmpty())
        return end(Outcome::Failed, failedWith(QStringLiteral("请查看网络连接或该网站连接不上"), why));
    home.remove(QChar(0));
    home.remove(QStringLiteral("||"));
    // Forms as the parser reads them: none in a comment, and what a script, a title or a text box holds is text.
    home = core::MarkupAsParsed(home);
    // The search word is sent as the site's pages are written.
    const QString cs = charset.trimmed().toLower().remove(QLatin1Char('-'));
    record.NameCode = cs == QLatin1String("utf8") ? QStringLiteral("utf-8") : QString();

    if (elementsNamed(home, QStringLiteral("form")).isEmpty())
        return end(Outcome::Failed, kNotSupported);
    const SearchForm form = findSearchForm(home);
    record.SearchStr = searchTemplate(form, record.url);
    if (showSearchStr)
        showSearchStr(record.SearchStr);
    if (form.action.isEmpty())
        return end(Outcome::Failed, kNotSupported);
    fetch(Step::TestSearch, NovelSearch::siteSearchAddress(record.SearchStr, kTestWord, record.NameCode));
}

void SearchRuleLearner::onTestSearch(const update::FetchResult& result)
{
    if (result.stopped || stopping_)
        return end(Outcome::Stopped);
    QString why;
    testPage_ = pageOf(result, &why);
    testPageAddress_ = result.finalUrl.isEmpty() ? asked_ : result.finalUrl;
    if (!why.isEmpty())
        return end(Outcome::Failed, failedWith(QStringLiteral("目前尚未能支持对该网站的搜索或网络连接失败"), why));
    QString page = testPage_;
    const bool list = page.contains(QStringLiteral("书籍列表"));
    const bool results = page.contains(QStringLiteral("搜索结果"));
    if (!list && !results && !page.contains(QStringLiteral("结果")) && !page.contains(QStringLiteral("搜索小说")) &&
        !page.contains(QStringLiteral("检索关键字")))
        return end(Outcome::Failed, kNotSupported);
    const core::SiteRecord before = record;
    if (list && !results)
        record.ContentStart = QStringLiteral("书籍列表");
    else if (results && !list)
        record.ContentStart = QStringLiteral("搜索结果");
    page = SearchResultParser::SearchedText(page, true);
    newest_ = false;
    leftPlain_.clear();
    nameHref_.clear();
    newHref_.clear();
    QString follow;
    bool analysed = false;
    if (page.contains(QStringLiteral("书籍列表")) || page.contains(QStringLiteral("搜索结果"))) {
        analysed = analyseTable(page);
        if (analysed && !newHref_.contains(QLatin1String("index.htm"))) {
            // A link of the result page, resolved against the address that answered, as a browser resolves it.
            follow = core::ResolveUrl(testPageAddress_, withoutQuotes(beforeSpace(withoutQuotes(newHref_))));
        }
    } else {
        analysed = fallback(page);
    }
    if (analysed && readableResults(testPage_, testPageAddress_, record) > 0) {
        if (follow.isEmpty())
            return end(Outcome::Learnt);
        // What leads from a result to its contents page is learnt from that page.
        return fetch(Step::ResultPage, follow);
    }

    // The table and the fallback read nothing here: learn the element each result's link stands in.
    core::SiteRecord repeated = before;
    if (learnRepeatedLayout(testPage_, kTestWord, repeated) && readableResults(testPage_, testPageAddress_, repeated) > 0) {
        record = repeated;
        return end(Outcome::Learnt);
    }
    record = before;
    end(Outcome::NoMarkers, kNoMarkers);
}

bool SearchRuleLearner::analyseTable(QString page)
{
    page = core::AfterLast(page, record.ContentStart);
    int pos = page.indexOf(QStringLiteral("作者"));
    if (pos < 0)
        pos = page.indexOf(QStringLiteral("新章节"));
    if (pos < 0)
        pos = page.indexOf(QStringLiteral("名称"));
    if (pos < 0)
        return false;
    const int lt = page.lastIndexOf(QLatin1Char('<'), pos);
    const int gt = page.indexOf(QLatin1Char('>'), pos);
    if (lt < 0 || gt < 0)
        return false;
    record.ContentStart = page.mid(lt, gt - lt + 1);
    const int tr = page.lastIndexOf(QLatin1String("<tr"), pos);
    if (tr > 0)
        page = page.mid(tr);
    const QString header = core::GetBetween(page, QStringLiteral("<tr"), QStringLiteral("</tr>"));

    // The cells as the parser reads them; a row without a name cell is read by its links.
    bool byCells = true;
    const QString linkPattern = QStringLiteral("href[\\s\\S]+?</a>");
    QStringList cells = elementsNamed(header, QStringLiteral("td"));
    if (cells.isEmpty())
        cells = elementsNamed(header, QStringLiteral("th"));
    if (cells.isEmpty())
        return false; // only the search address and the region start: nothing reads the results
    int nameCol = -1, newCol = -1;
    for (int k = 0; k < cells.size(); ++k) {
        QString h = core::CleanLatestChapter(cells.at(k));
        h.remove(QLatin1Char(' '));
        if (h.contains(QStringLiteral("名")) && !h.contains(QStringLiteral("原名")))
            nameCol = k;
        if (h.contains(QStringLiteral("新章节"))) {
            newCol = k;
            break;
        }
    }
    if (nameCol < 0) {
        byCells = false;
        const QStringList links = matches(header, linkPattern);
        for (int k = 0; k < links.size(); ++k) {
            const QString& link = links.at(k);
            if (!link.contains(QLatin1String("href")))
                continue;
            if (nameCol < 0 && !link.contains(QLatin1String("type"))) {
                nameCol = k;
            } else if (nameCol >= 0 && nameCol < k) {
                newCol = k;
                break;
            }
        }
    }
    page = core::ReplaceAll(page, QStringLiteral("<tr") + header + QStringLiteral("</tr>"), QString(),
                            Qt::CaseInsensitive);
    QString row = core::GetBetween(page, QStringLiteral("<tr"), QStringLiteral("</tr>"));
    const auto cellsOf = [&](const QString& r) {
        return byCells ? elementsNamed(r, QStringLiteral("td")) : matches(r, linkPattern);
    };
    QStringList rowCells = cellsOf(row);
    if (!rowCells.join(QString()).contains(QLatin1String(" href"))) {
        page = core::ReplaceAll(page, QStringLiteral("<tr") + row + QStringLiteral("</tr>"), QString(),
                                Qt::CaseInsensitive);
        row = core::GetBetween(page, QStringLiteral("<tr"), QStringLiteral("</tr>"));
        rowCells = cellsOf(row);
    }
    if (rowCells.isEmpty() || nameCol < 0 || nameCol >= rowCells.size())
        return false;

    nameHref_ = core::GetBetween(rowCells.at(nameCol), QStringLiteral("href="), QStringLiteral(">"));
    const QString left = GetHtmlUrlLeftStr(nameHref_);
    leftPlain_ = withoutQuotes(left);
    record.GetUrlLeftStr = QStringLiteral("href=") + left;
    record.GetUrlRightStr = QStringLiteral("</a>");
    record.GetTitleLeftStr = QStringLiteral("href=") + left;
    record.GetTitleRightStr = QStringLiteral("</a>");

    newest_ = newCol >= 0 && newCol > nameCol;
    if (newest_) {
        if (newCol >= rowCells.size())
            return false;
        newHref_ = core::GetBetween(rowCells.at(newCol), QStringLiteral("href="), QStringLiteral(">"));
        record.GetNewLeftStr = QStringLiteral("href=") + GetHtmlUrlLeftStr(newHref_);
        record.GetNewRightStr = QStringLiteral("</a>");
        if (newHref_.contains(QLatin1String("index.htm"))) {
            record.GetUrlLeftStr = record.GetNewLeftStr;
            record.GetUrlRightStr = QStringLiteral("</a>");
        }
        const int at = int(record.GetUrlLeftStr.size());
        if (newHref_.contains(QLatin1String(".html")) && at < newHref_.size() && newHref_.at(at).isDigit())
            record.iType = 3;
        keepColumnsApart(page, row, rowCells, nameCol, newCol);
    }
    return true;
}

void SearchRuleLearner::keepColumnsApart(const QString& page, const QString& row, const QStringList& cells, int nameCol,
                                         int newCol)
{
    // Where the two links' addresses stand in the page the search parser cuts.
    qsizetype from = page.indexOf(row);
    if (from < 0)
        return;
    QList<qsizetype> hrefs;
    for (const QString& cell : cells) {
        const qsizetype at = page.indexOf(cell, from);
        if (at < 0)
            return;
        const qsizetype href = cell.indexOf(QLatin1String("href="));
        hrefs << (href < 0 ? -1 : at + href);
        from = at + cell.size();
    }
    const qsizetype nameAt = hrefs.value(nameCol, -1), newAt = hrefs.value(newCol, -1);
    if (nameAt < 0 || newAt < 0)
        return;
    // Addresses that begin alike (a novel's page and its chapters in one folder) give both columns one marker,
    // which reads the name as the newest chapter and the chapter as a result: the cells' markup tells them apart,
    // else the newest chapter is left out.
    const bool nameTakesNewest = page.mid(newAt).startsWith(record.GetTitleLeftStr);
    const bool newestTakesName = page.mid(nameAt).startsWith(record.GetNewLeftStr);
    if (!nameTakesNewest && !newestTakesName)
        return;
    const QStringList nameMarkup = markupBefore(page, nameAt), newMarkup = markupBefore(page, newAt);
    // The table analysis takes the addresses from the newest-chapter column where those links lead to the contents.
    const bool addressesFromNewest = newHref_.contains(QLatin1String("index.htm"));
    if (nameTakesNewest) {
        if (const QString marker = markerApart(nameMarkup, newMarkup); !marker.isEmpty()) {
            record.GetTitleLeftStr = marker;
            if (!addressesFromNewest)
                record.GetUrlLeftStr = marker;
        }
    }
    if (newestTakesName) {
        record.GetNewLeftStr = markerApart(newMarkup, nameMarkup);
        if (record.GetNewLeftStr.isEmpty())
            record.GetNewRightStr.clear();
        else if (addressesFromNewest)
            record.GetUrlLeftStr = record.GetNewLeftStr;
    }
}

void SearchRuleLearner::dropNewestThatReadsNames()
{
    if (record.GetNewLeftStr.isEmpty() || testPage_.isEmpty())
        return;
    SearchSlots found;
    SearchResultParser::ParseSiteSearchResult(testPage_, testPageAddress_, record, 1, SearchTerms(), found);
    const QString suffix = QLatin1Char('-') + record.name;
    for (int i = 0; i < found.SearchCount && i < found.SearchNovelNames.size(); ++i) {
        const QString& name = found.SearchNovelNames.at(i);
        const QString novel = name.endsWith(suffix) ? name.chopped(suffix.size()) : name;
        if (!novel.isEmpty() && found.SearchNewestChapters.value(i) == novel) {
            // A marker that reads a result's name where its newest chapter should be: better none.
            record.GetNewLeftStr.clear();
            record.GetNewRightStr.clear();
            return;
        }
    }
}

void SearchRuleLearner::onResultPage(const update::FetchResult& result)
{
    if (result.stopped || stopping_)
        return end(Outcome::Stopped);
    // Without that page the way from a result to its contents page is not known: the template's rewrite of result
    // addresses would make addresses that do not exist. The results' own links are taken as they stand, and the
    // user is told why.
    QString why;
    const QString chapter = pageOf(result, &why);
    if (!why.isEmpty()) {
        record.iType = 0;
        record.FindStr.clear();
        record.ReplaceStr.clear();
        record.FindStr2.clear();
        record.ReplaceStr2.clear();
        return end(Outcome::Learnt, QStringLiteral("搜索结果的最新章节页面（") + asked_ + QStringLiteral("）没有取到：") + why +
                                        QStringLiteral("。目录页地址按搜索结果中的链接取用"));
    }
    if (!chapter.contains(QStringLiteral("目录"))) {
        record.iType = 0;
        return end(Outcome::Learnt);
    }
    core::HtmlDocument document;
    document.write(chapter);
    for (const core::HtmlElement& link : document.links()) {
        const QString text = link.innerText();
        QString href = link.href();
        href.remove(QStringLiteral("about:blank"));
        href.remove(QStringLiteral("about:"));
        if (!text.contains(QStringLiteral("书目")) && !text.contains(QStringLiteral("目录")))
            continue;
        if (href.contains(QLatin1Char('/')) || isWebAddress(href)) {
            record.iType = 1;
            record.FindStr = leftPlain_;
            record.ReplaceStr = GetHtmlUrlLeftStr(href);
        } else {
            record.GetUrlLeftStr = record.GetNewLeftStr;
            record.iType = 5;
            record.ReplaceStr = href;
        }
    }
    record.GetTitleLeftStr2 = GetHtmlUrlLeftStr(newest_ ? newHref_ : nameHref_);
    record.GetTitleRightStr2 = QStringLiteral("</a>");
    end(Outcome::Learnt);
}

bool SearchRuleLearner::fallback(const QString& page)
{
    if (!page.contains(QStringLiteral("搜索")))
        return false;
    if (page.contains(QStringLiteral("检索关键字")))
        record.ContentStart = QStringLiteral("检索关键字");
    const bool novelSearch = page.contains(QStringLiteral("搜索小说"));
    if (novelSearch)
        record.ContentStart = QStringLiteral("搜索小说");
    record.ContentEnd = QStringLiteral("</table>");
    QString region = core::GetBetween(page, record.ContentStart, QStringLiteral("</table>"));
    region = novelSearch ? core::GetBetween(region, QStringLiteral("<tr>"), QStringLiteral("</tr>"))
                         : core::GetBetween(region, QStringLiteral("<a"), QStringLiteral("</div>"));
    const QString x = core::GetBetweenLast(region, QStringLiteral("href="), QStringLiteral(">"));
    const QString marker = QStringLiteral("href=") + GetHtmlUrlLeftStr(x);
    record.GetUrlLeftStr = marker;
    record.GetUrlRightStr = QStringLiteral("</a>");
    record.GetTitleRightStr = QStringLiteral("</a>");
    record.GetNewLeftStr = marker;
    record.GetNewRightStr = QStringLiteral("</a>");
    if (novelSearch) {
        record.GetTitleLeftStr = QStringLiteral("href=\"/article");
        record.FindStr = QStringLiteral("index.html");
        record.ReplaceStr = QStringLiteral("index.htm");
        record.iType = 1;
    } else {
        record.GetTitleLeftStr = QStringLiteral("href=\"/Book");
        record.iType = 5;
        record.ReplaceStr = withoutQuotes(x).contains(QLatin1String(".shtml")) ? QStringLiteral("index.shtml")
                                                                               : QStringLiteral("list.html");
    }
    return true;
}

int SearchRuleLearner::readableResults(const QString& page, const QString& pageAddress, const core::SiteRecord& site)
{
    SearchSlots found;
    // An author search: every result counts, whatever its name.
    SearchResultParser::ParseSiteSearchResult(page, pageAddress, site, 1, SearchTerms(), found);
    const QString suffix = QLatin1Char('-') + site.name;
    int readable = 0;
    for (int i = 0; i < found.SearchCount && i < found.SearchNovelNames.size(); ++i) {
        const QString& name = found.SearchNovelNames.at(i);
        const QString novel = name.endsWith(suffix) ? name.chopped(suffix.size()) : name;
        // A name that runs over a header or several results is no result.
        if (!novel.trimmed().isEmpty() && novel.size() <= 100 && !found.SearchListUrls.at(i).trimmed().isEmpty())
            ++readable;
    }
    return readable;
}

namespace {

struct PageLink
{
    qsizetype at = 0; // where "<a" begins
    QString wrapper;  // the start tag right before it, whitespace apart; empty when text or an end tag is there
    QString text;     // its text, blanks collapsed
};

bool isChapterLike(const QString& text)
{
    static const QRegularExpression re(
        QStringLiteral("第\\s*[0-9０-９零〇一二两三四五六七八九十百千万]+\\s*[章节回卷集篇]|^\\s*[0-9]+\\s*[.、．]|"
                       "chapter\\s*[0-9]|最新章节"),
        QRegularExpression::CaseInsensitiveOption);
    return re.match(text).hasMatch();
}

// The links the parser reads, each with the start tag right before it: a ">" in a quoted value ends no tag.
QList<PageLink> linksOf(const QString& page)
{
    using Kind = core::MarkupScan::Kind;
    QList<PageLink> links;
    core::MarkupScan scan(page);
    core::MarkupScan::Token t;
    core::MarkupScan::Token before; // the last token that is not blanks
    bool inLink = false;
    PageLink link;
    while (scan.next(t)) {
        const QStringView written = QStringView(page).sliced(t.from, t.to - t.from);
        if (t.kind == Kind::Text) {
            if (inLink)
                link.text += written;
            if (!written.trimmed().isEmpty())
                before = t;
            continue;
        }
        const bool isLink = !t.foreign && core::MarkupScan::isNamed(t.name, "a"_L1);
        if (isLink && t.kind == Kind::EndTag && inLink) {
            inLink = false;
            link.text = link.text.simplified();
            if (!link.text.isEmpty()) // else a picture link
                links << link;
        } else if (isLink && t.kind == Kind::StartTag && !inLink) {
            QString href;
            for (const core::MarkupScan::Attribute& a : scan.attributes())
                if (core::MarkupScan::isNamed(a.name, "href"_L1))
                    href = a.value.trimmed().toString();
            if (!href.isEmpty()) {
                inLink = true;
                link = PageLink{t.from, QString(), QString()};
                if (before.kind == Kind::StartTag && before.to > 0 && !before.foreign) {
                    bool plain = false;
                    for (const char* name : {"a", "br", "img", "input", "hr"})
                        plain = plain || core::MarkupScan::isNamed(before.name, QLatin1StringView(name));
                    if (!plain)
                        link.wrapper = page.mid(before.from, before.to - before.from);
                }
            }
        }
        before = t;
    }
    return links;
}

// The first text after a position, past the tags in between.
QString firstTextAfter(const QString& page, qsizetype from)
{
    qsizetype p = from;
    while (p < page.size()) {
        while (p < page.size() && page.at(p).isSpace())
            ++p;
        if (p < page.size() && page.at(p) == QLatin1Char('<')) {
            const qsizetype gt = page.indexOf(QLatin1Char('>'), p);
            if (gt < 0)
                return QString();
            p = gt + 1;
            continue;
        }
        const qsizetype lt = page.indexOf(QLatin1Char('<'), p);
        return page.mid(p, (lt < 0 ? page.size() : lt) - p).trimmed();
    }
    return QString();
}

// Where a wrapper occurs; "held" tells whether a link follows it directly.
struct Occurrence
{
    qsizetype at;
    bool held;
};

QList<Occurrence> occurrencesOf(const QString& page, const QString& wrapper)
{
    QList<Occurrence> found;
    for (qsizetype at = page.indexOf(wrapper, 0, Qt::CaseInsensitive); at >= 0;
         at = page.indexOf(wrapper, at + wrapper.size(), Qt::CaseInsensitive)) {
        qsizetype p = at + wrapper.size();
        while (p < page.size() && page.at(p).isSpace())
            ++p;
        const bool held = page.mid(p, 3).compare(QLatin1String("<a "), Qt::CaseInsensitive) == 0 ||
                          page.mid(p, 3).compare(QLatin1String("<a\t"), Qt::CaseInsensitive) == 0 ||
                          page.mid(p, 3).compare(QLatin1String("<a\n"), Qt::CaseInsensitive) == 0;
        found.append({at, held});
    }
    return found;
}

// True when the element, where it holds no link, heads a column with one of the words.
bool headerSays(const QString& page, const QList<Occurrence>& occurrences, const QStringList& words)
{
    for (const Occurrence& o : occurrences) {
        if (o.held)
            continue;
        QString text = firstTextAfter(page, o.at);
        text.remove(QLatin1Char(' '));
        text.remove(QChar(0x3000));
        if (words.contains(text))
            return true;
    }
    return false;
}

} // namespace

bool SearchRuleLearner::learnRepeatedLayout(const QString& pageIn, const QString& word, core::SiteRecord& site)
{
    // The text the search parser cuts the region from.
    const QString page = SearchResultParser::SearchedText(pageIn, true);
    const QList<PageLink> links = linksOf(page);

    struct Group
    {
        QString wrapper;
        int count = 0, hits = 0, chapters = 0;
        qsizetype first = -1;
    };
    QList<Group> groups;
    QHash<QString, int> index;
    for (const PageLink& l : links) {
        if (l.wrapper.isEmpty())
            continue;
        auto found = index.constFind(l.wrapper);
        if (found == index.constEnd()) {
            found = index.insert(l.wrapper, int(groups.size()));
            groups.append(Group{l.wrapper, 0, 0, 0, l.at});
        }
        Group& g = groups[*found];
        ++g.count;
        g.hits += !word.isEmpty() && l.text.contains(word);
        g.chapters += isChapterLike(l.text);
    }

    const QStringList nameWords = {QStringLiteral("书名"),     QStringLiteral("作品名称"), QStringLiteral("小说名"),
                                   QStringLiteral("小说名称"), QStringLiteral("书籍名称"), QStringLiteral("名称"),
                                   QStringLiteral("作品")};
    const QStringList newWords = {QStringLiteral("最新章节"), QStringLiteral("新章节"), QStringLiteral("最新更新"),
                                  QStringLiteral("更新章节"), QStringLiteral("最近更新")};
    // Names: a column headed by a name, else the links holding the searched word, else the most repeated links;
    // links that read as chapters are the newest chapters, not names.
    int best = -1;
    auto nameRank = [&](const Group& g) {
        const bool header = headerSays(page, occurrencesOf(page, g.wrapper), nameWords);
        return std::tuple(header, g.hits, g.count);
    };
    for (int i = 0; i < groups.size(); ++i) {
        const Group& g = groups.at(i);
        if (g.chapters * 2 > g.count || (g.hits == 0 && g.count < 2))
            continue;
        if (best < 0 || nameRank(g) > nameRank(groups.at(best)))
            best = i;
    }
    if (best < 0)
        return false;
    const Group& names = groups.at(best);

    int newest = -1;
    auto newRank = [&](const Group& g) {
        return std::tuple(headerSays(page, occurrencesOf(page, g.wrapper), newWords), g.chapters);
    };
    for (int i = 0; i < groups.size(); ++i) {
        const Group& g = groups.at(i);
        if (i == best || g.first < names.first || g.count > names.count + 1 || g.count * 2 < names.count)
            continue;
        const bool header = headerSays(page, occurrencesOf(page, g.wrapper), newWords);
        if (!header && g.chapters * 2 <= g.count)
            continue;
        if (newest < 0 || newRank(g) > newRank(groups.at(newest)))
            newest = i;
    }

    // A header row in the same elements would be read as the first result: the region starts after it, at the
    // last header word before the first result (the header cell's tag, as the table analysis takes it).
    QString regionStart;
    QList<Occurrence> occurrences = occurrencesOf(page, names.wrapper);
    if (newest >= 0)
        occurrences += occurrencesOf(page, groups.at(newest).wrapper);
    qsizetype firstResult = -1, lastStray = -1;
    for (const Occurrence& o : occurrencesOf(page, names.wrapper))
        if (o.held && (firstResult < 0 || o.at < firstResult))
            firstResult = o.at;
    for (const Occurrence& o : occurrences)
        if (!o.held && o.at < firstResult)
            lastStray = std::max(lastStray, o.at);
    if (lastStray >= 0) {
        const QStringList headerWords = QStringList{QStringLiteral("作者"), QStringLiteral("更新时间"),
                                                    QStringLiteral("状态"), QStringLiteral("字数")} +
                                        newWords + nameWords;
        qsizetype bestAt = -1;
        for (const QString& w : headerWords) {
            const qsizetype at = page.lastIndexOf(w, firstResult);
            if (at <= lastStray || at <= bestAt)
                continue;
            const qsizetype lt = page.lastIndexOf(QLatin1Char('<'), at);
            const qsizetype gt = page.indexOf(QLatin1Char('>'), at);
            if (lt < 0 || gt < 0 || gt >= firstResult)
                continue;
            const QString tag = page.mid(lt, gt - lt + 1);
            // GetBetween takes the first occurrence: it must be this one.
            if (page.indexOf(tag, 0, Qt::CaseInsensitive) != lt)
                continue;
            bestAt = at;
            regionStart = tag;
        }
    }

    site.ContentStart = regionStart;
    // The parser cuts up to the end marker, or takes the rest when the page lacks it.
    site.ContentEnd = regionStart.isEmpty() ? QString() : QStringLiteral("</body>");
    site.GetTitleLeftStr = names.wrapper;
    site.GetTitleRightStr = QStringLiteral("</a>");
    site.GetUrlLeftStr = names.wrapper;
    site.GetUrlRightStr = QStringLiteral("</a>");
    site.GetNewLeftStr = newest >= 0 ? groups.at(newest).wrapper : QString();
    site.GetNewRightStr = newest >= 0 ? QStringLiteral("</a>") : QString();
    // The result's own address is the novel's page.
    site.iType = 0;
    site.FindStr.clear();
    site.ReplaceStr.clear();
    site.FindStr2.clear();
    site.ReplaceStr2.clear();
    return true;
}

} // namespace sites
