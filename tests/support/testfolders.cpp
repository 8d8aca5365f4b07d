/*
 * Turns folder paths compiled in as macros into strings, and finds built programs from the running
 * test program's folder, so a QCoreApplication must exist by then.
 */
#include "testfolders.h"

#include <QCoreApplication>
#include <QDir>

#include "testpaths.h"

namespace testsupport {

QString fixturesDir()
{
    return QStringLiteral(PELVORA_FIXTURES_DIR);
}

QString shareDir()
{
    return QStringLiteral(PELVORA_SHARE_DIR);
}

QString sourceDir()
{
    return QStringLiteral(PELVORA_SOURCE_DIR);
}

QString builtProgram(const char* fromTestFolder)
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + u'/' + QString::fromUtf8(fromTestFolder));
}

} // namespace testsupport
