#include "ebooks/chmcompiler.h"

#include "core/system/childprocess.h"

#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QtEndian>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace ebooks {

namespace {

bool prepare(QProcess& process, const QString& folder, const QString& projectFile,
             const QProcessEnvironment& environment, ChmCompiler::Result& result)
{
    const QString program = ChmCompiler::programPath();
    if (program.isEmpty()) {
        result.message = QStringLiteral("找不到电子书编译程序 %1，请安装软件包 %2")
                             .arg(ChmCompiler::programName(), ChmCompiler::packageName());
        return false;
    }
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The compiler ends with the program however the program ends, a kill included: the kernel kills it when the
    // thread that started it goes. A program that went before the request was made ends it at once.
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
    });
    core::ChildProcess::prepare(process, program, {projectFile}, environment);
    return true;
}

ChmCompiler::Result notStarted(const QProcess& process)
{
    ChmCompiler::Result result;
    result.message = QStringLiteral("无法启动 %1：%2").arg(process.program(), process.errorString());
    return result;
}

// The result of a compiler that ended by itself: its exit, its output file and the header fixed.
ChmCompiler::Result finished(QProcess& process, const QString& folder, const QString& chmFile)
{
    ChmCompiler::Result result;
    const QString output = QString::fromLocal8Bit(process.readAll()).trimmed();
    const QFileInfo file(folder + QLatin1Char('/') + chmFile);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || !file.isFile() || file.size() == 0) {
        result.message = output.isEmpty() ? QStringLiteral("编译程序退出代码 %1").arg(process.exitCode()) : output;
        return result;
    }
    if (!ChmCompiler::FixHeader(file.filePath())) {
        result.message = QStringLiteral("编译结果不是有效的电子书文件");
        return result;
    }
    result.ok = true;
    return result;
}

ChmCompiler::Result killed(QProcess& process, bool timedOut)
{
    process.kill();
    process.waitForFinished(5000); // reaps the child; a killed process ends at once
    ChmCompiler::Result result;
    result.stopped = !timedOut;
    result.message = timedOut ? QStringLiteral("编译超时") : QStringLiteral("已停止");
    return result;
}

// One running compile on the window thread: the child program, the stop poll and the time-out, ended by whichever
// comes first; it hands its result to done and deletes itself.
class CompileJob : public QObject
{
public:
    CompileJob(QString folder, QString chmFile, std::function<bool()> stop,
               std::function<void(const ChmCompiler::Result&)> done)
        : folder_(std::move(folder)), chmFile_(std::move(chmFile)), stop_(std::move(stop)), done_(std::move(done))
    {
        poll_.setInterval(50);
        connect(&poll_, &QTimer::timeout, this, [this] {
            if (stop_ && stop_())
                kill(false);
        });
        limit_.setSingleShot(true);
        connect(&limit_, &QTimer::timeout, this, [this] { kill(true); });
        connect(&process_, &QProcess::finished, this, [this] { end(finished(process_, folder_, chmFile_)); });
        connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                end(notStarted(process_));
        });
    }

    QProcess process_;
    QTimer poll_;
    QTimer limit_;

    void end(const ChmCompiler::Result& result)
    {
        if (!done_)
            return;
        poll_.stop();
        limit_.stop();
        disconnect(&process_, nullptr, this, nullptr);
        auto done = std::move(done_);
        done_ = nullptr;
        deleteLater();
        done(result);
    }

private:
    void kill(bool timedOut)
    {
        // The killed child's own end must not count as the compiler's result.
        disconnect(&process_, nullptr, this, nullptr);
        end(killed(process_, timedOut));
    }

    QString folder_;
    QString chmFile_;
    std::function<bool()> stop_;
    std::function<void(const ChmCompiler::Result&)> done_;
};

} // namespace

QString ChmCompiler::programPath()
{
    return QStandardPaths::findExecutable(programName());
}

void ChmCompiler::Start(const QString& folder, const QString& projectFile, const QString& chmFile,
                        std::function<bool()> stopRequested, std::function<void(const Result&)> done,
                        const QProcessEnvironment& environment, int timeoutMs)
{
    auto* job = new CompileJob(folder, chmFile, std::move(stopRequested), std::move(done));
    Result refused;
    if (!prepare(job->process_, folder, projectFile, environment, refused)) {
        // Reported from the event loop like every other end, never from inside Start.
        QTimer::singleShot(0, job, [job, refused] { job->end(refused); });
        return;
    }
    job->process_.start();
    job->poll_.start();
    job->limit_.start(timeoutMs);
}

ChmCompiler::Result ChmCompiler::Run(const QString& folder, const QString& projectFile, const QString& chmFile,
                                     int timeoutMs)
{
    QProcess process;
    Result result;
    if (!prepare(process, folder, projectFile, QProcessEnvironment(QProcessEnvironment::InheritFromParent), result))
        return result;
    process.start();
    if (!process.waitForStarted(10000))
        return notStarted(process);
    if (!process.waitForFinished(timeoutMs))
        return killed(process, true);
    return finished(process, folder, chmFile);
}

bool ChmCompiler::FixHeader(const QString& chmPath)
{
    QFile file(chmPath);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const QByteArray head = file.read(0x60);
    if (head.size() < 0x58 || !head.startsWith("ITSF"))
        return false;
    // The ITSF header gives the directory's offset; the directory begins with the ITSP header.
    const quint64 directory = qFromLittleEndian<quint64>(head.constData() + 0x48);
    if (!file.seek(qint64(directory)) || file.read(4) != "ITSP")
        return false;
    if (!file.seek(qint64(directory) + 0x20))
        return false;
    const char zero[4] = {0, 0, 0, 0};
    return file.write(zero, 4) == 4 && file.flush();
}

} // namespace ebooks
