// Where the program finds its shipped files: beside an installed binary (<prefix>/bin → <prefix>/share/pelvora),
// else in the build tree, which holds them for the program and the tests run from there.
#include "support/tempdatadir.h"
#include "support/testfolders.h"

#include "core/system/paths.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace core;

TEST(Paths, ShippedFilesBesideTheBinaryElseInTheBuildTree)
{
    testsupport::TempDataDir dir;
    const QString bin = dir.file("usr/bin");
    QDir().mkpath(bin);
    // A share folder without the templates is not the program's.
    QDir().mkpath(dir.file("usr/share/pelvora"));
    EXPECT_EQ(paths::shareFolderBeside(bin), testsupport::shareDir());

    QDir().mkpath(dir.file("usr/share/pelvora/model"));
    EXPECT_EQ(paths::shareFolderBeside(bin), dir.file("usr/share/pelvora"));
    EXPECT_EQ(paths::shareFolderBeside(bin + "/"), dir.file("usr/share/pelvora"));

    // The build tree's fallback holds what the program reads from it.
    EXPECT_TRUE(QFileInfo(testsupport::shareDir() + QStringLiteral("/model")).isDir());
    EXPECT_TRUE(QFileInfo(testsupport::shareDir() + QStringLiteral("/pim.dat")).isFile());
}
