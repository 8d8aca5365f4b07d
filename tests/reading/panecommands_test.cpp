#include "libraryfixture.h"

#include "core/dbaccess.h"
#include "core/fileroutines.h"
#include "reading/panecommands.h"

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
        ctx->urlOpener = [this](const QUrl& u) {
            opened << u.toString();
            return true;
        };
    }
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
    ctx->settings.OtherEditor = "/opt/my editor/ed";
    EXPECT_FALSE(PaneCommands::editInOtherEditor(*window, starter)); // the page is missing: nothing starts
    EXPECT_TRUE(program.isEmpty());
    QDir().mkpath(dir.file("chm/000012"));
    const QString page = dir.file(QStringLiteral("chm/000012/%1.htm").arg(id));
    core::WriteTextFile("<html></html>", page);
    EXPECT_TRUE(PaneCommands::editInOtherEditor(*window, starter));
    EXPECT_EQ(program, QStringLiteral("/opt/my editor/ed"));
    EXPECT_EQ(arguments, QStringList{page});
    ctx->settings.bIsOtherEditor = "0";
    EXPECT_FALSE(PaneCommands::editInOtherEditor(*window, starter));
}
