// From the bytes of a 2,000-chapter contents page (GBK) to the list of new chapters, with 1,990 chapters stored.
#include "core/dbaccess.h"
#include "core/platform/charset.h"
#include "core/programcontext.h"
#include "core/recordarrays.h"
#include "update/chooseeverychapter.h"
#include "update/novelupdater.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

class SilentView : public update::MainWindowView
{
public:
    void setStatusText(int, const QString&) override {}
    QString statusText(int) const override { return QString(); }
    QString selectedNodeKey() const override { return QString(); }
    void setNodeImage(const QString&, const QString&) override {}
    void SetTypeNodeBusyIcon(bool) override {}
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

constexpr int kChapters = 2000;
constexpr int kStored = 1990;
const QString kListUrl = QStringLiteral("http://www.novel.example/book/1234/index.html");

// With `adScripts` every chapter link is followed by an inline script, as on pages that show an advert per line.
QByteArray contentsPage(bool adScripts)
{
    QString page = QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">"
                                  "<title>目录</title><script>var a=1;</script></head><body>"
                                  "<div class=nav><a href=/>首页</a><a href=/top.html>排行榜</a></div>"
                                  "<div id=\"list\"><dl>");
    for (int i = 0; i < kChapters; ++i) {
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
        for (int i = 0; i < kStored; ++i)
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
    const QByteArray bytes = contentsPage(st.range(0) != 0);

    qsizetype fresh = 0;
    for (auto _ : st) {
        updater.LoadNovelRule(QStringLiteral("000001"));
        state.CurCharset = QStringLiteral("gbk");
        state.ListHtml = updater.DecodeHtml(bytes);
        updater.UpdateNovel(state.ListHtml, state.CurNovel.ListStart, state.CurNovel.ListEnd, update::FullUpdate);
        fresh = 0;
        for (qsizetype i = 0; i < state.LinkUrls.size(); ++i)
            if (!state.LinkUrls[i].isEmpty() && !state.LinkTitles[i].isEmpty())
                ++fresh;
    }
    if (fresh != kChapters - kStored)
        st.SkipWithError("wrong number of new chapters");
    st.counters["new"] = double(fresh);
    st.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_ContentsPageToNewChapters)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
