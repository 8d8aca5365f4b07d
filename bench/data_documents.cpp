// Loading and saving sitesign.xml with 2,000 rule sets and bookmark.xml with 10,000 bookmarks; each should stay
// well under 100 ms so opening the rule manager or adding a bookmark never makes the window wait.
#include "benchmain.h"
#include "core/data/bookmarks.h"
#include "core/data/datatablexml.h"
#include "core/storage/fileroutines.h"
#include "core/data/sitesigns.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace core;

namespace {

// Only the name and url differ between records, by i. The rules hold < and &, which XML text
// cannot carry raw, so saving and loading them includes the cost of handling markup.
QList<SiteSignRecord> ruleSets(int count)
{
    QList<SiteSignRecord> signs;
    for (int i = 0; i < count; ++i) {
        SiteSignRecord s;
        s.name = QStringLiteral("示例书站%1").arg(i);
        s.url = QStringLiteral("http://www.example-novels%1.test/").arg(i);
        s.ListStart = QStringLiteral("<div id=\"list\">&nbsp;\r\n<dl>");
        s.ListEnd = QStringLiteral("</dl>");
        s.ContentStart = QStringLiteral("<div id=\"content\">");
        s.ContentEnd = QStringLiteral("</div>");
        s.NeedDelStr = QStringLiteral("本站广告||[[<script[\\s\\S]*?</script>]]||手机阅读");
        s.VolumeStart = QStringLiteral("vcss");
        s.AuthorStart = QStringLiteral("作者：");
        s.AuthorEnd = QStringLiteral("</span>");
        s.BriefStart = QStringLiteral("<div class=\"intro\">");
        s.BriefEnd = QStringLiteral("</div>");
        signs << s;
    }
    return signs;
}

// i = 301 gives the address 000001/301.htm and the third field 022: 301 % 300 is 1, padded to six
// digits, and 301 % 40 + 1 is 22, padded to three. Addresses stay unique, since i itself is in
// them.
QList<BookmarkRecord> bookmarks(int count)
{
    QList<BookmarkRecord> marks;
    for (int i = 0; i < count; ++i)
        marks << BookmarkRecord{QStringLiteral("第%1章 风起云涌").arg(i),
                                QStringLiteral("%1/%2.htm").arg(i % 300, 6, 10, QLatin1Char('0')).arg(i),
                                QStringLiteral("%1").arg(i % 40 + 1, 3, 10, QLatin1Char('0')), QString()};
    return marks;
}

// The records are made once, before the loop, so a round times turning them into XML and writing
// the file, to the same path each time.
void BM_SaveRuleSets(benchmark::State& state)
{
    QTemporaryDir dir;
    const QList<SiteSignRecord> signs = ruleSets(2000);
    for (auto _ : state)
        benchmark::DoNotOptimize(WriteTextFile(GetSiteSignDataTableXML(signs), dir.path() + "/sitesign.xml"));
}

void BM_LoadRuleSets(benchmark::State& state)
{
    QTemporaryDir dir;
    WriteTextFile(GetSiteSignDataTableXML(ruleSets(2000)), dir.path() + "/sitesign.xml");
    for (auto _ : state) {
        // Made anew each round, so the count below can only come from this load, and a load that
        // falls short is reported instead of timed as a quick one.
        RecordArrays arrays;
        QString path;
        LoadSiteSigns(arrays, dir.path(), path);
        if (arrays.SiteSigns.size() != 2000)
            state.SkipWithError("rule sets did not load");
    }
}

void BM_SaveBookmarks(benchmark::State& state)
{
    QTemporaryDir dir;
    RecordArrays arrays;
    arrays.Bookmarks = bookmarks(10000);
    for (auto _ : state)
        benchmark::DoNotOptimize(SaveBookmarks(arrays, dir.path()));
}

void BM_LoadBookmarks(benchmark::State& state)
{
    QTemporaryDir dir;
    // The written records stay apart from the loaded ones, so the 10,000 counted below must have
    // come back from the file.
    RecordArrays source;
    source.Bookmarks = bookmarks(10000);
    SaveBookmarks(source, dir.path());
    for (auto _ : state) {
        RecordArrays arrays;
        LoadBookmarks(arrays, dir.path());
        if (arrays.Bookmarks.size() != 10000)
            state.SkipWithError("bookmarks did not load");
    }
}

} // namespace

// Each benchmark fills a temporary folder of its own, so they can run in any order or alone.
BENCHMARK(BM_SaveRuleSets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadRuleSets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveBookmarks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBookmarks)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
