// Decoding a contents page, cutting out its chapter list and collecting the links, converting a chapter between
// simplified and traditional script, and counting a chapter's characters. Each runs once per page or chapter on the
// window thread; target: under 20 ms.
#include "benchmain.h"
#include "core/text/charactercount.h"
#include "core/text/chinesescript.h"
#include "core/text/charset.h"
#include "core/text/stringroutines.h"
#include "core/text/webroutines.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

const QString kFiller = QStringLiteral("这是一段用来填充页面的中文文字，包括标点符号和一些English words。");

// A contents page of about 1 MB in GBK: a header, a list of 2,000 chapter links between markers, and text around.
QString contentsPage()
{
    QString page = QStringLiteral("<html><head><title>小说目录</title></head><body><div class=\"nav\">");
    while (page.size() < 150 * 1024)
        page += kFiller;
    page += QStringLiteral("</div><div id=\"list\"><dl>\n");
    for (int i = 1; i <= 2000; ++i)
        page += QStringLiteral("<dd><a href=\"/book/12345/%1.html\">第%2章 风起云涌之时</a></dd>\n")
                    .arg(1000000 + i)
                    .arg(i);
    page += QStringLiteral("</dl></div><div class=\"footer\">");
    while (core::charset::toGbk(page).size() < 1024 * 1024)
        page += kFiller + kFiller + kFiller + kFiller;
    page += QStringLiteral("</div></body></html>");
    return page;
}

QString chapter100k()
{
    QString text;
    const QString para =
        QStringLiteral("　　他说：“这个国家的历史发展很长，头发都白了。”她点点头，转身离开了房间。<br><br>");
    while (text.size() < 50 * 1024) // 50 K characters, 100 KB in UTF-16
        text += para;
    return text;
}

void BM_DecodeGbkPage(benchmark::State& state)
{
    const QByteArray bytes = core::charset::toGbk(contentsPage());
    for (auto _ : state) {
        QString name = QStringLiteral("gb2312");
        benchmark::DoNotOptimize(core::BytesToText(bytes, name));
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_DecodeGbkPage)->Unit(benchmark::kMillisecond);

// A chapter of 20,000 characters that GBK mostly lacks (Korean, emoji among Chinese, a site's broken bytes) written
// as a GB page writes it, every such character as a reference: once a chapter on the window's side of a run. Arg 0 is
// Korean, 1 emoji among Chinese, 2 replacement characters, 3 Chinese alone (for comparison).
void BM_WriteGbPageOfTextGbkLacks(benchmark::State& state)
{
    const QString pieces[] = {
        QStringLiteral("한국어로된문장입니다，"), QStringLiteral("山中天") + QString::fromUcs4(U"\U0001F600", 1),
        QString(10, QChar(0xFFFD)) + QStringLiteral("第一章"), QStringLiteral("第一章风起云涌，山高水长。")};
    QString chapter;
    while (chapter.size() < 20000)
        chapter += pieces[state.range(0)];
    for (auto _ : state)
        benchmark::DoNotOptimize(core::charset::toGbk(chapter, core::charset::Unencodable::NumericEntity));
    state.SetItemsProcessed(state.iterations() * chapter.size());
}
BENCHMARK(BM_WriteGbPageOfTextGbkLacks)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_CutListAndCollectLinks(benchmark::State& state)
{
    const QString page = contentsPage();
    qsizetype links = 0;
    for (auto _ : state) {
        const QString list = core::GetBetween(page, QStringLiteral("<div id=\"list\">"), QStringLiteral("</dl>"));
        const QString found = core::RegExpMatchList(list, QStringLiteral("<a [\\s\\S]+?</a>"));
        links = found.count(QStringLiteral("||"));
        benchmark::DoNotOptimize(found);
    }
    if (links != 2000)
        state.SkipWithError("wrong number of links");
    state.SetBytesProcessed(state.iterations() * page.size() * 2);
}
BENCHMARK(BM_CutListAndCollectLinks)->Unit(benchmark::kMillisecond);

void BM_ConvertChineseScript(benchmark::State& state)
{
    const QString text = chapter100k();
    for (auto _ : state) {
        benchmark::DoNotOptimize(core::ConvertChineseScript(text, state.range(0) != 0));
    }
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_ConvertChineseScript)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// 字数 of a merged chapter of about 1.2 million characters, as a UTF-8 or UTF-16 page holds it (0) and as a GB page
// spells it (1), its Hangul, emoji and marked letters (a tenth of it) written "&#NNNN;". A merge or a split counts it
// once on the window thread.
void BM_CountCharacters(benchmark::State& state)
{
    const QString para = QStringLiteral("　　他说：“这个国家的历史发展很长，头发都白了。”她点点头，转身离开了房间。") +
                         QString::fromUcs4(U"한국어\U0001F600e\u0301<br>\r\n&nbsp;&nbsp;");
    QString text;
    while (text.size() < 1300 * 1000)
        text += para;
    if (state.range(0) != 0)
        text = core::charset::fromGbk(core::charset::toGbk(text, core::charset::Unencodable::NumericEntity));
    qint64 count = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(count = core::CharacterCount(text));
    if (count != core::CharacterCount(para) * (1300 * 1000 / para.size() + 1))
        state.SkipWithError("wrong count");
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_CountCharacters)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A link filter tests every title of a contents page against a user's pattern.
void BM_FilterTitles(benchmark::State& state)
{
    QStringList titles;
    for (int i = 1; i <= 2000; ++i)
        titles << QStringLiteral("第%1章 风起云涌之时").arg(i);
    for (auto _ : state) {
        int hits = 0;
        for (const QString& t : titles)
            hits += core::RegExpMatchList(t, QStringLiteral("(公告|请假|感言)")).isEmpty() ? 0 : 1;
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * titles.size());
}
BENCHMARK(BM_FilterTitles)->Unit(benchmark::kMillisecond);

// A runaway user pattern must give up quickly (it ends as "no match").
void BM_RunawayPattern(benchmark::State& state)
{
    const QString text = QString(10000, QLatin1Char('a')) + QLatin1Char('!');
    for (auto _ : state)
        benchmark::DoNotOptimize(core::RegExpMatchList(text, QStringLiteral("(a+)+$")));
}
BENCHMARK(BM_RunawayPattern)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
