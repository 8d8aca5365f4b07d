// Storing 1,000 fetched chapters from memory: cut with the content markers, cleaned, typeset, written from the
// chapter template, and a new row each. Reported as chapters per second. The chapter work of a parallel update on
// the growth row's pages, beside an empty folder and one of 16,000 chapters (ChapterWork). Also the clean-up of a
// hostile page.
#include "testpaths.h"
#include "benchmain.h"
#include "core/storage/dbaccess.h"
#include "core/text/charset.h"
#include "core/programcontext.h"
#include "download/chaptercleaner.h"
#include "download/chaptercontentstore.h"
#include "download/downloadqueue.h"
#include "download/pagetemplates.h"
#include "core/net/httpfetcher.h"
#include "core/net/sitehosts.h"
#include "update/updatestate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "countinstructions.h"

#include <memory>
#include <optional>

#include <sys/resource.h>

namespace {

QString schema()
{
    QFile f(QStringLiteral(PELVORA_FIXTURES_DIR "/../../model/schema.sql"));
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

// A chapter page as novel sites serve it: head, scripts, navigation, about 3,000 characters of text.
QString chapterPage(int n)
{
    QString text;
    for (int p = 0; p < 40; ++p)
        text += QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;第%1章第%2段，他抬头看了看天色，心中暗道不妙。<br /><br />\r\n")
                    .arg(n)
                    .arg(p);
    return QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">"
                          "<title>第%1章</title><link href=\"/css/site.css\" rel=stylesheet>"
                          "<script src=\"/js/ad.js\"></script><style>p{margin:0}</style></head>"
                          "<body><div id=nav><a href=\"/\">首页</a> <a href=\"index.htm\">目录</a></div>"
                          "<!--广告--><script>document.write('x');</script>"
                          "<div id=content>")
               .arg(n) +
           text + QStringLiteral("</div><div id=foot>【上一页】【 目录 】【下一页】</div></body></html>");
}

void BM_StoreChapters(benchmark::State& st)
{
    const int chapters = 1000;
    QVector<QString> pages;
    for (int i = 0; i < chapters; ++i)
        pages.push_back(chapterPage(i));
    qint64 stored = 0;
    for (auto _ : st) {
        st.PauseTiming();
        QTemporaryDir dir;
        core::ProgramContext ctx(dir.path());
        {
            core::Database maker;
            maker.create(ctx.DBPath);
            maker.execScript(schema());
        }
        QString connStr;
        core::ConnectDatabase(ctx.DBConnection, ctx.DBPath, ctx.DBType, ctx.DBUser, ctx.DBPassword, ctx.DBServer,
                              connStr);
        QDir().mkpath(ctx.theDir + QStringLiteral("chm/000001"));
        ctx.ArticleTemplate = download::PageTemplates::builtInChapterTemplate();
        ctx.settings.bIsAutoType = QStringLiteral("1");
        ctx.settings.MultGetNums = QStringLiteral("1");
        update::UpdateState state;
        state.CurNovel.NovelID = QStringLiteral("000001");
        state.CurNovel.NovelName = QStringLiteral("书");
        state.CurNovel.NeedDelStr = QStringLiteral("[[广告\\d+]]||本站网址");
        QNetworkAccessManager nam;
        update::SiteHosts hosts;
        update::HttpFetcher http(ctx, state, nam, hosts);
        download::ChapterContentStore store(ctx, state, http, nam);
        st.ResumeTiming();

        for (int i = 0; i < chapters; ++i) {
            QString page = pages[i], start = QStringLiteral("<div id=content>"), end = QStringLiteral("</div>");
            QString url = QStringLiteral("http://h/b/%1.htm").arg(i), title = QStringLiteral("第%1章").arg(i);
            qint64 id = 0, length = 0;
            if (store.StoreChapterContent(page, start, end, url, title, id, QString(), length))
                ++stored;
        }
    }
    st.counters["chapters/s"] = benchmark::Counter(double(stored), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StoreChapters)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// A chapter page as the growth row's site serves it (bench/loopsite --text 7500): the site's head and navigation
// around some 7,500 bytes of GB text in paragraphs, about 11 KB in all.
QByteArray growthPage(int n)
{
    const QString sentence = QStringLiteral("夜色渐深，山风吹过竹林，远处传来几声犬吠。");
    QString body;
    for (int i = 0; i * 40 < 7500; ++i)
        body += (i % 3 == 0 ? QStringLiteral("<br /><br />&nbsp;&nbsp;&nbsp;&nbsp;") : QString()) + sentence;
    QString nav;
    for (int k = 0; k < 12; ++k)
        nav += QStringLiteral("<li><a href=\"/sort/%1/\">分类%1</a></li>").arg(k);
    nav = QStringLiteral("<div class=\"nav\"><ul>") + nav +
          QStringLiteral("</ul></div><div class=\"bottem\"><a href=\"list.htm\">章节目录</a> <a href=\"/\">返回书页</a></div>");
    const QString page = QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">"
                                        "<link rel=\"stylesheet\" href=\"/css/style.css\"><script src=\"/js/"
                                        "common.js\"></script><title>第%1章</title></head><body>")
                             .arg(n) +
                         nav + QStringLiteral("<div id=content>第%1章 风起云涌<br>").arg(n) + body +
                         QStringLiteral("</div>") + nav + QStringLiteral("</body></html>");
    return core::charset::toGbk(page);
}

// The chapter work of a parallel update, one chapter after another on one thread: each answer decoded, cut, cleaned,
// written through the chapter template and put into the novel's folder, which holds range(0) chapters already. The
// work a chapter thread does for each further chapter of the growth row (its network and window threads aside).
// Under callgrind the instructions of the stored chapters alone are counted (countinstructions.h).
void BM_ChapterWork(benchmark::State& st)
{
    const int stored = int(st.range(0));
    const int chapters = 1000;
    QVector<QByteArray> pages;
    for (int i = 0; i < chapters; ++i)
        pages.push_back(growthPage(stored + i + 1));
    double userMs = 0, kernelMs = 0;
    std::optional<QTemporaryDir> dir;
    for (auto _ : st) {
        st.PauseTiming();
        dir.reset(); // the last round's folder goes outside the timed stretch
        dir.emplace();
        core::ProgramContext ctx(dir->path());
        const QString folder = ctx.theDir + QStringLiteral("chm/000001");
        QDir().mkpath(folder);
        // The stored chapters' names fill the folder; their bytes do not matter here.
        for (int i = 1; i <= stored; ++i)
            QFile(folder + QStringLiteral("/%1.htm").arg(i)).open(QIODevice::WriteOnly);
        ctx.settings.bIsNovelSetGood = QStringLiteral("1");
        ctx.settings.bIsNovelPicDown = QStringLiteral("0");
        core::NovelRecord novel;
        novel.NovelID = QStringLiteral("000001");
        novel.ContentStart = QStringLiteral("<div id=content>");
        novel.ContentEnd = QStringLiteral("</div>");
        download::DownloadQueue::ChapterJob job;
        job.rules = download::ChapterRules::of(ctx, novel, true, {});
        job.rules.ContentStart = novel.ContentStart;
        job.rules.ContentEnd = novel.ContentEnd;
        job.chapterTemplate = download::PageTemplates::builtInChapterTemplate();
        QDir().mkpath(ctx.theDir + QStringLiteral("temp"));
        job.stagingFolder = ctx.theDir + QStringLiteral("temp");
        job.answer.charset = QStringLiteral("gbk");
        st.ResumeTiming();
        CountInstructions counted;
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        for (int i = 0; i < chapters; ++i) {
            const int id = stored + i + 1;
            job.entry = i;
            job.url = QStringLiteral("http://127.0.0.1/b/c%1.htm").arg(id);
            job.title = QStringLiteral("第%1章 风起云涌").arg(id);
            job.filePath = folder + QStringLiteral("/%1.htm").arg(id);
            job.answer.bytes = pages[i];
            const download::DownloadQueue::ChapterOutcome o = download::DownloadQueue::work(job);
            if (o.kind != download::DownloadQueue::ChapterOutcome::Stored)
                st.SkipWithError("a chapter was not stored");
        }
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        const auto ms = [](const timeval& a, const timeval& b) {
            return double(b.tv_sec - a.tv_sec) * 1e3 + double(b.tv_usec - a.tv_usec) / 1e3;
        };
        userMs += ms(before.ru_utime, after.ru_utime);
        kernelMs += ms(before.ru_stime, after.ru_stime);
    }
    // The process's own clocks over the work alone: the program's part and the kernel's (files made, written, renamed).
    st.counters["user_ms_per_chapter"] = userMs / (double(chapters) * double(st.iterations()));
    st.counters["kernel_ms_per_chapter"] = kernelMs / (double(chapters) * double(st.iterations()));
}
BENCHMARK(BM_ChapterWork)->Arg(0)->Arg(16000)->Unit(benchmark::kMillisecond)->Iterations(3);

// A hostile chapter page: 5 MB of "<" becomes millions of escaped brackets and back while the window waits.
void BM_CleanPageOfBrackets(benchmark::State& st)
{
    const QString page(5 << 20, QLatin1Char('<'));
    const download::ChapterCleaner cleaner;
    for (auto _ : st)
        benchmark::DoNotOptimize(cleaner.HtmlToCleanText(page));
    st.SetBytesProcessed(st.iterations() * page.size() * 2);
}
BENCHMARK(BM_CleanPageOfBrackets)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
