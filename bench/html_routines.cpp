// The HTML routines that run once per fetched page or stored chapter on the window thread.
#include "core/html/htmlcleanup.h"
#include "core/html/htmldocument.h"
#include "core/html/markuptext.h"

#include <benchmark/benchmark.h>

#include <iterator>

namespace {

// A contents page as novel sites serve it: head with scripts and styles, navigation, a chapter list of `links`
// links in table cells, padded with page text to about `bytes` bytes of UTF-8.
QString contentsPage(int links, int bytes)
{
    QString page = QStringLiteral("<!DOCTYPE html><html><head><meta charset=gbk><title>某某小说最新章节列表</title>"
                                  "<link rel=stylesheet href=/css/style.css><script>var bookid=12345;"
                                  "function show(x){window.open(x)}</script></head><body><div class=nav>"
                                  "<a href=/>首页</a> &gt; <a href=/sort/1/>玄幻</a> &gt; 某某小说</div>"
                                  "<div id=list><table class=acss><tr><td class=vcss colspan=4>正文卷</td></tr>");
    const QString filler = QStringLiteral("<p class=intro>这是一段用来填充页面的介绍文字，站点在目录页上放了许多推荐"
                                          "和广告&nbsp;&nbsp;<span class=red>热门</span><br/></p>\n");
    const int perFiller = links > 0 ? 20 : 1;
    for (int i = 0; i < links; ++i) {
        if (i % 4 == 0)
            page += QStringLiteral("<tr>");
        page += QStringLiteral("<td class=ccss><a href=\"%1.html\" title=\"第%2章\">第%2章 风起云涌之时</a></td>")
                    .arg(1000000 + i)
                    .arg(i + 1);
        if (i % 4 == 3)
            page += QStringLiteral("</tr>\n");
        if (i % perFiller == 0)
            page += filler;
    }
    page += QStringLiteral("</table></div>");
    const qsizetype fillerBytes = filler.toUtf8().size();
    for (qsizetype size = page.toUtf8().size(); size < bytes; size += fillerBytes)
        page += filler;
    page += QStringLiteral("<script>document.write('<a href=x>统计</a>')</script></body></html>");
    return page;
}

// A chapter text of about `bytes` bytes in GBK (two per Chinese character): indented paragraphs, lines broken in
// the middle of sentences, &nbsp; padding and <br> tags, as chapter pages deliver them.
QString chapterText(int bytes)
{
    const QString lines[] = {
        QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;他抬头看了看天色，心里盘算着今天能不能赶到城里，"),
        QStringLiteral("路上的行人越来越少了。<br />\r\n"),
        QStringLiteral("　　“你说什么？”少女回过头来，一脸的不解。\r\n\r\n"),
        QStringLiteral("    风从山谷里吹上来，带着一股潮湿的气息……\r\n"),
        QStringLiteral("<p>第二天一早，众人便动身了</p>\n"),
    };
    QString text;
    int i = 0;
    while (text.size() * 2 < bytes)
        text += lines[i++ % 5];
    return text;
}

void BM_ParseAndListLinks(benchmark::State& state)
{
    const QString page = contentsPage(2000, 1 << 20);
    const qsizetype bytes = page.toUtf8().size();
    for (auto _ : state) {
        const core::HtmlDocument doc(page);
        const QList<core::HtmlElement> links = doc.links();
        qsizetype n = 0;
        for (const core::HtmlElement& a : links)
            n += a.href().size() + a.innerText().size();
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["links"] = double(core::HtmlDocument(page).links().size());
}
BENCHMARK(BM_ParseAndListLinks)->Unit(benchmark::kMillisecond);

// The passes over a whole contents page of 50,000 links that read it as the parser's tokenizer does, without a tree:
// its script blocks, and its markup as parsed (a list with a comment, so the pass is not spared).
void BM_ScanContentsPage(benchmark::State& state)
{
    const QString page = contentsPage(50000, 0) + QStringLiteral("<!-- 统计 -->");
    const qsizetype bytes = page.toUtf8().size();
    for (auto _ : state) {
        if (state.range(0) == 0)
            benchmark::DoNotOptimize(core::ScriptElementSpans(page).size());
        else
            benchmark::DoNotOptimize(core::MarkupAsParsed(page).size());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_ScanContentsPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_HtmlToText(benchmark::State& state)
{
    const QString page = contentsPage(0, int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(core::HtmlToText(page));
    state.SetBytesProcessed(state.iterations() * page.toUtf8().size());
}
BENCHMARK(BM_HtmlToText)->Arg(100 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_ReformatChapterText(benchmark::State& state)
{
    const QString text = chapterText(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(core::ReformatChapterText(text));
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_ReformatChapterText)->Arg(100 << 10)->Unit(benchmark::kMillisecond);

// Tag soup of a few megabytes (deep nesting, misnested formatting, endless tables, a tag with 200,000 attributes):
// the tree guard keeps each to a parse of about an ordinary page's cost per megabyte.
void BM_ParseHostilePage(benchmark::State& state)
{
    static const QString units[] = {QStringLiteral("<div>"),   QStringLiteral("<b>"),   QStringLiteral("<ul>"),
                                    QStringLiteral("<b><i>x</b>"), QStringLiteral("<table>"), QStringLiteral("<font>"),
                                    QStringLiteral("<form><div></form>"), QStringLiteral("<p><b>x")};
    QString page;
    if (state.range(0) < int(std::size(units))) {
        const QString& unit = units[state.range(0)];
        for (int i = 0, times = 5'000'000 / int(unit.size()); i < times; ++i)
            page += unit;
    } else {
        page = QStringLiteral("<div id=x");
        for (int i = 0; i < 200'000; ++i)
            page += QStringLiteral(" a%1=1").arg(i);
        page += QStringLiteral(">文字</div>");
    }
    page += QStringLiteral("<a href=end.htm>末</a>");
    for (auto _ : state) {
        const core::HtmlDocument doc(page);
        benchmark::DoNotOptimize(doc.links().size());
    }
}
BENCHMARK(BM_ParseHostilePage)->DenseRange(0, 8)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
