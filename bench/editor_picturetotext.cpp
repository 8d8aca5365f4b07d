// 图片→文字 in the real window: the chapter tool recognises a chapter whose page shows
// PELVORA_BENCH_OCR_PICTURES (3) pictures of printed Chinese with the program's own engine, from the click to the
// page written, against `tesseract` reading the same pictures on one thread (OMP_THREAD_LIMIT=1, one process for the
// three, as the program's helper serves them all), in turns, medians of PELVORA_BENCH_OCR_RUNS (3) each; and the
// longest freeze as the user sees it (pinged from outside), beside the longest stretch the window thread spent away
// from its event loop and an idle bare window's freeze over the same stretch. The program's helper runs under the
// environment the benchmark was given, whatever it holds.
#include "benchlibrary.h"
#include "benchpairs.h"
#include "benchwindow.h"
#include "outsideping.h"
#include "core/commands/editornames.h"
#include "core/storage/fileroutines.h"
#include "core/messagesink.h"
#include "editor/picturetotextrun.h"
#include "editor/ui/frmfindcontent.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeView>
#include <benchmark/benchmark.h>

namespace {

const QString kNovel = QStringLiteral("000001");

int pictureCount()
{
    const int n = qEnvironmentVariable("PELVORA_BENCH_OCR_PICTURES", "3").toInt();
    return n > 0 ? n : 3;
}

int runCount()
{
    const int n = qEnvironmentVariable("PELVORA_BENCH_OCR_RUNS", "3").toInt();
    return n > 0 ? n : 3;
}

QString pictureName(qint64 chapter, int k)
{
    return QStringLiteral("%1_%2_%3.png").arg(kNovel).arg(chapter).arg(k);
}

// `tesseract` on one thread over the chapter's pictures, one process for all of them; its time in ms, or -1.
double tesseractOneThread(const QString& folder, qint64 chapter)
{
    QStringList list;
    for (int k = 1; k <= pictureCount(); ++k)
        list << folder + pictureName(chapter, k);
    const QString listFile = folder + QStringLiteral("pictures.txt");
    QFile f(listFile);
    if (!f.open(QIODevice::WriteOnly) || f.write((list.join('\n') + '\n').toUtf8()) < 0)
        return -1;
    f.close();
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    tool.setProcessEnvironment(env);
    tool.setStandardOutputFile(QProcess::nullDevice());
    tool.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    tool.start(QStringLiteral("tesseract"), {listFile, QStringLiteral("-"), QStringLiteral("-l"),
                                              QStringLiteral("chi_sim")});
    if (!tool.waitForFinished(600000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return -1;
    return double(t.nsecsElapsed()) / 1e6;
}

QString library()
{
    return BenchLibrary([](core::ProgramContext& ctx) { AddBenchNovel(ctx, kNovel, 3); });
}

// Two lines of printed Chinese, as a site's picture chapter shows them.
QImage printedPicture(int k)
{
    QImage pic(640, 160, QImage::Format_RGB32);
    pic.fill(Qt::white);
    QPainter p(&pic);
    QFont f(QStringLiteral("WenQuanYi Zen Hei"));
    f.setPixelSize(40);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(20, 60, QStringLiteral("第%1幅图里的第一行文字").arg(k));
    p.drawText(20, 120, QStringLiteral("春风又绿江南岸明月何时照我还"));
    return pic;
}

// The chapter's page, showing every picture, written afresh before each run (a run replaces the pictures by text).
bool writeChapter(const QString& folder, qint64 chapter)
{
    QString body = QStringLiteral("<html><body><p>前</p>");
    for (int k = 1; k <= pictureCount(); ++k) {
        const QString name = pictureName(chapter, k);
        if (!QFileInfo::exists(folder + name) && !printedPicture(k).save(folder + name))
            return false;
        body += QStringLiteral("<img src=\"%1\">").arg(name);
    }
    return core::WriteTextFile(body + QStringLiteral("<p>后</p></body></html>"),
                               folder + QString::number(chapter) + QStringLiteral(".htm"));
}

void BM_PictureToTextInTheWindow(benchmark::State& state)
{
    core::RecordingMessageSink sink;
    BenchWindow opened(library(), &sink);
    mainwindow::frmBook& window = *opened.window;
    window.tvwBar->setCurrentIndex(
        window.book().tree().indexOf(window.book().tree().indexOfKey(QStringLiteral("栏目") + kNovel)));
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    window.book().clearListSelection();
    window.book().selectRow(1, true);
    window.book().setCurrentRow(1);
    const qint64 chapter = window.book().chapterIdAt(1);
    const QString folder = opened.ctx.ProgramFolder + QStringLiteral("/chm/") + kNovel + QLatin1Char('/');
    window.command(core::cmd::mnuFind)->trigger();
    editor::frmFindContent* tool = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<editor::frmFindContent*>(w); f && f->isVisible())
            tool = f;
    if (!tool || chapter <= 0) {
        state.SkipWithError("the tool did not open over the chapter");
        return;
    }
    tool->optType[3]->click();
    tool->chkAll->setChecked(false);
    bool ended = false;
    editor::PictureToText::Result result = editor::PictureToText::Result::Failed;
    QObject::connect(&tool->pictureRun(), &editor::PictureToTextRun::finished, tool,
                     [&](editor::PictureToText::Result r) {
                         result = r;
                         ended = true;
                     });
    QTimer tick;
    tick.start(5);
    const OutsidePings pings;
    WorstFreezes worst;
    QString failure;
    const auto ours = [&]() -> double {
        if (!failure.isEmpty())
            return -1;
        if (!writeChapter(folder, chapter)) {
            failure = QStringLiteral("the chapter's page or pictures could not be written");
            return -1;
        }
        ended = false;
        // Waits for events as the program's loop does (the tick wakes it at least every 5 ms): a loop that spun here
        // would take a processor from the recognition.
        const ClickedRun run = ClickAndWait([&] { tool->cmdOCR->click(); }, [&] { return ended; }, 600000, true);
        if (!run.ended || result != editor::PictureToText::Result::Done) {
            failure = QStringLiteral("the recognition did not end as done: ") + sink.messages.join('|');
            return -1;
        }
        worst.add(pings, run.fromMs, run.loopFreezeMs);
        return run.ms;
    };
    const auto reference = [&]() -> double {
        if (!failure.isEmpty())
            return -1;
        // The pictures are there once the chapter was first written.
        if (!writeChapter(folder, chapter))
            return -1;
        const double ms = tesseractOneThread(folder, chapter);
        if (ms < 0)
            failure = QStringLiteral("tesseract did not read the pictures (is tesseract-ocr installed?)");
        return ms;
    };
    const BenchPair pair = RunInTurns(runCount(), ours, reference);
    for (auto _ : state) {
        if (!failure.isEmpty() || pair.ours.medianMs < 0 || pair.tool.medianMs < 0) {
            state.SkipWithError(failure.toUtf8().constData());
            break;
        }
        state.SetIterationTime(pair.ours.medianMs / 1000.0);
    }
    state.counters["run_ms"] = pair.ours.medianMs;
    state.counters["slowest_ms"] = pair.ours.slowestMs;
    state.counters["tesseract_ms"] = pair.tool.medianMs;
    state.counters["tesseract_slowest_ms"] = pair.tool.slowestMs;
    state.counters["pictures"] = pictureCount();
    worst.report(state.counters);
    tool->close();
}
BENCHMARK(BM_PictureToTextInTheWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return RunWindowBenchmarks(argc, argv);
}
