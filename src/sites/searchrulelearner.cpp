#include "sites/searchrulelearner.h"

#include "core/htmlcleanup.h"
#include "core/platform/htmldocument.h"
#include "core/platform/htmlelement.h"
#include "core/programcontext.h"
#include "core/stringroutines.h"
#include "sites/novelsearch.h"
#include "core/platform/httpfetcher.h"
#include "update/pagedecoder.h"
#include "core/platform/sitehosts.h"

namespace sites {

namespace {

const QString kNotSupported = QStringLiteral("目前尚未能支持对该网站的搜索");

QStringList matches(const QString& text, const QString& pattern)
{
    QString list = core::RegExpMatchList(text, pattern);
    if (list.endsWith(QLatin1String("||")))
        list.chop(2);
    return list.isEmpty() ? QStringList() : list.split(QStringLiteral("||"));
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

} // namespace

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

QByteArray SearchRuleLearner::fetch(const QString& url)
{
    const update::SiteHosts hosts;
    update::HttpFetcher fetcher(ctx_, state, nam_, hosts);
    fetcher.setTurnMilliseconds(10);
    return fetcher.HttpGetBytes(url);
}

bool SearchRuleLearner::refuse(const QString& warning)
{
    if (!state.bIsStop)
        ctx_.message(warning, core::MessageIcon::Exclamation);
    state.bIsGetFail = false;
    return false;
}

bool SearchRuleLearner::LearnSearchRule(const core::SiteRecord& start, const QString& name, const QString& url)
{
    record = start;
    record.name = name.trimmed();
    record.url = url.trimmed();

    const QByteArray homeBytes = fetch(record.url);
    if (homeBytes.isEmpty() || state.bIsGetFail || state.bIsStop)
        return refuse(QStringLiteral("请查看网络连接或该网站连接不上"));
    QString home = update::DecodeHtml(homeBytes, state.CurCharset, ctx_.settings.charset);
    home.remove(QChar(0));
    home.remove(QStringLiteral("||"));

    const QStringList forms = matches(home, QStringLiteral("<form[\\s\\S]+?</form>"));
    if (forms.isEmpty())
        return refuse(kNotSupported);
    QString form;
    for (const QString& f : forms) {
        if (f.contains(QLatin1String("search.gif")) || f.contains(QStringLiteral("搜")) ||
            f.contains(QLatin1String("search.jpg"))) {
            form = f;
            break;
        }
    }
    QString action, selectName, optionValue, inputName, extra;
    if (!form.isEmpty()) {
        action = cleaned(core::GetBetween(form, QStringLiteral("action="), QStringLiteral(" ")));
        const QStringList selects = matches(form, QStringLiteral("<SELECT[\\s\\S]+?</SELECT>"));
        if (!selects.isEmpty()) {
            const QString select = selects.first();
            selectName = cleaned(beforeSpace(core::GetBetween(select, QStringLiteral("name="), QStringLiteral(">"))));
            const QStringList pieces = select.split(QStringLiteral("</option>"));
            auto valueOf = [](const QString& piece) {
                return cleaned(core::GetBetween(piece, QStringLiteral("value="), QStringLiteral(" ")));
            };
            bool found = false;
            for (const QString& piece : pieces) {
                if (piece.contains(QLatin1String("selected"))) {
                    optionValue = valueOf(piece);
                    found = true;
                    break;
                }
            }
            if (!found && !selectName.isEmpty()) {
                for (const QString& piece : pieces) {
                    if (piece.contains(QStringLiteral("作品名称"))) {
                        optionValue = valueOf(piece);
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
        inputName = cleaned(rest);
        if (form.contains(QLatin1String("name=\"action\" value=\"result\"")) &&
            form.contains(QLatin1String("name=\"ordertype\" value=\"date\"")))
            extra = QStringLiteral("ordertype=date&action=result");
    }

    QString pattern;
    if (action.startsWith(QLatin1String("http:"), Qt::CaseInsensitive) ||
        action.startsWith(QLatin1String("https:"), Qt::CaseInsensitive))
        pattern = action;
    else if (action.startsWith(QLatin1Char('/')))
        pattern = record.url + action;
    else
        pattern = record.url + QLatin1Char('/') + action;
    pattern += QLatin1Char('?') + inputName + QStringLiteral("=[[Name]]");
    if (!optionValue.isEmpty() && !selectName.isEmpty())
        pattern += QLatin1Char('&') + selectName + QLatin1Char('=') + optionValue;
    if (!extra.isEmpty())
        pattern += QLatin1Char('&') + extra;
    record.SearchStr = pattern;
    if (showSearchStr)
        showSearchStr(pattern);
    if (action.isEmpty())
        return refuse(kNotSupported);

    const QByteArray testBytes =
        fetch(NovelSearch::siteSearchAddress(pattern, QStringLiteral("我的"), record.NameCode));
    if (testBytes.isEmpty() || state.bIsGetFail || state.bIsStop)
        return refuse(QStringLiteral("目前尚未能支持对该网站的搜索或网络连接失败"));
    QString page = update::DecodeHtml(testBytes, state.CurCharset, ctx_.settings.charset);
    const bool list = page.contains(QStringLiteral("书籍列表"));
    const bool results = page.contains(QStringLiteral("搜索结果"));
    if (!list && !results && !page.contains(QStringLiteral("结果")) && !page.contains(QStringLiteral("搜索小说")) &&
        !page.contains(QStringLiteral("检索关键字")))
        return refuse(kNotSupported);
    if (list && !results)
        record.ContentStart = QStringLiteral("书籍列表");
    else if (results && !list)
        record.ContentStart = QStringLiteral("搜索结果");
    page = core::RegExpRemove(QStringLiteral("<title[\\s\\S]+?</title>"), page);
    page = core::RegExpRemove(QStringLiteral("<head>[\\s\\S]+?<body>"), page);
    if (page.contains(QStringLiteral("书籍列表")) || page.contains(QStringLiteral("搜索结果")))
        return analyseTable(page);
    return fallback(page);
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
        return refuse(kNotSupported);
    const int lt = page.lastIndexOf(QLatin1Char('<'), pos);
    const int gt = page.indexOf(QLatin1Char('>'), pos);
    if (lt < 0 || gt < 0)
        return refuse(kNotSupported);
    record.ContentStart = page.mid(lt, gt - lt + 1);
    const int tr = page.lastIndexOf(QLatin1String("<tr"), pos);
    if (tr > 0)
        page = page.mid(tr);
    const QString header = core::GetBetween(page, QStringLiteral("<tr"), QStringLiteral("</tr>"));

    QString cellPattern = QStringLiteral("<td[\\s\\S]+?</td>");
    QStringList cells = matches(header, cellPattern);
    if (cells.isEmpty())
        cells = matches(header, QStringLiteral("<th[\\s\\S]+?</th>"));
    if (cells.isEmpty())
        return true; // only the search address and the region start are learnt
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
        cellPattern = QStringLiteral("href[\\s\\S]+?</a>");
        const QStringList links = matches(header, cellPattern);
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
    QStringList rowCells = matches(row, cellPattern);
    if (!rowCells.join(QString()).contains(QLatin1String(" href"))) {
        page = core::ReplaceAll(page, QStringLiteral("<tr") + row + QStringLiteral("</tr>"), QString(),
                                Qt::CaseInsensitive);
        row = core::GetBetween(page, QStringLiteral("<tr"), QStringLiteral("</tr>"));
        rowCells = matches(row, cellPattern);
    }
    if (rowCells.isEmpty() || nameCol < 0 || nameCol >= rowCells.size())
        return refuse(kNotSupported);

    const QString nameHref = core::GetBetween(rowCells.at(nameCol), QStringLiteral("href="), QStringLiteral(">"));
    const QString left = GetHtmlUrlLeftStr(nameHref);
    const QString leftPlain = withoutQuotes(left);
    record.GetUrlLeftStr = QStringLiteral("href=") + left;
    record.GetUrlRightStr = QStringLiteral("</a>");
    record.GetTitleLeftStr = QStringLiteral("href=") + left;
    record.GetTitleRightStr = QStringLiteral("</a>");

    QString newHref, newPlain;
    bool contentsLinkFound = false;
    const bool newest = newCol >= 0 && newCol > nameCol;
    if (newest) {
        if (newCol >= rowCells.size())
            return refuse(kNotSupported);
        newHref = core::GetBetween(rowCells.at(newCol), QStringLiteral("href="), QStringLiteral(">"));
        newPlain = withoutQuotes(newHref);
        record.GetNewLeftStr = QStringLiteral("href=") + GetHtmlUrlLeftStr(newHref);
        record.GetNewRightStr = QStringLiteral("</a>");
        if (newHref.contains(QLatin1String("index.htm"))) {
            record.GetUrlLeftStr = record.GetNewLeftStr;
            record.GetUrlRightStr = QStringLiteral("</a>");
            contentsLinkFound = true;
        }
        const int at = int(record.GetUrlLeftStr.size());
        if (newHref.contains(QLatin1String(".html")) && at < newHref.size() && newHref.at(at).isDigit())
            record.iType = 3;
    }
    if (contentsLinkFound)
        return true;

    QString follow = withoutQuotes(beforeSpace(newPlain));
    if (!isWebAddress(follow))
        follow = record.url + QLatin1Char('/') + follow;
    const QByteArray chapterBytes = fetch(follow);
    if (chapterBytes.isEmpty() || state.bIsGetFail || state.bIsStop) {
        state.bIsGetFail = false;
        return true; // learnt without the contents rule
    }
    const QString chapter = update::DecodeHtml(chapterBytes, state.CurCharset, ctx_.settings.charset);
    if (!chapter.contains(QStringLiteral("目录"))) {
        record.iType = 0;
        return true;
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
            record.FindStr = leftPlain;
            record.ReplaceStr = GetHtmlUrlLeftStr(href);
        } else {
            record.GetUrlLeftStr = record.GetNewLeftStr;
            record.iType = 5;
            record.ReplaceStr = href;
        }
    }
    record.GetTitleLeftStr2 = GetHtmlUrlLeftStr(newest ? newHref : nameHref);
    record.GetTitleRightStr2 = QStringLiteral("</a>");
    return true;
}

bool SearchRuleLearner::fallback(const QString& page)
{
    if (!page.contains(QStringLiteral("搜索")))
        return refuse(kNotSupported);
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

} // namespace sites
