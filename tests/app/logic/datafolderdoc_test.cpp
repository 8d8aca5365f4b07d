// The README's section on the data folder names every folder the program writes to, as the program finds it: the
// e-book folder, which lies outside the data folder, also when PELVORA_HOME names that.
#include "core/system/paths.h"
#include "support/tempdatadir.h"
#include "support/testfolders.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

TEST(DataFolderDoc, TheReadmeNamesTheEbookFolderAsTheProgramFindsIt)
{
    testsupport::TempDataDir home;
    const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME"),
                     oldData = qgetenv("PELVORA_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.file("config"))); // no user-dirs.dirs: the plain folders
    qputenv("PELVORA_HOME", QFile::encodeName(home.file("data")));
    const QString folder = core::paths::defaultEbookFolder();
    const QString data = core::paths::dataFolder();
    qputenv("HOME", oldHome);
    oldConfig.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", oldConfig);
    oldData.isNull() ? qunsetenv("PELVORA_HOME") : qputenv("PELVORA_HOME", oldData);
    ASSERT_TRUE(folder.startsWith(home.path() + '/')) << qPrintable(folder);
    EXPECT_FALSE(folder.startsWith(data)) << "the e-books stay outside the data folder";
    const QString written = "~/" + QDir(home.path()).relativeFilePath(folder) + '/';

    QFile readme(testsupport::sourceDir() + QStringLiteral("/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    const qsizetype start = text.indexOf("\n## Data folder\n");
    ASSERT_GE(start, 0);
    // The section's text, its lines joined as a reader reads them.
    QString section = text.mid(start, text.indexOf("\n## ", start + 1) - start);
    section.replace('\n', ' ');
    EXPECT_TRUE(section.contains('`' + written + '`')) << qPrintable(written);
    EXPECT_TRUE(section.contains(QStringLiteral("also when `$PELVORA_HOME` is set")));
}
