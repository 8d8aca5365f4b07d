/*
 * Builds program contexts on a few folders and checks the paths and start values they come up
 * with, then checks that yielding and opening an address reach the callbacks set on the context.
 */
#include "core/programcontext.h"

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
    // The folder must come out with forward slashes and a single one at its end. The paths checked
    // below are a bare name appended to it, so without that slash the settings would land at
    // "/data/pelvorabook.ini".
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

TEST(ProgramContext, YieldAndShellOpenGoThroughTheInstalledHooks)
{
    ProgramContext ctx(QStringLiteral("/p"));
    ctx.yieldEvents(); // nothing installed: nothing happens
    int turns = 0;
    // The hook runs inside yieldEvents, so the count can be read straight after; the call made
    // before it was set adds nothing.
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

} // namespace
