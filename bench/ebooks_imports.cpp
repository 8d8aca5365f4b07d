// Importing a 3,000-chapter e-book this program made (from the chosen file to the finished novel), and the library
// overview of 500 novels with 200,000 chapters and their chapter files on disk, with a warm file cache.
#include "app/startup.h"
#include "benchmain.h"
#include "countinstructions.h"
#include "core/text/charset.h"
#include "core/system/registry.h"
#include "core/programcontext.h"
#include "download/novelpagewriter.h"
#include "ebooks/chmfixture.h"
#include "ebooks/novelimporter.h"
#include "ebooks/totalview.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <ctime>

namespace {

// A throwaway program home. `dir` is declared first, so it is destroyed last: the context and the
// registry are gone before their folder is deleted.
struct Data
{
    QTemporaryDir dir;
    std::unique_ptr<core::ProgramContext> ctx;
    std::unique_ptr<core::Registry> registry;

    Data()
    {
        // The program's home is a subfolder, so the registry file, the e-book's sources and the
        // extractor's output lie beside it rather than in it.
        ctx = std::make_unique<core::ProgramContext>(dir.path() + QStringLiteral("/data"));
        QDir().mkpath(ctx->ProgramFolder);
        registry = std::make_unique<core::Registry>(dir.path() + QStringLiteral("/registry.ini"));
        app::Startup::loadSettingsAndDatabase(*ctx, *registry);
        // `theDir` is joined without a slash, here and in the overview's setup, so it has to end
        // in one.
        QDir().mkpath(ctx->theDir + QStringLiteral("chm"));
    }
};

// The whole-novel e-book's shape: the contents page with volume rows, one page per chapter.
QString makeEbook(const QString& folder, int chapters)
{
    // Three lists grow in step, one item per chapter: `entries` for the rows of the contents page,
    // `pages` for the files, `contents` for the e-book's own table of contents.
    QVector<download::NovelPageWriter::ChapterEntry> entries;
    QList<chmtest::Page> pages;
    QList<chmtest::Entry> contents{{QStringLiteral("目录"), QStringLiteral("List.htm")}};
    const QString text = QStringLiteral("　　这是一段用来测量导入速度的正文。<br>").repeated(60);
    for (int k = 1; k <= chapters; ++k) {
        // Every chapter carries its volume's name, 300 to a volume: chapter 300 gives 299 / 300 +
        // 1 = 1, chapter 301 gives 2, and 3,000 chapters make 10 volumes.
        entries.append({k, QStringLiteral("第%1章").arg(k), QStringLiteral("第%1卷").arg((k - 1) / 300 + 1)});
        pages.append({QStringLiteral("%1.htm").arg(k),
                      core::charset::toGbk(QStringLiteral("<html><body><!--BookContent Start-->") + text +
                                           QStringLiteral("<!--BookContent End--></body></html>"))});
        contents.append({entries.last().title, pages.last().name});
    }
    // Made after the loop because its rows need every entry, then put in front to match the first
    // item of `contents`.
    pages.prepend(
        {QStringLiteral("List.htm"), core::charset::toGbk(QStringLiteral("<html><body><CENTER>长篇</CENTER><table>") +
                                                          download::NovelPageWriter::listRows(entries, 4, true) +
                                                          QStringLiteral("</table></body></html>"))});
    return chmtest::build(folder, QStringLiteral("novel"), pages, chmtest::contentsFile(contents));
}

// The processor time of this process (every thread), and of its children that have ended, in ms.
double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The kernel adds a child's time here only once the child has been waited for, so a reading taken
// while it still runs misses it.
double childrenCpuMs()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    const auto ms = [](const timeval& v) { return double(v.tv_sec) * 1e3 + double(v.tv_usec) / 1e3; };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

// Built at the first call and kept to the end of the process; the import and the extractor share
// it.
Data& importData()
{
    static Data data;
    return data;
}

// Built once for both benchmarks. An empty path, the sign of a failed build, is kept as well, so
// each caller checks for it and skips.
const QString& ebook()
{
    static const QString chm = makeEbook(importData().dir.path() + QStringLiteral("/src"), 3000);
    return chm;
}

void BM_ImportChm3000Chapters(benchmark::State& state)
{
    Data& data = importData();
    // Fetched ahead of the loop, so building the e-book stays out of the timed part.
    const QString& chm = ebook();
    if (chm.isEmpty()) {
        state.SkipWithError("chmcmd could not build the e-book");
        return;
    }
    double cpu = 0;
    for (auto _ : state) {
        CountInstructions counted; // under callgrind: the import alone
        const double before = processCpuMs();
        ebooks::NovelImporter importer(*data.ctx, {});
        const ebooks::NovelImporter::Result r = importer.ImportChm(chm, QString());
        cpu += processCpuMs() - before;
        // The count is checked too, so an import that ends as done with chapters missing does not
        // pass as a fast one.
        if (!r.done || r.chapters != 3000) {
            state.SkipWithError("import failed");
            return;
        }
    }
    state.counters["cpu_ms"] = cpu / double(state.iterations());
}
BENCHMARK(BM_ImportChm3000Chapters)->Unit(benchmark::kMillisecond)->Iterations(3);

// The floor of the import: chmlib's own extractor unpacking the same file.
void BM_ExtractChmLibAlone(benchmark::State& state)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("extract_chmLib"));
    // The program is looked for first: when it is missing, the e-book is not built just to be
    // skipped.
    if (program.isEmpty() || ebook().isEmpty()) {
        state.SkipWithError("extract_chmLib (libchm-bin) or the e-book is missing");
        return;
    }
    const QString out = importData().dir.path() + QStringLiteral("/extracted");
    double cpu = 0;
    for (auto _ : state) {
        // Its output of the last run goes outside the time: the import's own novels stay too.
        state.PauseTiming();
        QDir(out).removeRecursively();
        // The figure runs on over all ended children of the process, so only the difference from
        // this reading belongs to the run.
        const double before = childrenCpuMs();
        state.ResumeTiming();
        QProcess p;
        p.start(program, {ebook(), out});
        // Waits without a time limit, and has the child's processor time counted before the next
        // line reads it.
        p.waitForFinished(-1);
        cpu += childrenCpuMs() - before;
        if (p.exitCode() != 0) {
            state.SkipWithError("extract_chmLib failed");
            return;
        }
    }
    state.counters["cpu_ms"] = cpu / double(state.iterations());
}
BENCHMARK(BM_ExtractChmLibAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Overview500Novels200000Chapters(benchmark::State& state)
{
    // A library of its own, so the novels left by the import benchmark do not add to the overview.
    static Data data;
    // A static's initializer runs once, so the 200,000 files are written a single time even if the
    // function is entered again.
    static const bool ready = [] {
        core::Database& db = data.ctx->DBConnection;
        // One transaction holds all 200,500 novel and chapter rows, instead of one commit for each
        // insert.
        db.beginTransaction();
        db.exec(QStringLiteral("insert into dic_noveltype (DM, MC) values ('01','玄幻'),('02','武侠'),('03','都市')"));
        const QByteArray page(2000, 'x');
        // Runs on across the novels, so the second novel's files start at 401.htm. This keeps file
        // names equal to row ids as long as the new table numbers its rows from 1.
        int id = 0;
        for (int n = 1; n <= 500; ++n) {
            const QString novel = QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'));
            // The type cycles with n % 4: novels 1, 2 and 3 get 01, 02 and 03, novel 4 gets null,
            // so 125 of the 500 have no type.
            db.exec(QStringLiteral("insert into book_novel (NovelID, NovelName, Author, LB, Displayorder, bIsEnd) "
                                   "values (?,?,?,?,?,'0')"),
                    {novel, QStringLiteral("小说%1").arg(n), QStringLiteral("作者"),
                     n % 4 ? QVariant(QStringLiteral("0%1").arg(n % 4)) : QVariant(), n});
            const QString folder = data.ctx->theDir + QStringLiteral("chm/") + novel;
            QDir().mkpath(folder);
            for (int k = 1; k <= 400; ++k) {
                db.exec(QStringLiteral("insert into book_novelcontent (NovelID, Title, Displayorder, WordNums) "
                                       "values (?,?,?,2000)"),
                        {novel, QStringLiteral("第%1章").arg(k), k});
                QFile f(folder + QStringLiteral("/%1.htm").arg(++id));
                if (f.open(QIODevice::WriteOnly))
                    f.write(page);
            }
        }
        db.commit();
        ebooks::TotalView(*data.ctx).Build(); // warms the file cache
        return true;
    }();
    (void)ready;
    for (auto _ : state) {
        // A new object for each turn, so nothing held in the last one shortens this one.
        const QString page = ebooks::TotalView(*data.ctx).Write();
        if (page.isEmpty()) {
            state.SkipWithError("overview not written");
            return;
        }
    }
}
BENCHMARK(BM_Overview500Novels200000Chapters)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
