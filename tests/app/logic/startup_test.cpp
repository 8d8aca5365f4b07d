#include "libraryfixture.h"

#include "app/startup.h"
#include "core/storage/dbaccess.h"
#include "core/system/paths.h"
#include "core/library/settingsstore.h"
#include "download/chapterpagewriter.h"
#include "download/pagetemplates.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

using app::Startup;
using testsupport::LibraryFixture;

TEST(StartupFresh, FirstStartMakesTheDataFolder)
{
    testsupport::TempDataDir dir;
    core::ProgramContext ctx(dir.path() + "/新 文件夹");
    core::RecordingMessageSink sink;
    ctx.setMessageSink(&sink);
    core::Registry registry(dir.file("registry.ini"));
    ASSERT_EQ(Startup::loadSettingsAndDatabase(ctx, registry), Startup::Result::Ok);
    mainwindow::BookWindow window(ctx);
    Startup::loadLibrary(ctx, window);
    const QString home = ctx.ProgramFolder;
    EXPECT_TRUE(QFileInfo(home + "/pim.mdb").isFile());
    for (const char* folder : {"temp", "usermodel", "chm"})
        EXPECT_TRUE(QFileInfo(home + "/" + folder).isDir()) << folder;
    const QByteArray ini = dir.read("新 文件夹/book.ini");
    EXPECT_TRUE(ini.contains("[Main]"));
    EXPECT_TRUE(ini.contains("[Chm]"));
    EXPECT_EQ(window.tree().count(), 1);
    EXPECT_TRUE(sink.messages.isEmpty()) << sink.messages.join(";").toStdString();
    EXPECT_FALSE(ctx.ArticleTemplate.isEmpty());
}

TEST(StartupFresh, ADatabaseThatCannotBeOpenedEndsTheStart)
{
    testsupport::TempDataDir dir;
    dir.write("pim.mdb", "this is not a database");
    core::ProgramContext ctx(dir.path());
    core::RecordingMessageSink sink;
    ctx.setMessageSink(&sink);
    core::Registry registry(dir.file("registry.ini"));
    EXPECT_EQ(Startup::loadSettingsAndDatabase(ctx, registry), Startup::Result::DatabaseFailed);
    ASSERT_EQ(sink.messages.size(), 1);
    EXPECT_TRUE(sink.messages[0].startsWith(QStringLiteral("数据库文件已损坏"))) << sink.messages[0].toStdString();
    // Asked for the problem, the start says nothing and leaves the offer to the window.
    sink.messages.clear();
    QString damage;
    EXPECT_EQ(Startup::loadSettingsAndDatabase(ctx, registry, &damage), Startup::Result::DatabaseDamaged);
    EXPECT_TRUE(damage.startsWith(QStringLiteral("不是可以读取的数据库文件"))) << damage.toStdString();
    EXPECT_TRUE(sink.messages.isEmpty());
    EXPECT_EQ(dir.read("pim.mdb"), QByteArray("this is not a database"));
}

// pim.mdb as a link to a file that is gone (a library moved to a disk not mounted): the start names the file and the
// reason, and leaves the link as it is.
TEST(StartupFresh, ADatabaseLinkToNowhereNamesTheFileAndWhy)
{
    testsupport::TempDataDir dir;
    const QString target = dir.file("外接磁盘/pim.mdb");
    ASSERT_TRUE(QFile::link(target, dir.file("pim.mdb")));
    core::ProgramContext ctx(dir.path());
    core::RecordingMessageSink sink;
    ctx.setMessageSink(&sink);
    core::Registry registry(dir.file("registry.ini"));
    EXPECT_EQ(Startup::loadSettingsAndDatabase(ctx, registry), Startup::Result::DatabaseFailed);
    EXPECT_EQ(sink.messages, QStringList{core::kDbConnectFailed + "\n数据库文件：" + ctx.DBPath +
                                         "\n原因：该文件是一个符号链接，它指向的文件不存在：" + target});
    EXPECT_TRUE(QFileInfo(ctx.DBPath).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(target));
}

// pim.mdb as a folder, or as a file the user may not read: no damaged library to restore, but the file and why it
// cannot be opened, whether the start asks for damage or not; nothing is touched.
TEST(StartupFresh, ADatabaseThatIsAFolderOrUnreadableSaysWhyAndOffersNoRestore)
{
    struct Case
    {
        const char* what;
        bool folder;
        QString why;
    };
    QList<Case> cases{{"a folder", true, QStringLiteral("这是一个文件夹，不是数据库文件")}};
    // The superuser reads every file: the case needs a user the permission holds for.
    if (::geteuid() != 0)
        cases.append({"unreadable", false, QStringLiteral("没有读取该文件的权限")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDataDir dir;
        core::ProgramContext ctx(dir.path());
        if (c.folder) {
            ASSERT_TRUE(QDir().mkpath(ctx.DBPath));
        } else {
            QFile::copy(core::paths::shareFolder() + "/pim.dat", ctx.DBPath);
            ASSERT_TRUE(QFile::setPermissions(ctx.DBPath, QFile::WriteOwner));
        }
        core::RecordingMessageSink sink;
        ctx.setMessageSink(&sink);
        core::Registry registry(dir.file("registry.ini"));
        for (const bool askDamage : {false, true}) {
            QString damage;
            EXPECT_EQ(Startup::loadSettingsAndDatabase(ctx, registry, askDamage ? &damage : nullptr),
                      Startup::Result::DatabaseFailed);
            EXPECT_TRUE(damage.isEmpty()) << damage.toStdString();
        }
        const QString said = core::kDbConnectFailed + "\n数据库文件：" + ctx.DBPath + "\n原因：" + c.why;
        EXPECT_EQ(sink.messages, (QStringList{said, said}));
        EXPECT_EQ(QFileInfo(ctx.DBPath).isDir(), c.folder);
        EXPECT_FALSE(QFileInfo::exists(ctx.DBPath + ".bak"));
    }
}

class StartupLibrary : public LibraryFixture
{
};

TEST_F(StartupLibrary, AnUnknownReadingStyleFallsBackInMemoryOnly)
{
    ctx->settings.ArticleStyle = "已删除的样式";
    core::WriteIniString(*ctx, "Main", "ArticleStyle", "已删除的样式");
    const QString tpl = Startup::chapterTemplateFor(*ctx);
    EXPECT_EQ(ctx->settings.ArticleStyle, QStringLiteral("普通样式"));
    EXPECT_EQ(core::GetIniString(*ctx, "Main", "ArticleStyle"), QStringLiteral("已删除的样式"));
    ctx->settings.ArticleStyle = "普通样式";
    EXPECT_EQ(tpl, Startup::chapterTemplateFor(*ctx));

    const QString mine = "<!--Pelvora样式--><p><!--BookContent Start-->[[Content]]<!--BookContent End--></p>";
    dir.write("usermodel/我的/chaptermodel.htm", mine.toUtf8());
    ctx->settings.ArticleStyle = "我的";
    EXPECT_EQ(Startup::chapterTemplateFor(*ctx), mine);
}

// A template on disk the writers cannot read back (an earlier version saved it without the body markers) is
// replaced by the program's own at start-up, and the user is told once the window is up, in one message; the first
// chapter written after it has its markers.
TEST_F(StartupLibrary, ATemplateOnDiskWithoutMarkersIsReplacedByTheProgramsOwnWithOneMessage)
{
    dir.write("usermodel/旧样式/chaptermodel.htm",
              core::charset::toGbk("<html><!--Pelvora样式--><h2>| [[title]] |</h2>[[Content]]<p>（本章完）</p></html>"));
    ctx->settings.ArticleStyle = "旧样式";
    Startup::loadLibrary(*ctx, *window);
    EXPECT_EQ(ctx->ArticleTemplate, download::PageTemplates::builtInChapterTemplate());
    EXPECT_TRUE(sink.messages.isEmpty()); // not before the window is up
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_EQ(sink.messages.size(), 1) << qPrintable(sink.messages.join('|'));
    EXPECT_EQ(sink.messages[0],
              download::PageTemplates::refusalText("旧样式", dir.file("usermodel/旧样式/chaptermodel.htm"),
                                                   "缺少标记“<!--BookContent Start-->”"));
    EXPECT_EQ(ctx->settings.ArticleStyle, QStringLiteral("旧样式"));

    addNovel("000001", "甲", QVariant());
    QDir().mkpath(dir.file("chm/000001"));
    download::ChapterPageWriter writer(*ctx);
    QString novel = "000001", charset;
    ASSERT_TRUE(writer.WriteNovelFile(1, "正文", "第一章", novel, charset));
    EXPECT_TRUE(core::ReadPageFile(dir.file("chm/000001/1.htm"))
                    .contains("<!--BookContent Start-->正文<!--BookContent End-->"));
    // Loaded again later the same template is not told again.
    download::PageTemplates::ReloadArticleTemplate(*ctx);
    EXPECT_EQ(sink.messages.size(), 1);
}

TEST_F(StartupLibrary, EverySystemStyleKeepsItsOwnTemplate)
{
    const struct
    {
        const char* style;
        const char* model;
    } styles[] = {{"普通样式", "vbArticle1.htm"}, {"简洁样式", "vbArticle2.htm"}, {"外框样式", "vbArticle3.htm"}};
    for (const auto& s : styles) {
        ctx->settings.ArticleStyle = s.style;
        ASSERT_FALSE(download::PageTemplates::ReadModelTemplate(s.model).isEmpty()) << s.model;
        EXPECT_EQ(Startup::chapterTemplateFor(*ctx), download::PageTemplates::ReadModelTemplate(s.model)) << s.style;
        EXPECT_EQ(ctx->settings.ArticleStyle, QString::fromUtf8(s.style));
    }
}

TEST_F(StartupLibrary, LastChapterOfADeletedNovelOrAMissingChapterOpensNothing)
{
    addNovel("000001", "甲", QVariant());
    addChapter("000001", "一", "0");
    ASSERT_TRUE(window->FillNavTree());
    ctx->settings.bIsStartLastArticle = "1";
    ctx->settings.LastNovelID = "000009";
    EXPECT_FALSE(Startup::reopenLastChapter(*ctx, *window));
    EXPECT_EQ(window->tree().selected(), 1);

    ctx->settings.LastNovelID = "000001";
    ctx->settings.LastArticleID = "999";
    EXPECT_FALSE(Startup::reopenLastChapter(*ctx, *window));
    EXPECT_EQ(window->tree().selectedKey(), QStringLiteral("栏目000001"));
    EXPECT_EQ(window->list().count(), 1);
}

TEST(StartupCommandLine, AddNewAddress)
{
    struct Case
    {
        QStringList args;
        QString address;
    };
    const Case cases[] = {
        {{"addnew:http://a/b/||书名_站;"}, "http://a/b/||书名_站"},
        {{"AddNew:http://a/b/;"}, "http://a/b/"},
        {{"addnew", "\"https://a/b/||书\""}, "https://a/b/||书"},
        {{"addnew", "https://a/b/"}, "https://a/b/"},
        {{"addnew:"}, ""},
        // The desktop launcher's "pelvora %u": a web address alone.
        {{"https://a/b/"}, "https://a/b/"},
        {{"HTTP://a/b/"}, "HTTP://a/b/"},
        {{"https://a/", "more"}, QString()},
        {{"addnew", "https://a/", "https://b/"}, QString()},
        {{"addnew", "https://a/b/||我的", "书"}, "https://a/b/||我的 书"},
        {{"file:///a/b"}, QString()},
        // The program's own scheme, as its launcher passes a bookmark's or a link's address: only a web address
        // comes out of it, whether encoded or not.
        {{"addnew", "pelvora-addnew:https://a/b/?c=1"}, "https://a/b/?c=1"},
        {{"addnew", "Pelvora-AddNew:https%3A%2F%2Fa%2Fb%2F%3Fc%3D1"}, "https://a/b/?c=1"},
        {{"pelvora-addnew:http://a/b/"}, "http://a/b/"},
        {{"addnew", "pelvora-addnew:file:///etc/passwd"}, QString()},
        {{"addnew", "pelvora-addnew:https%3A%2F%2Fa%2F%0Aaddnew%20x"}, QString()},
        {{"addnew", "pelvora-addnew:"}, QString()},
        {{"pelvora-addnew:javascript:alert(1)"}, QString()},
        {{"other"}, QString()},
        {{}, QString()},
    };
    for (const Case& c : cases) {
        const QString got = Startup::addNewAddress(c.args);
        EXPECT_EQ(got, c.address) << c.args.join(' ').toStdString();
        EXPECT_EQ(got.isNull(), c.address.isNull()) << c.args.join(' ').toStdString();
    }
}
