#include "editor/ocrprocess.h"

#include "core/system/paths.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace editor {

namespace {

// How long the wait for the helper's answer sleeps between two looks at the stop.
constexpr int kStopLookMs = 40;

// The environment the helper runs in: the program's own, with the engine held to one thread.
QProcessEnvironment helperEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The engine does its matrix work on OpenMP threads (four unless told otherwise) that spin while they wait for
    // one another: beside a busy machine they keep the processors from everything on the screen, and a picture that
    // one thread reads in a second takes minutes. One thread, whatever the user's environment asks for.
    env.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    env.insert(QStringLiteral("OMP_NUM_THREADS"), QStringLiteral("1"));
    return env;
}

} // namespace

OcrProcess::OcrProcess() = default;

OcrProcess::~OcrProcess()
{
    end();
}

QString OcrProcess::helperPath()
{
    return core::paths::helperProgram(QStringLiteral("pelvora-ocr"));
}

qint64 OcrProcess::helperId() const
{
    return process_ && process_->state() != QProcess::NotRunning ? process_->processId() : 0;
}

bool OcrProcess::start(QString& why)
{
    process_ = std::make_unique<QProcess>();
    QStringList args{QStringLiteral("--lang"), language};
    if (!dataPath.isEmpty())
        args << QStringLiteral("--data") << dataPath;
    process_->setProgram(helperPath());
    process_->setArguments(args);
    process_->setProcessEnvironment(helperEnvironment());
    // The engine's own complaints are no answer.
    process_->setStandardErrorFile(QProcess::nullDevice());
    // The helper goes with the thread that started it, also when the program itself ends abruptly.
    process_->setChildProcessModifier([] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() == 1)
            ::_exit(127);
    });
    process_->start();
    if (process_->waitForStarted())
        return true;
    why = QStringLiteral("识别程序 pelvora-ocr 无法启动（%1）").arg(helperPath());
    process_.reset();
    return false;
}

void OcrProcess::end()
{
    if (!process_)
        return;
    // Nothing of a helper is kept: it is ended, never waited for.
    if (process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished();
    }
    process_.reset();
}

bool OcrProcess::recognise(const QString& picturePath, QString& text, QString* error)
{
    failure_ = Failure::None;
    text.clear();
    auto fail = [this, error](Failure kind, const QString& why) {
        failure_ = kind;
        if (error)
            *error = why;
        return false;
    };
    const auto stopNow = [this] { return stopped && stopped(); };
    if (stopNow())
        return fail(Failure::Stopped, QStringLiteral("recognition stopped: %1").arg(picturePath));
    QString why;
    if (!process_ && !start(why))
        return fail(Failure::Broken, why);
    process_->write(ocr::requestLine(picturePath));
    for (;;) {
        while (process_->canReadLine()) {
            const ocr::Answer answer = ocr::parseAnswer(process_->readLine());
            switch (answer.kind) {
            case ocr::Answer::Kind::Progress:
                if (progressed)
                    progressed(answer.percent);
                break;
            case ocr::Answer::Kind::Text:
                text = answer.text;
                return true;
            case ocr::Answer::Kind::Fail:
                return fail(answer.failure, answer.text);
            case ocr::Answer::Kind::Bad:
                end();
                return fail(Failure::Broken, QStringLiteral("识别程序 pelvora-ocr 在识别图片 %1 时给出了无法读懂的回答")
                                                 .arg(QFileInfo(picturePath).fileName()));
            }
        }
        if (stopNow()) {
            end(); // whatever step the engine is at
            return fail(Failure::Stopped, QStringLiteral("recognition stopped: %1").arg(picturePath));
        }
        if (process_->state() == QProcess::NotRunning) {
            end();
            return fail(Failure::Broken, QStringLiteral("识别程序 pelvora-ocr 在识别图片 %1 时意外退出")
                                             .arg(QFileInfo(picturePath).fileName()));
        }
        process_->waitForReadyRead(kStopLookMs);
    }
}

} // namespace editor
