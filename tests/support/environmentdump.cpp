#include "support/environmentdump.h"

#include "support/waitfor.h"

#include <QDir>
#include <QFile>

namespace testsupport {

EnvironmentDump::EnvironmentDump(const QString& folder, const QString& name, int status)
    : program_(folder + QLatin1Char('/') + name), dump_(program_ + QStringLiteral(".environ"))
{
    QDir().mkpath(folder);
    QFile::remove(dump_);
    QFile script(program_);
    // Whole or not at all: the copy is renamed into place. Absolute paths: the program may run without a PATH.
    if (script.open(QIODevice::WriteOnly))
        script.write("#!/bin/sh\n/bin/cp /proc/$$/environ \"$0.environ.part\" && /bin/mv \"$0.environ.part\" "
                     "\"$0.environ\"\nexit " +
                     QByteArray::number(status) + "\n");
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

namespace {

std::string lines(QStringList entries)
{
    entries.sort();
    return entries.join(QLatin1Char('\n')).toStdString();
}

} // namespace

std::string EnvironmentDump::entries(int ms) const
{
    QFile file(dump_);
    // The events go on meanwhile: the program under test may start it from them.
    testsupport::waitFor([&] { return file.exists(); }, ms);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList entries;
    for (const QByteArray& entry : file.readAll().split('\0'))
        if (!entry.isEmpty())
            entries << QString::fromLocal8Bit(entry);
    return lines(entries);
}

std::string EnvironmentDump::entriesOf(const QProcessEnvironment& environment)
{
    return lines(environment.toStringList());
}

} // namespace testsupport
