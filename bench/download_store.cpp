// Storing 1,000 fetched chapters from memory: cut with the content markers, cleaned, typeset, written from the
// chapter template, and a new row each. Reported as chapters per second. Also the clean-up of a hostile page.
#include "testpaths.h"
#include "benchmain.h"
#include "core/dbaccess.h"
#include "core/programcontext.h"
#include "download/chaptercleaner.h"
#include "download/chaptercontentstore.h"
#include "download/pagetemplates.h"
#include "core/platform/httpfetcher.h"
#include "core/platform/sitehosts.h"
#include "update/updatestate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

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
