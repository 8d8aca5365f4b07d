// 图片→文字 in the real window: the chapter tool recognises a chapter whose page shows
// PELVORA_BENCH_OCR_PICTURES (2) pictures of printed Chinese with the program's own engine, from the click to the
// page written; and the longest freeze as the user sees it (pinged from outside), beside the longest stretch the
// window thread spent away from its event loop and an idle bare window's freeze over the same stretch.
#include "benchlibrary.h"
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
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeView>
#include <benchmark/benchmark.h>

namespace {

const QString kNovel = QStringLiteral("000001");

int pictureCount()
{
    const int n = qEnvironmentVariable("PELVORA_BENCH_OCR_PICTURES", "2").toInt();
    return n > 0 ? n : 2;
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
        const QString name = QStringLiteral("%1_%2_%3.png").arg(kNovel).arg(chapter).arg(k);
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
    double worstMs = 0;
    for (auto _ : state) {
        if (!writeChapter(folder, chapter)) {
            state.SkipWithError("the chapter's page or pictures could not be written");
            return;
        }
        ended = false;
        // Waits for events as the program's loop does (the tick wakes it at least every 5 ms): a loop that spun here
        // would take a processor from the recognition.
        const ClickedRun run = ClickAndWait([&] { tool->cmdOCR->click(); }, [&] { return ended; }, 600000, true);
        if (!run.ended || result != editor::PictureToText::Result::Done) {
            const QString why = QStringLiteral("the recognition did not end as done: ") + sink.messages.join('|');
            state.SkipWithError(why.toUtf8().constData());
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
BENCHMARK(BM_PictureToTextInTheWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return RunWindowBenchmarks(argc, argv);
}
