#include "ebooks/chmcompiler.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QtEndian>

namespace ebooks {

ChmCompiler::ChmCompiler(std::function<bool()> stopRequested) : stopRequested_(std::move(stopRequested)) {}

QString ChmCompiler::programPath()
{
    return QStandardPaths::findExecutable(programName());
}

ChmCompiler::Result ChmCompiler::Compile(const QString& folder, const QString& projectFile, const QString& chmFile)
{
    Result result;
    const QString program = programPath();
    if (program.isEmpty()) {
        result.message = QStringLiteral("找不到电子书编译程序 %1，请安装软件包 %2").arg(programName(), packageName());
        return result;
    }
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setProgram(program);
    process.setArguments({projectFile});

    QEventLoop wait;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, &wait, [&] {
        if (stopRequested_ && stopRequested_())
            wait.quit();
    });
    QTimer limit;
    limit.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&limit, &QTimer::timeout, &wait, [&] {
        timedOut = true;
        wait.quit();
    });
    QObject::connect(&process, &QProcess::finished, &wait, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &wait, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            wait.quit();
    });
    process.start();
    if (!process.waitForStarted(10000)) {
        result.message = QStringLiteral("无法启动 %1：%2").arg(program, process.errorString());
        return result;
    }
    poll.start();
    limit.start(timeoutMs);
    if (process.state() != QProcess::NotRunning)
        wait.exec();
    poll.stop();
    limit.stop();
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
        result.stopped = !timedOut;
        result.message = timedOut ? QStringLiteral("编译超时") : QStringLiteral("已停止");
        return result;
    }
    const QString output = QString::fromLocal8Bit(process.readAll()).trimmed();
    const QFileInfo file(folder + QLatin1Char('/') + chmFile);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || !file.isFile() || file.size() == 0) {
        result.message = output.isEmpty() ? QStringLiteral("编译程序退出代码 %1").arg(process.exitCode()) : output;
        return result;
    }
    if (!FixHeader(file.filePath())) {
        result.message = QStringLiteral("编译结果不是有效的电子书文件");
        return result;
    }
    result.ok = true;
    return result;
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
