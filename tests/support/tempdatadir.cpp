/*
 * Gives a test its own data folder by pointing PELVORA_HOME at a temporary folder for the life of
 * one object, and reads files from there or from the fixtures. Failing to make the folder, to
 * write a file or to open a fixture throws, which ends the test; a file of the folder that cannot
 * be opened reads as empty bytes instead.
 */
#include "support/tempdatadir.h"
#include "support/testfolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace testsupport {

TempDataDir::TempDataDir()
{
    if (!dir_.isValid())
        throw std::runtime_error("cannot create a temporary folder");
    // Noted apart from the value, since qgetenv gives an empty array for an unset variable as for
    // an empty one.
    hadHome_ = qEnvironmentVariableIsSet("PELVORA_HOME");
    previousHome_ = qgetenv("PELVORA_HOME");
    qputenv("PELVORA_HOME", dir_.path().toLocal8Bit());
}

TempDataDir::~TempDataDir()
{
    if (hadHome_)
        qputenv("PELVORA_HOME", previousHome_);
    else
        qunsetenv("PELVORA_HOME");
}

QString TempDataDir::file(const QString& relative) const
{
    return dir_.path() + QLatin1Char('/') + relative;
}

void TempDataDir::write(const QString& relative, const QByteArray& bytes) const
{
    const QString p = file(relative);
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write test file");
}

QByteArray TempDataDir::read(const QString& relative) const
{
    QFile f(file(relative));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QString fixturePath(const QString& relative)
{
    return (testsupport::fixturesDir() + QStringLiteral("/")) + relative;
}

QByteArray fixture(const QString& relative)
{
    QFile f(fixturePath(relative));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(("missing fixture " + relative).toStdString());
    return f.readAll();
}

} // namespace testsupport
