/*
 * Puts a shell script named xdg-open ahead of the old PATH and talks to it through two files
 * beside it: the script reads its exit code from one and appends a line per start to the other.
 */
#include "support/fakexdgopen.h"

#include <QFile>

namespace testsupport {

FakeXdgOpen::FakeXdgOpen(int status) : path_(qgetenv("PATH"))
{
    QFile script(dir_.filePath(QStringLiteral("xdg-open")));
    if (script.open(QIODevice::WriteOnly))
        script.write("#!/bin/sh\n"
                     "dir=$(dirname \"$0\")\n"
                     "printf '%s|%s\\n' \"$#\" \"$1\" >> \"$dir/asked\"\n"
                     "exit $(cat \"$dir/status\")\n");
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setStatus(status);
    // The old PATH stays behind the folder, as the script finds dirname and cat through it.
    qputenv("PATH", QFile::encodeName(dir_.path()) + ':' + path_);
}

FakeXdgOpen::~FakeXdgOpen()
{
    qputenv("PATH", path_);
}

void FakeXdgOpen::setStatus(int status)
{
    QFile file(dir_.filePath(QStringLiteral("status")));
    if (file.open(QIODevice::WriteOnly))
        file.write(QByteArray::number(status));
}

QStringList FakeXdgOpen::asked() const
{
    QFile file(dir_.filePath(QStringLiteral("asked")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A start with the one argument a.txt reads "1|a.txt": argument count, bar, first argument.
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace testsupport
