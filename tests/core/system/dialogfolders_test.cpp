#include "core/system/dialogfolders.h"
#include "support/tempdatadir.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

class DialogFoldersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(root.file("home")));
        for (const char* folder : {"home/Documents", "home/Pictures", "data/chm/000001", "elsewhere"})
            ASSERT_TRUE(QDir().mkpath(root.file(QString::fromLatin1(folder))));
        root.write("elsewhere/a file.txt", "text");
        ASSERT_EQ(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), root.file("home/Documents"));
    }
    void TearDown() override { qputenv("HOME", savedHome); }

    testsupport::TempDataDir root;
    QByteArray savedHome;
};

} // namespace

TEST_F(DialogFoldersTest, StartsWhereTheUserChoseForThePurposeNeverInTheDataFolder)
{
    core::DialogFolders folders(root.file("data/"));
    const QString documents = root.file("home/Documents");
    struct Case
    {
        const char* proposed;
        QString start;
    } firstTime[] = {
        {"", documents},
        {"data", documents},                              // the data folder itself
        {"data/chm/000001", documents},                   // a folder inside it
        {"data/chm/000001/cover.jpg", documents},         // a file inside it
        {"elsewhere", root.file("elsewhere")},            // a folder of the user's
        {"elsewhere/a file.txt", root.file("elsewhere")}, // a file stands for its folder
        {"elsewhere/new name.txt", documents},            // a name not there yet: no folder of the user's
        {"gone", documents},                              // a folder that is no more
    };
    for (const Case& c : firstTime) {
        const QString proposed = *c.proposed ? root.file(QString::fromLatin1(c.proposed)) : QString();
        EXPECT_EQ(folders.startFolder("cover", proposed), c.start) << c.proposed;
    }

    // The folder of a chosen file, for that purpose only, before any proposal.
    folders.chosen("cover", root.file("home/Pictures/cover.png"));
    EXPECT_EQ(folders.startFolder("cover", root.file("elsewhere")), root.file("home/Pictures"));
    EXPECT_EQ(folders.startFolder("picture"), documents);
    folders.chosen("export", root.file("elsewhere"), true);
    EXPECT_EQ(folders.startFolder("export"), root.file("elsewhere"));
    // A choice inside the data folder is no folder of the user's: the last one stays.
    folders.chosen("cover", root.file("data/chm/000001/inside.png"));
    EXPECT_EQ(folders.startFolder("cover"), root.file("home/Pictures"));
    // A remembered folder removed since: the documents folder again.
    ASSERT_TRUE(QDir(root.file("elsewhere")).removeRecursively());
    EXPECT_EQ(folders.startFolder("export"), documents);
    // Without a documents folder: the home folder.
    ASSERT_TRUE(QDir(documents).removeRecursively());
    EXPECT_EQ(folders.startFolder("picture"), root.file("home"));
}
