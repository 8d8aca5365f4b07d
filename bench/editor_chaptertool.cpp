// The chapter find-and-replace tool over a novel's pages:
// - Find / GrepCount: 查找 of a word over all 3,000 chapters (GB pages of about 8 KB, the word in one chapter of a
//   hundred), from the start of the run to its result page written, against `grep -c` of the word's bytes over the
//   same files (target: within 1.5 x);
// - Replace / SedInPlace: 替换 of a word every chapter holds, over all chapters, against `sed -i` on a copy of the
//   same files (target: within 1.0 x), each with its processor time beside it. Both sides rewrite every page
//   through a temporary file renamed into place.
// Each pair is run in turns, each figure the median of its side.
// - FindFromTheClick / GrepCountBesideTheWindow: the same 查找 picked in the real window (查找替换 over 所有章节), from
//   the click on 查找 to the result page shown in the pane (the pane's pixels, read off the display from outside,
//   first showing what they show once the view's load has ended and they are still; the load's end alone without
//   an X display), against the same grep, in turns (target: within 1.5 x); the window pinged from outside
//   meanwhile.
// - ToolOverChapters/0 and /1: in the real window, 替换 over a novel of 35,500 chapters, all of them selected in the
//   list, with the scope 选中 (0) and 所有章节 (1): from the click on 替换 to the run's end, and the longest stretch
//   the window was frozen meanwhile as the user sees it (pinged from outside; an idle bare window's figure beside
//   it), and the longest stretch the window thread spent away from its event loop (the click itself included).
// - ClearPictures: 清空图片 over all chapters of a 60,000-chapter novel, one chapter in a hundred showing a picture,
//   against one read of what every page shows (PELVORA_BENCH_CLEAR_CHAPTERS overrides the size).
// PELVORA_BENCH_TOOL_CHAPTERS overrides the window rows' novel size (35500).
#include "benchlibrary.h"
#include "benchpairs.h"
#include "benchwindow.h"
#include "outsideping.h"
#include "outsideshow.h"
#include "core/commands/editornames.h"
#include "core/messagesink.h"
#include "core/storage/pictureuse.h"
#include "core/text/charset.h"
#include "editor/chaptertoolrun.h"
#include "editor/ui/frmfindcontent.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeView>
#include <QUrl>
#include <QWebEngineView>
#include <benchmark/benchmark.h>

#include <functional>
#include <sys/resource.h>

#include <algorithm>
#include <memory>

namespace {

constexpr int kChapters = 3000;
const QString kNovel = QStringLiteral("000001");
const QString kFound = QStringLiteral("林动");    // in one chapter of a hundred
const QString kReplaced = QStringLiteral("本文"); // in every chapter
const QString kReplacement = QStringLiteral("正文");

// A chapter's text: common characters (none of those of the words above), in lines as the pages have them.
QString chapterBody(int k, bool found, int characters = 3000)
{
    static const QString alphabet = QStringLiteral(
        "的一是了不在人有我他这个们中来上大为和国地到以说时要就出会可也你对生能而子那得于着下自之年过发后作里用道"
        "行所然家种事成方多经么去法学如都同现当没样天起与好小心前面还定见开把老因其从已气只些长此已几进知最意手无"
        "理水关外山情再回话感觉眼神身体力量光门声音刀剑风云星月夜空城路走看听想笑问答");
    QString text;
    text.reserve(characters + characters / 20 + 64);
    quint32 seed = quint32(k) * 2654435761u + 1;
    for (int i = 0; i < characters; ++i) {
        seed = seed * 1103515245u + 12345u;
        text += alphabet.at(int((seed >> 8) % quint32(alphabet.size())));
        if (i % 60 == 59)
            text += QStringLiteral("。<br>\r\n&nbsp;&nbsp;&nbsp;&nbsp;");
        if (i == 100)
            text += kReplaced;
        if (found && i == 1500)
            text += kFound;
    }
    return text;
}

QByteArray chapterPage(int k, const QString& body)
{
    const QString title = QStringLiteral("第%1章 风起").arg(k);
    return core::charset::toGbk(
        QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">"
                       "<title>") +
        title +
        QStringLiteral("</title><link href=\"../css.css\" rel=\"stylesheet\" type=\"text/css\"></head><body>"
                       "<div class=\"pv-title\"><h1 class=\"pv-title\">") +
        title + QStringLiteral("</h1></div><!--BookContent Start-->&nbsp;&nbsp;&nbsp;&nbsp;") + body +
        QStringLiteral("<!--BookContent End--></body></html>"));
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// ---------------------------------------------------------------------------------------------------------------
// Find and replace against grep and sed

struct Library
{
    QTemporaryDir dir;
    std::unique_ptr<core::ProgramContext> ctx;
    QList<qint64> ids;
    QList<QByteArray> pages; // as first written, to put back before each replace
    QStringList files;       // the chapter pages of the novel
    QString copy;            // the folder sed works on
    QStringList copies;      // its pages
    int hits = 0;            // chapters holding kFound
};

Library& library()
{
    static Library l = [] {
        Library l;
        l.ctx = std::make_unique<core::ProgramContext>(l.dir.path());
        l.ctx->DBConnection.create(l.ctx->DBPath);
        l.ctx->DBConnection.execScript(BenchSchema());
        const QString folder = l.dir.path() + "/chm/" + kNovel;
        l.copy = l.dir.path() + "/copy";
        QDir().mkpath(folder);
        QDir().mkpath(l.copy);
        l.ctx->DBConnection.beginTransaction();
        for (int k = 1; k <= kChapters; ++k) {
            const qint64 id =
                l.ctx->DBConnection
                    .exec("insert into book_novelcontent (NovelID, Title, displayorder, WordNums, bIsRead) "
                          "values (?, ?, ?, 3000, '1')",
                          {kNovel, QStringLiteral("第%1章 风起").arg(k), k})
                    .insertId;
            const bool found = k % 100 == 0;
            l.hits += found;
            l.ids << id;
            l.pages << chapterPage(k, chapterBody(k, found));
            l.files << folder + "/" + QString::number(id) + ".htm";
            l.copies << l.copy + "/" + QString::number(id) + ".htm";
            writeBytes(l.files.last(), l.pages.last());
        }
        l.ctx->DBConnection.commit();
        return l;
    }();
    return l;
}

void restore(const QStringList& files)
{
    Library& l = library();
    for (int i = 0; i < files.size(); ++i)
        writeBytes(files[i], l.pages[i]);
}

// One run of the tool over every chapter, from its start to its end on the window thread, in ms; negative when it
// failed or its result is wrong.
double toolMs(editor::ChapterTextTool::Operation operation, const QString& find, const QString& replacement)
{
    Library& l = library();
    editor::ChapterTextTool tool(*l.ctx);
    tool.inputs.findText = find;
    tool.inputs.replaceText = replacement;
    tool.inputs.all = true;
    editor::ChapterToolRun run(tool);
    QList<editor::ChapterRow> rows;
    for (qint64 id : std::as_const(l.ids))
        rows.append({id, {}, {}, {}, false});
    QEventLoop loop;
    bool done = false;
    QString page;
    QObject::connect(&run, &editor::ChapterToolRun::finished, &loop, [&](bool d, const QString& p, bool) {
        done = d;
        page = p;
        loop.quit();
    });
    QElapsedTimer t;
    t.start();
    if (!run.start(operation, 0, rows, kNovel))
        return -1;
    loop.exec();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (!done)
        return -1;
    if (operation == editor::ChapterTextTool::Operation::Find) {
        const QString result = core::charset::fromGbk([&] {
            QFile f(page);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }());
        if (result.count(QStringLiteral("<a href=")) != l.hits)
            return -1;
    }
    return ms;
}

double processMs(const QString& program, const QStringList& arguments)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C"); // bytes, as the pages are GB
    p.setProcessEnvironment(env);
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(program, arguments);
    p.waitForFinished(-1);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 ? ms : -1;
}

double grepMs()
{
    Library& l = library();
    const QString word = l.dir.path() + "/word.txt";
    writeBytes(word, core::charset::toGbk(kFound) + "\n");
    return processMs("grep", QStringList{"-c", "-F", "-f", word} + l.files);
}

double sedMs()
{
    Library& l = library();
    const QByteArray from = core::charset::toGbk(kReplaced), to = core::charset::toGbk(kReplacement);
    // The GB bytes of both words hold nothing sed reads as markup.
    const QString script = QString::fromLatin1("s/" + from + "/" + to + "/g");
    return processMs("sed", QStringList{"-i", script} + l.copies);
}

// Fifteen of each side for the find (a run takes a twentieth of a second, at the mercy of the scheduler), five
// for the replace.
const BenchPair& findRuns()
{
    static const BenchPair p = [] {
        library();
        return RunInTurns(
            15, [] { return toolMs(editor::ChapterTextTool::Operation::Find, kFound, {}); }, grepMs);
    }();
    return p;
}

// The processor time (user and kernel) of a process's own threads, or of its ended children, in ms.
double cpuMs(int who)
{
    rusage u{};
    getrusage(who, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// Each side's time, and its processor time beside it (medians): on a disk other work keeps busy the times of both
// sides swing tenfold, their processor time far less.
struct ReplaceRuns
{
    BenchPair pair;
    double oursCpuMs = 0;
    double sedCpuMs = 0;
};

const ReplaceRuns& replaceRuns()
{
    static const ReplaceRuns r = [] {
        Library& l = library();
        QList<double> ours, sed;
        ReplaceRuns runs;
        runs.pair = RunInTurns(
            5,
            [&l, &ours] {
                restore(l.files);
                const double before = cpuMs(RUSAGE_SELF);
                const double ms = toolMs(editor::ChapterTextTool::Operation::ReplaceText, kReplaced, kReplacement);
                ours << cpuMs(RUSAGE_SELF) - before;
                return ms;
            },
            [&l, &sed] {
                restore(l.copies);
                const double before = cpuMs(RUSAGE_CHILDREN);
                const double ms = sedMs();
                sed << cpuMs(RUSAGE_CHILDREN) - before;
                return ms;
            });
        std::sort(ours.begin(), ours.end());
        std::sort(sed.begin(), sed.end());
        runs.oursCpuMs = ours.at(ours.size() / 2);
        runs.sedCpuMs = sed.at(sed.size() / 2);
        return runs;
    }();
    return r;
}

void BM_Find(benchmark::State& st)
{
    ReportSide(st, findRuns().ours, "the find failed or found other chapters");
}
BENCHMARK(BM_Find)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_GrepCount(benchmark::State& st)
{
    ReportSide(st, findRuns().tool, "grep failed");
}
BENCHMARK(BM_GrepCount)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_Replace(benchmark::State& st)
{
    ReportSide(st, replaceRuns().pair.ours, "the replace failed");
    st.counters["cpu_ms"] = replaceRuns().oursCpuMs;
}
BENCHMARK(BM_Replace)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_SedInPlace(benchmark::State& st)
{
    ReportSide(st, replaceRuns().pair.tool, "sed failed");
    st.counters["cpu_ms"] = replaceRuns().sedCpuMs;
}
BENCHMARK(BM_SedInPlace)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// ---------------------------------------------------------------------------------------------------------------
// 查找 from the click to its result page shown, in the real window

// A library of one novel of `chapters` rows, each with its page (`page(k)`) and `words` characters, and a contents
// page: what the window rows below open.
QString novelLibrary(const QString& name, int chapters, int words, const std::function<QByteArray(int)>& page)
{
    return BenchLibrary(
        [&](core::ProgramContext& ctx) {
        core::Database& db = ctx.DBConnection;
        db.beginTransaction();
        db.exec(
            QStringLiteral("insert into book_novel (NovelID, NovelName, Displayorder, bIsEnd) values (?, ?, 1, '0')"),
            {kNovel, name});
        const QString folder = ctx.ProgramFolder + QStringLiteral("/chm/") + kNovel;
        QDir().mkpath(folder);
        for (int k = 1; k <= chapters; ++k) {
            const qint64 id = db.exec(QStringLiteral("insert into book_novelcontent (NovelID, Title, displayorder, "
                                                     "WordNums, bIsRead) values (?, ?, ?, ?, '1')"),
                                      {kNovel, QStringLiteral("第%1章 风起").arg(k), k, words})
                                  .insertId;
            writeBytes(folder + QLatin1Char('/') + QString::number(id) + QStringLiteral(".htm"), page(k));
        }
        writeBytes(folder + QStringLiteral("/List.htm"), "<html><head><title>目录</title></head><body></body></html>");
        db.commit();
        },
        name);
}

// The novel of the find above, for the window: the same pages, rows and hits.
QString findLibrary()
{
    return novelLibrary(QStringLiteral("查找"), kChapters, 3000,
                        [](int k) { return chapterPage(k, chapterBody(k, k % 100 == 0)); });
}

// 查找 of the word over every chapter, picked as a user picks it: the novel selected, 查找替换 opened, the word typed,
// 所有章节 checked, 查找 clicked; timed from the click to the result page shown in the pane (its pixels on the display
// first as they stay once the web view's load has ended), and the window pinged from outside meanwhile. Against grep -c of the word's bytes over the same files,
// in turns.
struct WindowFind
{
    BenchPair pair;
    double freezeMs = 0;
    double bareMs = -1;
};

const WindowFind& windowFindRuns()
{
    static const WindowFind result = [] {
        WindowFind r;
        BenchWindow opened(findLibrary());
        mainwindow::frmBook& window = *opened.window;
        window.tvwBar->setCurrentIndex(
            window.book().tree().indexOf(window.book().tree().indexOfKey(QStringLiteral("栏目") + kNovel)));
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        window.command(core::cmd::mnuFind)->trigger();
        editor::frmFindContent* tool = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<editor::frmFindContent*>(w); f && f->isVisible())
                tool = f;
        if (!tool)
            return r;
        tool->optType[0]->setChecked(true);
        tool->chkAll->setChecked(true);
        tool->txtFindText->setText(kFound);
        QString page;
        QObject::connect(&tool->run(), &editor::ChapterToolRun::finished, tool,
                         [&page](bool, const QString& written, bool) { page = written; });
        bool shown = false;
        // Between runs the pane shows the novel's contents page again, as it does once the novel is picked; the click
        // comes once that page is in, so its load never overlaps the timed stretch.
        const QUrl contents = QUrl::fromLocalFile(opened.ctx.ProgramFolder + QStringLiteral("/chm/") + kNovel +
                                                  QStringLiteral("/List.htm"));
        bool contentsIn = false;
        QObject::connect(window.Web1, &QWebEngineView::loadFinished, tool, [&](bool) {
            shown = shown || (!page.isEmpty() && window.Web1->url() == QUrl::fromLocalFile(page));
            contentsIn = contentsIn || window.Web1->url() == contents;
        });
        const OutsidePings pings;
        // The result page counts as shown once the display shows it in the pane (seen from outside), after the view
        // said its load ended.
        const OutsideShow display(window.Web1, tool);
        WorstFreezes worst;
        QByteArray resultPixels; // the result page as the last run left it on the screen
        const auto ours = [&]() -> double {
            page.clear();
            shown = false;
            contentsIn = false;
            window.Web1->load(contents);
            QElapsedTimer limit;
            limit.start();
            while (!contentsIn && limit.elapsed() < 10000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            for (int i = 0; i < 20; ++i)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            // The contents page on the screen, not the last run's result page still.
            display.waitStill(150, 10000, resultPixels);
            const ClickedRun run = ClickAndWait([&] { tool->cmdFind->click(); }, [&] { return shown; }, 60000);
            if (!run.ended)
                return -1;
            worst.add(pings, run.fromMs, run.loopFreezeMs);
            // The pixels as they stay once the page is in: when they first showed it.
            display.waitStill();
            const double showMs = display.settledAfter(run.fromMs);
            resultPixels = display.now();
            return showMs > 0 ? showMs - run.fromMs : run.ms;
        };
        r.pair = RunInTurns(15, ours, grepMs);
        r.freezeMs = worst.outside;
        r.bareMs = worst.bare;
        tool->close();
        return r;
    }();
    return result;
}

void BM_FindFromTheClick(benchmark::State& st)
{
    ReportSide(st, windowFindRuns().pair.ours, "the result page was not shown");
    st.counters["freeze_ms"] = windowFindRuns().freezeMs;
    st.counters["bare_freeze_ms"] = windowFindRuns().bareMs;
}
BENCHMARK(BM_FindFromTheClick)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_GrepCountBesideTheWindow(benchmark::State& st)
{
    ReportSide(st, windowFindRuns().pair.tool, "grep failed");
}
BENCHMARK(BM_GrepCountBesideTheWindow)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// ---------------------------------------------------------------------------------------------------------------
// The tool in the real window over a long novel

int windowChapters()
{
    const int n = qEnvironmentVariable("PELVORA_BENCH_TOOL_CHAPTERS", "35500").toInt();
    return n > 0 ? n : 35500;
}

QString windowLibrary()
{
    // Shorter pages than above: what counts here is the window, not the pages' size.
    return novelLibrary(QStringLiteral("长篇"), windowChapters(), 800,
                        [](int k) { return chapterPage(k, chapterBody(k, false, 800)); });
}

void BM_ToolOverChapters(benchmark::State& state)
{
    const bool all = state.range(0) == 1;
    core::RecordingMessageSink sink;
    sink.answer = true; // 是 to the question of the replace
    BenchWindow opened(windowLibrary(), &sink);
    mainwindow::frmBook& window = *opened.window;
    window.tvwBar->setCurrentIndex(
        window.book().tree().indexOf(window.book().tree().indexOfKey(QStringLiteral("栏目") + kNovel)));
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    window.ListView1->selectAll();
    window.command(core::cmd::mnuFind)->trigger();
    editor::frmFindContent* tool = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<editor::frmFindContent*>(w); f && f->isVisible())
            tool = f;
    if (!tool || window.book().list().count() != windowChapters()) {
        state.SkipWithError("the tool did not open over the novel");
        return;
    }
    tool->optType[0]->setChecked(true);
    tool->chkAll->setChecked(all);
    bool ended = false;
    QObject::connect(&tool->run(), &editor::ChapterToolRun::finished, tool, [&ended] { ended = true; });
    const OutsidePings pings;
    WorstFreezes worst;
    double worstMs = 0;
    int turn = 0;
    for (auto _ : state) {
        // Each turn changes every page back: 本文 → 正文, then 正文 → 本文.
        tool->txtFindText->setText(turn % 2 ? kReplacement : kReplaced);
        tool->txtReplaceText->setText(turn % 2 ? kReplaced : kReplacement);
        ++turn;
        ended = false;
        const ClickedRun run = ClickAndWait([&] { tool->cmdReplace->click(); }, [&] { return ended; }, 600000);
        if (!run.ended || tool->lblOp->text() != QStringLiteral("处理完毕。")) {
            state.SkipWithError("the run did not end as done");
            return;
        }
        worst.add(pings, run.fromMs, run.loopFreezeMs);
        state.SetIterationTime(run.ms / 1000.0);
        worstMs = qMax(worstMs, run.ms);
    }
    state.counters["run_ms"] = worstMs;
    worst.report(state.counters);
    tool->close();
}
BENCHMARK(BM_ToolOverChapters)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// ---------------------------------------------------------------------------------------------------------------
// 清空图片 over a long novel whose pictures are few

int clearChapters()
{
    const int n = qEnvironmentVariable("PELVORA_BENCH_CLEAR_CHAPTERS", "60000").toInt();
    return n > 0 ? n : 60000;
}

// 清空图片 over all chapters of a 60,000-chapter novel in which one chapter in a hundred shows a picture: the run
// reads what the novel's pages show once, at its first picture, and before each removal only the pages written since
// (its own and any other command's). `read_once_ms` is one read of what every page shows, the cost a run would pay
// at each picture if it read the pages again there.
void BM_ClearPictures(benchmark::State& state)
{
    const int n = clearChapters();
    double readOnceMs = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        core::ProgramContext ctx(dir.path());
        ctx.DBConnection.create(ctx.DBPath);
        ctx.DBConnection.execScript(BenchSchema());
        const QString folder = dir.path() + QStringLiteral("/chm/") + kNovel;
        QDir().mkpath(folder);
        QList<editor::ChapterRow> rows;
        QStringList pictures;
        ctx.DBConnection.beginTransaction();
        for (int k = 1; k <= n; ++k) {
            const qint64 id = ctx.DBConnection
                                  .exec(QStringLiteral("insert into book_novelcontent (NovelID, Title, displayorder, "
                                                       "WordNums, bIsRead) values (?, ?, ?, 800, '1')"),
                                        {kNovel, QStringLiteral("第%1章 风起").arg(k), k})
                                  .insertId;
            QString body = chapterBody(k, false, 800);
            if (k % 100 == 0) {
                pictures << kNovel + QStringLiteral("_%1_1.jpg").arg(id);
                body += QStringLiteral("<img src=\"") + pictures.last() + QStringLiteral("\">");
                writeBytes(folder + QLatin1Char('/') + pictures.last(), "picture");
            }
            writeBytes(folder + QLatin1Char('/') + QString::number(id) + QStringLiteral(".htm"), chapterPage(k, body));
            rows.append({id, {}, {}, {}, false});
        }
        ctx.DBConnection.commit();
        QElapsedTimer read;
        read.start();
        const core::PictureUse use = core::PictureUse::read(folder);
        readOnceMs = double(read.nsecsElapsed()) / 1e6;
        if (use.unshown(pictures).size() != 0) {
            state.SkipWithError("the pages were not read");
            return;
        }

        editor::ChapterTextTool tool(ctx);
        tool.inputs.all = true;
        editor::ChapterToolRun run(tool);
        QEventLoop loop;
        bool done = false;
        QObject::connect(&run, &editor::ChapterToolRun::finished, &loop, [&](bool d) {
            done = d;
            loop.quit();
        });
        QElapsedTimer t;
        t.start();
        if (!run.start(editor::ChapterTextTool::Operation::ReplaceIn, editor::ChapterTextTool::RemovePictures, rows,
                       kNovel)) {
            state.SkipWithError("the run did not start");
            return;
        }
        loop.exec();
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        const bool gone = std::none_of(pictures.cbegin(), pictures.cend(), [&](const QString& name) {
            return QFile::exists(folder + QLatin1Char('/') + name);
        });
        if (!done || !gone) {
            state.SkipWithError("the run did not remove every picture");
            return;
        }
    }
    state.counters["read_once_ms"] = readOnceMs;
    state.counters["chapters"] = n;
}
BENCHMARK(BM_ClearPictures)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return RunWindowBenchmarks(argc, argv);
}
