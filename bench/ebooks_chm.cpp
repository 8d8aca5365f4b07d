// The compiled e-book of a novel of 3,000 chapters, each page written as the program stores it (the shipped chapter
// template, GB). Three measures on the same novel:
// - OurWork: the whole build with a stand-in compiler that only puts a finished file in place, i.e. staging, links,
//   contents, index, project, header fix, placing and clean-up (target: under 1 s);
// - ChmcmdAlone: the real compiler on the very project our build writes;
// - WholeCommand: the whole build with the real compiler (target: within 1.1 x ChmcmdAlone).
// The last two are run in turns, each figure the median of its side.
#include "testpaths.h"
#include "benchmain.h"
#include "benchpairs.h"
#include "countinstructions.h"
#include "core/storage/fileroutines.h"
#include "core/library/novelqueries.h"
#include "core/storage/novelrecord.h"
#include "core/text/charset.h"
#include "core/programcontext.h"
#include "download/chapterpagewriter.h"
#include "download/novelpagewriter.h"
#include "ebooks/chmcompiler.h"
#include "ebooks/novelchm.h"
#include "ebooks/textbookmaker.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

constexpr int kChapters = 3000;

struct Library
{
    QTemporaryDir dir;
    std::unique_ptr<core::ProgramContext> ctx;
    QString keptProject; // a copy of the staging folder of one real build
    QString realPath;    // PATH with the real compiler
    QString fakeBin;     // a folder whose chmcmd only copies the kept result
};

QString schema()
{
    QFile f(QStringLiteral(PELVORA_FIXTURES_DIR "/../../model/schema.sql"));
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

// The shipped chapter template the program's pages are written from by default.
QString chapterTemplate()
{
    QFile f(QStringLiteral(PELVORA_FIXTURES_DIR "/../../model/vbArticle1.htm"));
    f.open(QIODevice::ReadOnly);
    return core::charset::fromGbk(f.readAll());
}

// The whole-novel e-book of the bench's novel, the bench waiting for the compiler's end in its own loop.
ebooks::ChmBuild::Outcome buildChm(core::ProgramContext& ctx, const QString& output)
{
    ebooks::ChmBuild::Outcome outcome = ebooks::ChmBuild::Outcome::Failed;
    QEventLoop loop;
    bool ended = false;
    ebooks::NovelChm(ctx, {}, {}).BuildChm("000001", "长篇", "作者", "", output, "", [&](ebooks::ChmBuild::Outcome o) {
        outcome = o;
        ended = true;
        loop.quit();
    });
    if (!ended)
        loop.exec();
    return outcome;
}

void writeScript(const QString& path, const QByteArray& body)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("#!/bin/sh\n" + body);
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

Library& library()
{
    static Library* lib = [] {
        auto* l = new Library;
        const QString home = l->dir.path();
        l->ctx = std::make_unique<core::ProgramContext>(home);
        core::ProgramContext& ctx = *l->ctx;
        ctx.DBConnection.create(ctx.DBPath);
        ctx.DBConnection.execScript(schema());
        ctx.settings.bIsChmDefine = "0";
        ctx.settings.bIsNotReadChm = "0";
        QDir().mkpath(home + "/chm/000001");
        QDir().mkpath(home + "/out");
        ctx.DBConnection.exec("insert into book_novel(NovelID,NovelName,Author,Displayorder,bIsEnd) "
                              "values('000001','长篇','作者',1,'0')");
        // A cleaned chapter's text: indented paragraphs with an empty line between.
        QString paragraph;
        for (int p = 0; p < 110; ++p)
            paragraph += QStringLiteral("　　他抬头看了看天色，心中暗道不妙。<br><br>");
        const QString model = chapterTemplate();
        ctx.DBConnection.beginTransaction();
        for (int i = 1; i <= kChapters; ++i) {
            const qint64 id =
                ctx.DBConnection
                    .exec("insert into book_novelcontent(NovelID,Title,Displayorder,bIsRead,Volume) "
                          "values('000001',?,?,'0',?)",
                          {QString("第%1章").arg(i), i, i % 300 == 1 ? QString("第%1卷").arg(i / 300 + 1) : QString()})
                    .insertId;
            QString charset;
            QFile f(home + "/chm/000001/" + QString::number(id) + ".htm");
            f.open(QIODevice::WriteOnly);
            f.write(download::ChapterPageWriter::chapterFileBytes(model, paragraph, QString("第%1章").arg(i), "gb2312",
                                                                  charset));
        }
        ctx.DBConnection.commit();
        core::NovelRecord rec;
        core::LoadNovelRecord(ctx, "000001", rec);
        download::ChapterPageWriter pages(ctx);
        download::NovelPageWriter(ctx, pages).WriteListPage(rec);

        // One real build through a compiler that keeps a copy of the project it was given.
        l->realPath = qEnvironmentVariable("PATH");
        const QString real = QStandardPaths::findExecutable("chmcmd");
        QDir().mkpath(home + "/keepbin");
        l->keptProject = home + "/kept";
        writeScript(home + "/keepbin/chmcmd",
                    "/bin/cp -r . '" + l->keptProject.toLocal8Bit() + "'\nexec '" + real.toLocal8Bit() + "' \"$@\"\n");
        qputenv("PATH", (home + "/keepbin").toLocal8Bit());
        buildChm(ctx, home + "/out/keep.chm");
        QFile::copy(home + "/out/keep.chm", l->keptProject + "/result.chm");
        QDir().mkpath(home + "/fakebin");
        l->fakeBin = home + "/fakebin";
        writeScript(home + "/fakebin/chmcmd",
                    "/bin/cp '" + (l->keptProject + "/result.chm").toLocal8Bit() + "' temp.chm\n");
        qputenv("PATH", l->realPath.toLocal8Bit());
        return l;
    }();
    return *lib;
}

void BM_OurWork(benchmark::State& st)
{
    Library& l = library();
    qputenv("PATH", l.fakeBin.toLocal8Bit());
    for (auto _ : st) {
        const auto outcome = buildChm(*l.ctx, l.dir.path() + "/out/ours.chm");
        if (outcome != ebooks::ChmBuild::Outcome::Done)
            st.SkipWithError("build failed");
    }
    qputenv("PATH", l.realPath.toLocal8Bit());
}
BENCHMARK(BM_OurWork)->Unit(benchmark::kMillisecond)->Iterations(5);

// One run of the real compiler alone on the kept project, in ms (negative when it failed).
double chmcmdAloneMs()
{
    Library& l = library();
    const QString program = QStandardPaths::findExecutable("chmcmd");
    QFile::remove(l.keptProject + "/temp.chm");
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.setWorkingDirectory(l.keptProject);
    p.start(program, {"temp.hhp"});
    p.waitForFinished(-1);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    return p.exitCode() == 0 && QFile::exists(l.keptProject + "/temp.chm") ? ms : -1;
}

// One whole build with the real compiler, in ms (negative when it failed).
double wholeCommandMs()
{
    Library& l = library();
    QElapsedTimer t;
    t.start();
    const auto outcome = buildChm(*l.ctx, l.dir.path() + "/out/whole.chm");
    const double ms = double(t.nsecsElapsed()) / 1e6;
    return outcome == ebooks::ChmBuild::Outcome::Done ? ms : -1;
}

// The compiler alone and the whole build, run in turns (alone first, then the build first, and so on) so that a
// machine that speeds up or slows down over the minutes they take weighs on both alike; the median of each side.
const BenchPair& pairedRuns()
{
    // The compiler's own time on this machine has been seen to range over half again from one run to the next.
    static const BenchPair paired = RunInTurns(5, wholeCommandMs, chmcmdAloneMs);
    return paired;
}

void BM_ChmcmdAlone(benchmark::State& st)
{
    ReportSide(st, pairedRuns().tool, "chmcmd failed");
}
BENCHMARK(BM_ChmcmdAlone)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_WholeCommand(benchmark::State& st)
{
    ReportSide(st, pairedRuns().ours, "build failed");
}
BENCHMARK(BM_WholeCommand)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// The whole-novel text export of the same novel, and its floor: cat of the chapter files into one file.
void BM_TextExportWholeNovel(benchmark::State& st)
{
    Library& l = library();
    l.ctx->settings.NovelChmPath = l.dir.path() + "/out";
    for (auto _ : st) {
        CountInstructions counted; // under callgrind: the export alone
        const auto r = ebooks::TextBookMaker(*l.ctx, {}, {}).MakeTextBook("000001", ebooks::TextBookMaker::Mode::Text);
        if (!r.done)
            st.SkipWithError("export failed");
    }
}
BENCHMARK(BM_TextExportWholeNovel)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CatChapterFiles(benchmark::State& st)
{
    Library& l = library();
    QStringList files;
    for (const QString& name : QDir(l.dir.path() + "/chm/000001").entryList({"*.htm"}, QDir::Files))
        if (name.front().isDigit())
            files << l.dir.path() + "/chm/000001/" + name;
    for (auto _ : st) {
        QProcess p;
        p.setStandardOutputFile(l.dir.path() + "/out/cat.txt");
        p.start("cat", files);
        p.waitForFinished(-1);
        if (p.exitCode() != 0)
            st.SkipWithError("cat failed");
    }
}
BENCHMARK(BM_CatChapterFiles)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
