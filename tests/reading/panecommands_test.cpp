/*
 * Checks the commands that act on the selected chapter: opening its source address in the desktop
 * browser and editing its stored page in an outside editor or the built-in HTML editor. Each test
 * puts one chapter in the list through show() and then calls a command. Replaced hooks record what
 * would have been opened or started. The settings bIsOtherEditor and OtherEditor decide which
 * editor gets the page.
 */
#include "libraryfixture.h"

#include "core/storage/dbaccess.h"
#include "core/storage/fileroutines.h"
#include "reading/chapterview.h"
#include "reading/panecommands.h"
#include "support/environmentdump.h"
#include "support/scopedhook.h"

#include <QDir>

using reading::PaneCommands;
using testsupport::LibraryFixture;

class Pane : public LibraryFixture
{
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        addCategory("01", "玄幻");
        addNovel("000012", "斗破苍穹", "01");
        id = addChapter("000012", "第一章", "0");
        // Stands in for the desktop browser: it records the address and reports success, so no
        // browser starts during the tests.
        ctx->urlOpener = [this](const QUrl& u) {
            opened << u.toString();
            return true;
        };
    }
    // Stores the source address before the tree and list are filled again, then selects the row
    // the commands work on. A failed ASSERT_TRUE leaves only this helper; the calling test goes
    // on.
    void show(const QString& source)
    {
        core::ExecuteSQL(ctx->DBConnection, "UPDATE book_novelcontent SET ComeFrom = ? WHERE id = ?", {source, id});
        ASSERT_TRUE(window->FillNavTree());
        click("栏目000012");
        window->selectRow(1, true);
    }
    qint64 id = 0;
    QStringList opened;
};

TEST_F(Pane, OnlyWebAddressesGoToTheDesktopBrowser)
{
    const struct
    {
        const char* source;
        bool opens;
    } cases[] = {{"http://x.example/1.html", true}, {"https://x.example/1.html", true}, {"file:///etc/passwd", false},
                 {"/usr/bin/xterm", false},         {"javascript:alert(1)", false},     {"", false}};
    // The record is emptied for each case, so its size is 1 or 0 for that address alone. Local
    // paths, file: and javascript: addresses and an empty source must open nothing.
    for (const auto& c : cases) {
        opened.clear();
        show(QString::fromLatin1(c.source));
        PaneCommands::extIEOpen_Click(*window);
        EXPECT_EQ(opened.size(), c.opens ? 1 : 0) << c.source;
    }
}

TEST_F(Pane, OutsideEditorGetsThePageAsItsOneArgument)
{
    show("http://x.example/1.html");
    QString program;
    QStringList arguments;
    auto starter = [&](const QString& p, const QStringList& a) {
        program = p;
        arguments = a;
        return true;
    };
    ctx->settings.bIsOtherEditor = "1";
    // The space in the path is deliberate: the program must arrive whole, not split into a command
    // and an argument.
    ctx->settings.OtherEditor = "/opt/my editor/ed";
    EXPECT_FALSE(PaneCommands::editInOtherEditor(*window, starter)); // the page is missing: nothing starts
    EXPECT_TRUE(program.isEmpty());
    QDir().mkpath(dir.file("chm/000012"));
    const QString page = dir.file(QStringLiteral("chm/000012/%1.htm").arg(id));
    core::WriteTextFile("<html></html>", page);
    EXPECT_TRUE(PaneCommands::editInOtherEditor(*window, starter));
    EXPECT_EQ(program, QStringLiteral("/opt/my editor/ed"));
    EXPECT_EQ(arguments, QStringList{page});
    // The page now exists, so the setting alone causes the refusal.
    ctx->settings.bIsOtherEditor = "0";
    EXPECT_FALSE(PaneCommands::editInOtherEditor(*window, starter));
}

// The user's editor starts in the environment the context names (the user's, in the program): a variable the
// process set for itself does not reach it, one the user set does.
TEST_F(Pane, OutsideEditorGetsTheUsersEnvironment)
{
    show("http://x.example/1.html");
    QDir().mkpath(dir.file("chm/000012"));
    core::WriteTextFile("<html></html>", dir.file(QStringLiteral("chm/000012/%1.htm").arg(id)));
    testsupport::EnvironmentDump editor(dir.file("bin"), "ed");
    ctx->settings.bIsOtherEditor = "1";
    ctx->settings.OtherEditor = editor.program();
    QProcessEnvironment user = QProcessEnvironment::systemEnvironment();
    user.insert("PELVORA_USERS_OWN", "用户的");
    ctx->childEnvironment = user;
    // Set after the user's environment was copied, so the variable is in this process but not in
    // that copy. The editor would see it only by inheriting the process environment.
    qputenv("PELVORA_SET_FOR_ITSELF", "1");
    EXPECT_TRUE(PaneCommands::editInOtherEditor(*window));
    // Removed before the comparison, so that later tests in this process do not inherit it.
    qunsetenv("PELVORA_SET_FOR_ITSELF");
    EXPECT_EQ(editor.entries(), testsupport::EnvironmentDump::entriesOf(user));
}

TEST_F(Pane, EditChapterHandsThePageToTheHtmlEditorAndWritesASavedOneInItsEncoding)
{
    reading::ChapterView::attach(*window);
    show("http://x.example/1.html");
    QDir().mkpath(dir.file("chm/000012"));
    const QString page = dir.file(QStringLiteral("chm/000012/%1.htm").arg(id));
    QString handed;
    QString answer;
    bool save = false;
    // Captures by reference, so the test steers it later through save and answer. An empty
    // optional means the user cancelled, and the page must then stay byte for byte as it was.
    const testsupport::ScopedHook editorHook(window->htmlEditor, [&]() -> std::optional<QString> {
        handed = ctx->DialogParam;
        EXPECT_EQ(ctx->EditContext, "novel");
        if (save)
            return answer;
        return std::nullopt;
    });
    ctx->settings.bIsOtherEditor = "0";
    // True although nothing opened: false is kept for the case at the end, where neither editor is
    // available.
    EXPECT_TRUE(PaneCommands::EditChapter(*window)); // no page: nothing opens
    EXPECT_TRUE(handed.isEmpty());

    core::WriteTextFile("<html>old</html>", page);
    const QByteArray before = dir.read(QStringLiteral("chm/000012/%1.htm").arg(id));
    EXPECT_TRUE(PaneCommands::EditChapter(*window));
    EXPECT_EQ(handed, page);
    EXPECT_EQ(dir.read(QStringLiteral("chm/000012/%1.htm").arg(id)), before); // cancelled: untouched

    save = true;
    // The first character exists in GBK and is stored as it is. The second, U+20000, does not, so
    // it is written as a numeric reference: hexadecimal 20000 is 131072.
    answer = QStringLiteral("<html>镕𠀀</html>");
    navigations.clear();
    EXPECT_TRUE(PaneCommands::EditChapter(*window));
    EXPECT_EQ(core::ReadTextFile(page), QStringLiteral("<html>镕&#131072;</html>"));
    EXPECT_FALSE(navigations.isEmpty()); // shown again
    // The same answer saved over a Unicode page keeps both characters, and the file stays Unicode.
    core::WriteTextFileUnicode("<html>old</html>", page);
    EXPECT_TRUE(PaneCommands::EditChapter(*window));
    EXPECT_TRUE(core::IsUnicodeFile(page));
    EXPECT_EQ(core::ReadTextFileUnicode(page), answer);

    // An outside editor, when chosen, takes the page instead; without either editor the caller says so.
    ctx->settings.bIsOtherEditor = "1";
    ctx->settings.OtherEditor = "/opt/ed";
    handed.clear();
    QStringList started;
    EXPECT_TRUE(PaneCommands::EditChapter(*window, [&](const QString& p, const QStringList&) {
        started << p;
        return true;
    }));
    EXPECT_EQ(started, QStringList{"/opt/ed"});
    EXPECT_TRUE(handed.isEmpty());
    ctx->settings.bIsOtherEditor = "0";
    window->htmlEditor = nullptr;
    EXPECT_FALSE(PaneCommands::EditChapter(*window));
}
