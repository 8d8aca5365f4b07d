// The e-book and the text export of a novel of 3,000 chapters made by a script (its pages and rows written by
// something other than the program, as after an import), picked in the real window as the user picks them:
// 制作成电子书 and 制作成电子书(txt格式) with the novel selected in the tree. Its contents page is the one the program
// writes (with the volumes' links its settings give by default, so the e-book holds volume pages too);
// PELVORA_BENCH_EBOOK_LIST=script gives it one a script wrote, =none none.
// - EbookFromTheWindow: the whole command split into the compiler's part and the program's own (everything else:
//   from the command to the compiler's start, and from its end to the e-book in place), and the program's CPU in
//   its own part. A stand-in on PATH notes when the compiler starts and ends and runs the real one between.
// - TextExportFromTheWindow: the command to its file written, against cat of the same pages into one file.
// PELVORA_BENCH_EBOOK_CHAPTERS overrides the size (3000).
#include "benchlibrary.h"
#include "benchwindow.h"

#include "core/commands/ebooksnames.h"
#include "core/messagesink.h"
#include "core/library/novelqueries.h"
#include "core/storage/novelrecord.h"
#include "core/text/charset.h"
#include "download/chapterpagewriter.h"
#include "download/novelpagewriter.h"
#include "mainwindow/ui/frmbook.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <benchmark/benchmark.h>

#include <ctime>

namespace {

int chapterCount()
{
    const int n = qEnvironmentVariableIntValue("PELVORA_BENCH_EBOOK_CHAPTERS");
    return n > 0 ? n : 3000;
}

double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double wallMs()
{
    return double(QDateTime::currentMSecsSinceEpoch());
}

// Answers every question No (the built e-book is not opened) and keeps the messages.
struct QuietSink : core::RecordingMessageSink
{
    QuietSink() { answer = false; }
};

// The novel as a script writes it: GB pages of about 10 KB with a site's navigation, rows with volumes every 300
// chapters, and a contents page of its own making.
QString libraryFolder()
{
    return BenchLibrary([](core::ProgramContext& ctx) {
        core::Database& db = ctx.DBConnection;
        const int n = chapterCount();
        const QString folder = ctx.ProgramFolder + QStringLiteral("/chm/000001");
        QDir().mkpath(folder);
        QDir().mkpath(ctx.ProgramFolder + QStringLiteral("/out"));
        db.beginTransaction();
        db.exec(QStringLiteral("insert into book_novel (NovelID, NovelName, Author, Displayorder, bIsEnd) values "
                               "('000001', '长篇', '作者', 1, '0')"));
        QString paragraph;
        for (int p = 0; p < 110; ++p)
            paragraph += QStringLiteral("他抬头看了看天色，心中暗道不妙。<br>");
        QByteArray list = core::charset::toGbk(QStringLiteral("<html><head><title>长篇</title></head><body><ul>\r\n"));
        for (int i = 1; i <= n; ++i) {
            const QString title = QStringLiteral("第%1章 风起云涌").arg(i);
            const QString volume = i % 300 == 1 ? QStringLiteral("第%1卷").arg(i / 300 + 1) : QString();
            const qint64 id = db.exec(QStringLiteral("insert into book_novelcontent (NovelID, Title, Displayorder, "
                                                     "bIsRead, Volume, WordNums, DownDate, DownTime) values "
                                                     "('000001', ?, ?, '0', ?, 3000, '2026-12-01', '08:00:00')"),
                                      {title, i, volume})
                                  .insertId;
            const QString page =
                QStringLiteral("<html><head><title>") + title +
                QStringLiteral("</title></head><body><a href=\"Prior.htm\">上一章</a> | <a href=\"List.htm\">目录"
                               "</a> | <a href=\"Next.htm\">下一章</a><!--BookContent Start-->") +
                paragraph + QStringLiteral("<!--BookContent End--></body></html>");
            QFile f(folder + QLatin1Char('/') + QString::number(id) + QStringLiteral(".htm"));
            if (f.open(QIODevice::WriteOnly))
                f.write(core::charset::toGbk(page));
            list +=
                core::charset::toGbk(QStringLiteral("<li><a href=\"%1.htm\">%2</a></li>\r\n").arg(id).arg(title));
        }
        db.commit();
        const QByteArray listKind = qgetenv("PELVORA_BENCH_EBOOK_LIST");
        if (listKind.isEmpty() || listKind == "program") {
            core::NovelRecord rec;
            core::LoadNovelRecord(ctx, QStringLiteral("000001"), rec);
            download::ChapterPageWriter pages(ctx);
            download::NovelPageWriter(ctx, pages).WriteListPage(rec);
        } else if (listKind != "none") {
            QFile f(folder + QStringLiteral("/List.htm"));
            if (f.open(QIODevice::WriteOnly))
                f.write(list + "</ul></body></html>");
        }
        ctx.settings.NovelChmPath = ctx.ProgramFolder + QStringLiteral("/out");
        ctx.settings.bIsChmDefine = QStringLiteral("0");
        ctx.settings.LastNovelID = QStringLiteral("000001");
    });
}

// The window with the novel selected in its tree, as the user leaves it before picking the command.
struct NovelWindow
{
    QuietSink sink;
    BenchWindow opened{libraryFolder(), &sink};
    mainwindow::frmBook& window = *opened.window;

    NovelWindow()
    {
        opened.ctx.settings.NovelChmPath = opened.ctx.ProgramFolder + QStringLiteral("/out");
        opened.ctx.settings.bIsChmDefine = QStringLiteral("0");
        const int node = window.book().tree().indexOfKey(QStringLiteral("栏目000001"));
        window.tvwBar->setCurrentIndex(window.book().tree().indexOf(node));
        settle(1000);
    }
    static void settle(int ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Picks the command and turns the event loop until the build has ended; `look` runs at each look.
    bool run(core::CommandName name, int limitMs, const std::function<void()>& look = {})
    {
        QAction* action = window.command(name);
        if (!action || !action->isEnabled())
            return false;
        action->trigger();
        // Waits in the event loop (looking every 20 ms) rather than turning it without pause, which would take a
        // processor from the command.
        QEventLoop wait;
        QTimer every;
        QElapsedTimer t;
        t.start();
        QObject::connect(&every, &QTimer::timeout, &wait, [&] {
            if (look)
                look();
            if (!window.book().bIsMakeBook || t.elapsed() >= limitMs)
                wait.quit();
        });
        every.start(20);
        if (window.book().bIsMakeBook)
            wait.exec();
        return !window.book().bIsMakeBook;
    }
};

// A chmcmd on PATH that notes the wall clock as it starts and ends and runs the real compiler between.
struct CompilerStamps
{
    QTemporaryDir dir;
    QString savedPath = qEnvironmentVariable("PATH");

    CompilerStamps()
    {
        const QString real = QStandardPaths::findExecutable(QStringLiteral("chmcmd"));
        QFile f(dir.path() + QStringLiteral("/chmcmd"));
        f.open(QIODevice::WriteOnly);
        f.write("#!/bin/sh\ndate +%s%N > '" + QFile::encodeName(dir.path()) + "/start'\n'" + QFile::encodeName(real) +
                "' \"$@\"\nrc=$?\ndate +%s%N > '" + QFile::encodeName(dir.path()) + "/end'\nexit $rc\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", (dir.path() + QLatin1Char(':') + savedPath).toLocal8Bit());
    }
    ~CompilerStamps() { qputenv("PATH", savedPath.toLocal8Bit()); }
    void clear()
    {
        QFile::remove(dir.path() + QStringLiteral("/start"));
        QFile::remove(dir.path() + QStringLiteral("/end"));
    }
    // ms since the epoch, or -1.
    double stamp(const char* name) const
    {
        QFile f(dir.path() + QLatin1Char('/') + QLatin1String(name));
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        return f.readAll().trimmed().toDouble() / 1e6;
    }
};

void BM_EbookFromTheWindow(benchmark::State& state)
{
    if (QStandardPaths::findExecutable(QStringLiteral("chmcmd")).isEmpty()) {
        state.SkipWithError("chmcmd is not installed");
        return;
    }
    NovelWindow w;
    CompilerStamps compiler;
    double ours = 0, theirs = 0, cpu = 0, before = 0;
    for (auto _ : state) {
        compiler.clear();
        QFile::remove(w.opened.ctx.ProgramFolder + QStringLiteral("/out/长篇.chm"));
        const double cpu0 = processCpuMs();
        const double from = wallMs();
        // The process's CPU as the compiler starts and as it ends (at the first look after each): the window's
        // idle turns while the compiler runs are left out.
        double atStart = -1, atEnd = -1;
        const bool ended = w.run(core::cmd::mnuBook, 15 * 60 * 1000, [&] {
            if (atStart < 0 && compiler.stamp("start") >= 0)
                atStart = processCpuMs();
            if (atEnd < 0 && compiler.stamp("end") >= 0)
                atEnd = processCpuMs();
        });
        const double to = wallMs();
        const double cpu1 = processCpuMs();
        if (atEnd < 0)
            atEnd = cpu1;
        if (atStart < 0)
            atStart = atEnd;
        const double start = compiler.stamp("start"), end = compiler.stamp("end");
        if (!ended || start < 0 || end < 0 || !QFile::exists(w.opened.ctx.ProgramFolder + QStringLiteral("/out/长篇.chm"))) {
            state.SkipWithError("the e-book was not built");
            return;
        }
        theirs += end - start;
        ours += (start - from) + (to - end);
        before += start - from;
        cpu += (atStart - cpu0) + (cpu1 - atEnd);
        state.SetIterationTime((to - from) / 1000.0);
    }
    const double runs = double(state.iterations());
    state.counters["program_ms"] = ours / runs;
    state.counters["before_compiler_ms"] = before / runs;
    state.counters["chmcmd_ms"] = theirs / runs;
    state.counters["program_cpu_ms"] = cpu / runs;
}
BENCHMARK(BM_EbookFromTheWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TextExportFromTheWindow(benchmark::State& state)
{
    NovelWindow w;
    const QString folder = w.opened.ctx.ProgramFolder;
    QStringList pages;
    for (const QString& name : QDir(folder + QStringLiteral("/chm/000001")).entryList({"*.htm"}, QDir::Files))
        if (name.front().isDigit())
            pages << folder + QStringLiteral("/chm/000001/") + name;
    double ours = 0, cat = 0, cpu = 0;
    for (auto _ : state) {
        const double cpu0 = processCpuMs();
        const double from = wallMs();
        if (!w.run(core::cmd::mnuBookTxt, 5 * 60 * 1000) || !QFile::exists(folder + QStringLiteral("/out/长篇.txt"))) {
            state.SkipWithError("the text was not written");
            return;
        }
        const double to = wallMs();
        cpu += processCpuMs() - cpu0;
        ours += to - from;
        QProcess p;
        p.setStandardOutputFile(folder + QStringLiteral("/out/cat.txt"));
        const double catFrom = wallMs();
        p.start(QStringLiteral("cat"), pages);
        p.waitForFinished(-1);
        cat += wallMs() - catFrom;
        state.SetIterationTime((to - from) / 1000.0);
    }
    const double runs = double(state.iterations());
    state.counters["export_ms"] = ours / runs;
    state.counters["cat_ms"] = cat / runs;
    state.counters["export_cpu_ms"] = cpu / runs;
}
BENCHMARK(BM_TextExportFromTheWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    return RunWindowBenchmarks(argc, argv);
}
