#include "core/programcontext.h"

#include "core/messagesink.h"
#include "core/system/paths.h"
#include "support/environmentdump.h"
#include "support/fakexdgopen.h"
#include "support/tempdatadir.h"
#include "support/waitfor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>

using namespace core;

namespace {

TEST(ProgramContext, FolderFormsAndStartValues)
{
    struct Case
    {
        const char* folder;
        const char* theDir;
    };
    const Case cases[] = {
        {"C:\\Prog", "C:/Prog/"},
        {"/home/u/.local/share/pelvora", "/home/u/.local/share/pelvora/"},
        {"/data/pelvora/", "/data/pelvora/"},
    };
    for (const Case& c : cases) {
        ProgramContext ctx(QString::fromUtf8(c.folder));
        EXPECT_EQ(ctx.theDir, QString::fromUtf8(c.theDir)) << c.folder;
        EXPECT_EQ(ctx.IniFilePath, ctx.theDir + QStringLiteral("book.ini"));
        EXPECT_EQ(ctx.DBPath, ctx.theDir + QStringLiteral("pim.mdb"));
        EXPECT_EQ(ctx.settings.NovelChmPath, ctx.theDir + QStringLiteral("chm"));
    }
    ProgramContext ctx(QStringLiteral("/p"));
    EXPECT_EQ(ctx.ProductName, QStringLiteral("Pelvora"));
    EXPECT_EQ(ctx.ProductVersion, QStringLiteral("4.8"));
    EXPECT_EQ(ctx.HelpFile, QStringLiteral("Pelvora.chm"));
    EXPECT_EQ(ctx.ImagesFolderName, QStringLiteral("book"));
    EXPECT_EQ(ctx.RegSection, QStringLiteral("prg20"));
    EXPECT_EQ(ctx.DBPassword.size(), 20);
    EXPECT_TRUE(ctx.bIsSearchResultEmpty);
}

// E-books go to the user's documents folder as xdg-user-dir names it, made at the first build; a folder the user
// chose is used as it is and never made.
TEST(ProgramContext, TheEbookFolderIsInTheUsersDocumentsUnlessOneWasChosen)
{
    testsupport::TempDataDir home;
    const QByteArray savedHome = qgetenv("HOME"), savedConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.file("config")));
    home.write("config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/文档\"\n");
    ProgramContext ctx(home.file("data"));
    ctx.settings.NovelChmPath = paths::defaultEbookFolder();
    EXPECT_EQ(ctx.settings.NovelChmPath, home.file("文档/Pelvora 电子书"));
    EXPECT_EQ(ctx.ebookFolder(), home.file("文档/Pelvora 电子书"));
    EXPECT_TRUE(QFileInfo(home.file("文档/Pelvora 电子书")).isDir());
    ctx.settings.NovelChmPath = home.file("chosen/");
    EXPECT_EQ(ctx.ebookFolder(), home.file("chosen"));
    EXPECT_FALSE(QFileInfo::exists(home.file("chosen")));
    qputenv("HOME", savedHome);
    if (savedConfig.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", savedConfig);
}

TEST(ProgramContext, YieldAndShellOpenGoThroughTheInstalledHooks)
{
    ProgramContext ctx(QStringLiteral("/p"));
    ctx.yieldEvents(); // nothing installed: nothing happens
    int turns = 0;
    ctx.yieldHook = [&] { ++turns; };
    ctx.yieldEvents();
    ctx.yieldEvents();
    EXPECT_EQ(turns, 2);

    QUrl opened;
    ctx.urlOpener = [&](const QUrl& url) {
        opened = url;
        return true;
    };
    EXPECT_TRUE(ctx.shellOpen(QStringLiteral("https://example.com/")));
    EXPECT_EQ(opened, QUrl(QStringLiteral("https://example.com/")));
}

// Without an opener installed, xdg-open gets the target as its one argument; its exit status is awaited beside the
// caller (no loop of its own), and a target the desktop did not take is named: a file with its folder, a folder, an
// address on a line of its own. A caller's own answer to the failure replaces the message.
TEST(ProgramContext, TheDesktopOpenerAwaitsXdgOpenAndNamesWhatItCouldNotOpen)
{
    testsupport::TempDataDir dir;
    dir.write(QStringLiteral("out/书.doc"), "x");
    ProgramContext ctx(dir.path());
    RecordingMessageSink sink;
    ctx.setMessageSink(&sink);
    testsupport::FakeXdgOpen xdg;
    const struct
    {
        QString target;
        QString said;
    } cases[] = {
        {dir.file(QStringLiteral("out/书.doc")),
         QStringLiteral("系统中没有能打开此文件的程序，或该程序打开失败。\n文件：书.doc\n所在目录：") +
             dir.file("out")},
        {dir.file(QStringLiteral("out")),
         QStringLiteral("系统中没有能打开此文件夹的程序，或该程序打开失败。\n文件夹：") + dir.file("out")},
        {QStringLiteral("https://novel.example.com/书/第2章.html?p=1"),
         QStringLiteral("系统中没有能打开此网址的程序（浏览器），或该程序打开失败。请复制下面的网址，在浏览器中打开：\n"
                        "https://novel.example.com/书/第2章.html?p=1")},
        {QStringLiteral("mailto:pelvora@example.org"),
         QStringLiteral("系统中没有能写邮件的程序，或该程序打开失败。请把邮件发到下面的地址：\npelvora@example.org")},
    };
    const int outer = QThread::currentThread()->loopLevel();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        for (const int status : {3, 0}) {
            sink.messages.clear();
            xdg.setStatus(status);
            const int asked = xdg.asked().size();
            EXPECT_TRUE(ctx.shellOpen(c.target)); // back at once: the answer comes later
            EXPECT_TRUE(sink.messages.isEmpty());
            ASSERT_TRUE(testsupport::waitFor([&] { return xdg.asked().size() > asked; }, 20000));
            if (status == 0) {
                testsupport::waitFor([] { return false; }, 300);
                EXPECT_TRUE(sink.messages.isEmpty()) << qPrintable(sink.messages.join('|'));
            } else {
                ASSERT_TRUE(testsupport::waitFor([&] { return !sink.messages.isEmpty(); }, 20000));
                EXPECT_EQ(sink.messages, QStringList{c.said});
            }
            const QString url = c.target.startsWith("https:") || c.target.startsWith("mailto:")
                                    ? QUrl(c.target).toString(QUrl::FullyEncoded)
                                    : QUrl::fromLocalFile(c.target).toString(QUrl::FullyEncoded);
            EXPECT_EQ(xdg.asked().last(), "1|" + url);
        }
    }
    EXPECT_EQ(QThread::currentThread()->loopLevel(), outer);

    // The caller answers the failure itself.
    sink.messages.clear();
    xdg.setStatus(4);
    bool failed = false;
    ctx.shellOpen(dir.file(QStringLiteral("out/书.doc")), [&] { failed = true; });
    ASSERT_TRUE(testsupport::waitFor([&] { return failed; }, 20000));
    EXPECT_TRUE(sink.messages.isEmpty());

    // No xdg-open at all, and a target refused before anything starts.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(dir.file(QStringLiteral("nothing-here"))));
    ctx.shellOpen(QStringLiteral("https://example.com/"));
    qputenv("PATH", path);
    ASSERT_TRUE(testsupport::waitFor([&] { return !sink.messages.isEmpty(); }, 20000));
    EXPECT_TRUE(sink.messages.first().endsWith(QStringLiteral("\nhttps://example.com/")));
    sink.messages.clear();
    EXPECT_FALSE(ctx.shellOpen(dir.file(QStringLiteral("out/missing.doc"))));
    EXPECT_EQ(sink.messages, QStringList{QStringLiteral("文件没有找到")});
}

// The desktop's opener runs in the environment the context names (the user's, in the program), not in the process's
// own: a variable the process set for itself does not reach it, one the user set does.
TEST(ProgramContext, TheDesktopOpenerGetsTheUsersEnvironment)
{
    testsupport::TempDataDir dir;
    dir.write(QStringLiteral("书.txt"), "x");
    ProgramContext ctx(dir.path());
    testsupport::EnvironmentDump opener(dir.file(QStringLiteral("bin")), QStringLiteral("xdg-open"));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(dir.file(QStringLiteral("bin"))) + ':' + path);
    QProcessEnvironment user = QProcessEnvironment::systemEnvironment();
    user.insert(QStringLiteral("PELVORA_USERS_OWN"), QStringLiteral("用户的"));
    ctx.childEnvironment = user;
    qputenv("PELVORA_SET_FOR_ITSELF", "1");
    EXPECT_TRUE(ctx.shellOpen(dir.file(QStringLiteral("书.txt"))));
    const std::string seen = opener.entries();
    qunsetenv("PELVORA_SET_FOR_ITSELF");
    qputenv("PATH", path);
    EXPECT_EQ(seen, testsupport::EnvironmentDump::entriesOf(user));
}

} // namespace
