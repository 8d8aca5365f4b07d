// From the bytes of a contents page (GBK) to the list of new chapters: 2,000 chapters with 1,990 stored, and a long
// novel of 50,005 chapters with 50,000 stored, each as the program's last update left it (the digest of its list
// kept), and the long novel again without the digest. Also reports the longest stretch without a yield to the event loop
// (the window's longest freeze during the detection).
#include "testpaths.h"
#include "benchmain.h"
#include "countinstructions.h"
#include "core/storage/dbaccess.h"
#include "core/text/charset.h"
#include "core/programcontext.h"
#include "core/data/recordarrays.h"
#include "update/chooseeverychapter.h"
#include "update/novelupdater.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <ctime>

namespace {

class SilentView : public update::MainWindowView
{
public:
    void setStatusText(int, const QString&) override {}
    QString statusText(int) const override { return QString(); }
    QString selectedNodeKey() const override { return QString(); }
    void markBusyNovel(const QString&) override {}
    void SetChangeTreeViewText(const QString&) override {}
    void ResetTreeIcons() override {}
    void RefreshSelectedNode() override {}
    void setChapterVolume(const QString&, const QString&) override {}
    void showRunning(bool) override {}
    void EnableButton() override {}
    void ShowHtml(const QString&) override {}
    bool isShowingPage(const QString&) const override { return false; }
    void setElementInnerHtml(const QString&, const QString&) override {}
    void yieldEvents() override {}
};

const QString kListUrl = QStringLiteral("http://www.novel.example/book/1234/index.html");

// With `adScripts` every chapter link is followed by an inline script, as on pages that show an advert per line.
QByteArray contentsPage(int chapters, bool adScripts)
{
    QString page = QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">"
                                  "<title>目录</title><script>var a=1;</script></head><body>"
                                  "<div class=nav><a href=/>首页</a><a href=/top.html>排行榜</a></div>"
                                  "<div id=\"list\"><dl>");
    for (int i = 0; i < chapters; ++i) {
        if (i % 200 == 0)
            page += QStringLiteral("<dt class=\"vcss\">第%1卷 风起云涌</dt>\n").arg(i / 200 + 1);
        page += QStringLiteral("<dd><a href=\"%1.html\" title=\"第%2章\">第%2章 山高水长，江湖路远</a></dd>\n")
                    .arg(1000000 + i)
                    .arg(i + 1);
        if (adScripts)
            page += QStringLiteral("<script>showAd(%1, 'line');</script>\n").arg(i);
    }
    page += QStringLiteral("</dl></div><div class=foot><a href=/about.html>关于我们</a></div></body></html>");
    return core::charset::toGbk(page);
}

void BM_ContentsPageToNewChapters(benchmark::State& st)
{
    const int chapters = int(st.range(0));
    const int stored = int(st.range(1));
    QTemporaryDir dir;
    core::ProgramContext ctx(dir.path());
    {
        QFile schema(QStringLiteral(PELVORA_FIXTURES_DIR "/../../model/schema.sql"));
        schema.open(QIODevice::ReadOnly);
        core::Database db;
        db.create(ctx.DBPath);
        db.execScript(QString::fromUtf8(schema.readAll()));
    }
    ctx.DBConnection.open(ctx.DBPath);
    ctx.DBConnection.exec(QStringLiteral("insert into book_novel(NovelID,NovelName,ListUrl,ListStart,ListEnd) "
                                         "values('000001','测试小说',?,'<div id=\"list\">','</div>')"),
                          {kListUrl});
    core::InTransaction(ctx.DBConnection, [&] {
        for (int i = 0; i < stored; ++i)
            ctx.DBConnection.exec(QStringLiteral("insert into book_novelcontent(NovelID,Title,ComeFrom,displayorder,"
                                                 "bIsRead,WordNums) values('000001',?,?,?,'0',3000)"),
                                  {QStringLiteral("第%1章").arg(i + 1),
                                   QStringLiteral("http://www.novel.example/book/1234/%1.html").arg(1000000 + i), i});
        return true;
    });
    core::RecordArrays arrays;
    update::UpdateState state;
    QNetworkAccessManager nam;
    SilentView view;
    update::ChooseEveryChapter choice(view);
    update::NovelUpdater updater(ctx, arrays, state, nam, view, choice);
    const QByteArray bytes = contentsPage(chapters, st.range(2) != 0);
    QElapsedTimer sinceYield;
    qint64 longestGap = 0;
    ctx.yieldHook = [&] { longestGap = qMax(longestGap, sinceYield.restart()); };

    // The CPU of the whole process: the reading runs on workers, which the benchmark's own CPU column leaves out.
    const auto processCpuMs = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    };
    // Without the digest (arg 3 = 0) the whole list is read each time, as on a novel whose list no update of the
    // program has read (imported, recovered, or its contents page written by something else).
    const bool keepDigest = st.range(3) != 0;
    const auto updateOnce = [&] {
        if (!keepDigest)
            ctx.DBConnection.exec(QStringLiteral("delete from book_listdigest"));
        updater.LoadNovelRule(QStringLiteral("000001"));
        state.CurCharset = QStringLiteral("gbk");
        state.ListHtml = updater.DecodeHtml(bytes);
        updater.UpdateNovel(state.ListHtml, state.CurNovel.ListStart, state.CurNovel.ListEnd, update::FullUpdate);
    };
    // The novel as the program's last update left it, with the digest of its list that update kept: a followed
    // novel has been updated before.
    sinceYield.start();
    updateOnce();
    longestGap = 0;
    double cpuMs = 0;
    qsizetype fresh = 0;
    for (auto _ : st) {
        const double cpuBefore = processCpuMs();
        CountInstructions counted; // under callgrind: the detection alone
        sinceYield.start();
        updateOnce();
        longestGap = qMax(longestGap, sinceYield.elapsed());
        cpuMs += processCpuMs() - cpuBefore;
        fresh = 0;
        for (qsizetype i = 0; i < state.LinkUrls.size(); ++i)
            if (!state.LinkUrls[i].isEmpty() && !state.LinkTitles[i].isEmpty())
                ++fresh;
    }
    if (fresh != chapters - stored)
        st.SkipWithError("wrong number of new chapters");
    st.counters["new"] = double(fresh);
    st.counters["bytes"] = double(bytes.size());
    st.counters["longest_gap_ms"] = double(longestGap);
    st.counters["process_cpu_ms"] = st.iterations() ? cpuMs / double(st.iterations()) : 0.0;
}
BENCHMARK(BM_ContentsPageToNewChapters)
    ->Args({2000, 1990, 0, 1})
    ->Args({2000, 1990, 1, 1})
    ->Args({50005, 50000, 0, 1})
    ->Args({50005, 50000, 0, 0})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
