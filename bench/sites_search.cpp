// A site's answer with thousands of results must be cut into slots well within one turn of the search loop.
#include "sites/searchresultparser.h"

#include <benchmark/benchmark.h>

namespace {

// Each row fills every "%1" from one arg(i), so row 7 reads /info/7.html, 我的小说第7部, 作者7 and
// /read/7/99.html.
QString resultPage(int results)
{
    QString page = QStringLiteral("<html><head><title>搜索结果</title><meta charset=gbk></head><body>"
                                  "<div>导航</div>结果开始<table>");
    for (int i = 0; i < results; ++i)
        page += QStringLiteral("<tr><td><a href=\"/info/%1.html\">我的小说第%1部</a></td><td>作者%1</td>"
                               "<td><a href=\"/read/%1/99.html\">第九十九章 &nbsp;新的开始</a></td></tr>")
                    .arg(i);
    return page + QStringLiteral("</table>结果结束<div>页脚</div></body></html>");
}

core::SiteRecord site(bool region)
{
    core::SiteRecord s;
    s.name = QStringLiteral("示例站");
    s.url = QStringLiteral("http://www.example-novels01.test");
    s.iType = 3;
    s.FindStr = QStringLiteral("info/[[id]].html");
    s.ReplaceStr = QStringLiteral("list/[[id]]/index.html");
    // These left strings repeat the openings of the two links in a row of resultPage, so a change
    // to the markup there has to be made here as well.
    s.GetTitleLeftStr = QStringLiteral("<a href=\"/info/");
    s.GetNewLeftStr = QStringLiteral("<a href=\"/read/");
    s.GetNewRightStr = QStringLiteral("</a>");
    // The markers are the words resultPage writes around its table; without region both fields
    // stay as SiteRecord constructs them.
    if (region) {
        s.ContentStart = QStringLiteral("结果开始");
        s.ContentEnd = QStringLiteral("结果结束");
    }
    return s;
}

void BM_ParseSiteSearchResult(benchmark::State& state)
{
    const QString page = resultPage(int(state.range(0)));
    const core::SiteRecord s = site(state.range(1) != 0);
    // 我的 begins the title in every row, so the search terms match the whole page and not a few
    // rows.
    const sites::SearchTerms terms = sites::SearchTerms::fromTyped(QStringLiteral("我的"));
    for (auto _ : state) {
        sites::SearchSlots results;
        sites::SearchResultParser::ParseSiteSearchResult(page, s.url + QStringLiteral("/search.php"), s, 0, terms,
                                                         results);
        benchmark::DoNotOptimize(results.SearchCount);
    }
}
// The first argument is the number of rows, the second whether the region markers are set; the two
// runs with 5000 differ in the markers alone.
BENCHMARK(BM_ParseSiteSearchResult)->Args({200, 0})->Args({5000, 0})->Args({5000, 1})->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
