// The imports through the main window when the disk holding the chapter store is full: the message box names the full
// disk, and the status bar beside it says the same, never that no file was chosen or its format was wrong. The store
// lies on a file system of its own (support/fulldisk.h), mounted in a private mount namespace before any thread
// starts; where none can be mounted the test skips and says why.
#include "core/commands/ebooksnames.h"
#include "core/filesafety.h"
#include "core/platform/charset.h"
#include "libraryfixture.h"
#include "support/fulldisk.h"

#include "app/assembly.h"
#include "ebooks/chmfixture.h"
#include "ebooks/join/ebooksjoin.h"
#include "mainwindow/ui/frmbook.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>

#include <functional>

extern "C" void pelvoraTestProcessSetup()
{
    testsupport::FullDisk::enterPrivateMounts();
}

namespace cmd = core::cmd;

using mainwindow::frmBook;

namespace {

class ImportOnFullDisk : public testsupport::LibraryFixture
{
protected:
    void SetUp() override
    {
        if (!disk.available())
            GTEST_SKIP() << "needs a file system of its own to fill (" << disk.why().toStdString() << ")";
        LibraryFixture::SetUp();
        // The chapter store is the full file system; the database stays where it was.
        const QString store = dir.file("chm");
        ASSERT_TRUE(QDir(store).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(disk.path() + "/chm/000001"));
        ASSERT_TRUE(QFile::link(disk.path() + "/chm", store));
        addNovel("000001", "星辰变", QVariant());
    }

    testsupport::FullDisk disk;
};

} // namespace

TEST_F(ImportOnFullDisk, TheStatusBarSaysWhatTheMessageSays)
{
    // What each import reads, on the ordinary disk: pages of some size, as a help file, a folder and single files.
    const QString text = QStringLiteral("正文一行。").repeated(4000);
    QList<chmtest::Page> pages;
    for (int k = 1; k <= 3; ++k)
        pages.append({QStringLiteral("%1.htm").arg(k),
                      core::charset::toGbk(QStringLiteral("<html><body>") + text + QStringLiteral("</body></html>"))});
    const QString chm = chmtest::build(dir.file("src"), "book", pages,
                                       chmtest::contentsFile({{"第一章", "1.htm"}, {"第二章", "2.htm"}, {"第三章", "3.htm"}}));
    ASSERT_FALSE(chm.isEmpty());
    for (const char* name : {"1.txt", "2.txt"})
        dir.write(QStringLiteral("txts/") + QLatin1String(name), text.toUtf8());

    frmBook form(*ctx, *registry, app::Assembly::assemble);
    form.Form_Load();
    form.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.book().bIsLoading; }, 30000));
    auto* join = form.findChild<ebooks::EbooksJoin*>();
    ASSERT_NE(join, nullptr);
    join->chooseFile = [chm](const QString&, const QString&) { return chm; };
    join->chooseSourceFolder = [this](const QString&) { return dir.file("txts"); };
    join->chooseFiles = [this](const QString&, const QString&, QString& folder) {
        folder = dir.file("txts");
        return QStringList{"1.txt", "2.txt"};
    };

    const struct
    {
        core::CommandName command;
        const char* node; // selected first
    } cases[] = {{cmd::mnuGetchm, "栏目"}, {cmd::mnuGetFolder, "栏目"}, {cmd::mnuGetLocalFile, "栏目000001"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command.toString().toStdString());
        const int node = form.book().tree().indexOfKey(QString::fromUtf8(c.node));
        ASSERT_GT(node, 0);
        form.book().selectAndShowNode(node);
        form.book().setStatusText(1, QString());
        sink.messages.clear();
        // Full to the last byte, whatever the undo of the case before gave back.
        disk.release();
        ASSERT_TRUE(disk.fill());
        QAction* action = form.command(c.command);
        ASSERT_TRUE(action && action->isEnabled());
        action->trigger();
        ASSERT_FALSE(sink.messages.isEmpty());
        const QString said = sink.messages.first();
        EXPECT_TRUE(core::IsDiskFullText(said)) << qPrintable(said);
        EXPECT_EQ(form.book().statusText(1), QString(said).replace('\n', ' '));
        EXPECT_EQ(form.panels[0]->text(), form.book().statusText(1));
        // Nothing of the failed import stands: no novel but the one that was there, with no chapter.
        EXPECT_EQ(form.book().tree().indexOfKey("栏目000002"), 0);
    }
}
