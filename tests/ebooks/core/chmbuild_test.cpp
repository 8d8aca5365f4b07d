/*
 * Builds e-books from novels in a test library and reads the compiled files back to check what a
 * reader of the book would find. A typical test inserts a novel and its chapters, writes the
 * stored contents page with writeList, runs NovelChm or ChmCollection, waits for the outcome, and
 * opens the result with ChmFile. Several tests compare the files below chm/ before and after,
 * because a build must work on copies and leave the library's pages alone. Failure and stop cases
 * replace the compiler through PATH. The last tests check volume pages and the page rewriting
 * without compiling.
 */
#include "core/library/libraryfile.h"
#include "ebooks/chmcollection.h"
#include "ebooks/chmproject.h"
#include "ebooks/novelchm.h"
#include "ebooks/novelimporter.h"
#include "ebooks/volumepages.h"

#include "core/text/pagetitle.h"
#include "download/chapterpagewriter.h"
#include "download/novelpagewriter.h"
#include "download/pagetemplates.h"

#include "../awaitoutcome.h"
#include "../chmfile.h"
#include "ebooksdb.h"
#include "support/environmentdump.h"
#include "support/waitfor.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include <optional>

using namespace ebooks;
using ebookstest::ChmFile;
using ebookstest::gbk;

class ChmBuildTest : public EbooksDb
{
protected:
    void SetUp() override
    {
        // The base comes first: it makes the context and the home folder that the rest of the
        // fixture uses.
        EbooksDb::SetUp();
        ebooksIntoOut();
    }
    // A failed ASSERT here ends this helper but not the test that called it; the failure is still
    // recorded. The novel and its chapters must be in the database before the call, since the page
    // is made from them.
    void writeList(const QString& id)
    {
        core::NovelRecord rec;
        ASSERT_TRUE(core::LoadNovelRecord(*ctx, id, rec));
        download::ChapterPageWriter pages(*ctx);
        ASSERT_TRUE(download::NovelPageWriter(*ctx, pages).WriteListPage(rec));
    }
    // Every file below chm/, with its bytes.
    QMap<QString, QByteArray> store() const
    {
        // Keyed by path with the bytes as value, so comparing two of these maps shows an added, a
        // removed and a changed file alike.
        QMap<QString, QByteArray> files;
        QDirIterator it(home.file("chm"), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files.insert(path, home.read(QDir(home.path()).relativeFilePath(path)));
        }
        return files;
    }
    // What is left in temp/ after a build.
    QStringList leftovers() const { return QDir(home.file("temp")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }
    // Builds into out/<name>.chm and returns once the outcome has come. The author is passed on
    // its own and does not come from the novel's record; a test that wants none must pass an empty
    // text, because the default is 某人.
    ChmBuild::Outcome build(const QString& id, const QString& name, const QString& brief = {},
                            std::function<bool()> stop = {}, const QString& author = QStringLiteral("某人"))
    {
        NovelChm maker(*ctx, {}, std::move(stop));
        return ebookstest::awaitOutcome([&](auto done) {
            maker.BuildChm(id, name, author, brief, home.file("out/" + name + ".chm"), QString(), done);
        });
    }
    // Puts a stand-in compiler first on PATH for the test's duration.
    void fakeCompiler(const QByteArray& script)
    {
        // PATH is set to this one folder, so the real compiler cannot be found. The script
        // therefore has to use shell built-ins such as echo and exit, or full paths such as
        // /bin/sleep.
        home.write("bin/chmcmd", "#!/bin/sh\n" + script);
        // Without the execute permission the script could not be started as a program.
        QFile::setPermissions(home.file("bin/chmcmd"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        path_ = qgetenv("PATH");
        qputenv("PATH", home.file("bin").toLocal8Bit());
    }
    void TearDown() override
    {
        // A null path_ means there is nothing to put back. Tests that change PATH themselves must
        // save it here first, or the change would reach the tests that run after them.
        if (!path_.isNull())
            qputenv("PATH", path_);
        EbooksDb::TearDown();
    }
    QByteArray path_;
};

TEST_F(ChmBuildTest, NovelOfTwoVolumesReadsBackWhole)
{
    novel("000001", "长篇", "01", "某人", "一段简介");
    QList<qint64> ids;
    // Just chapters 1 and 126 name a volume. The chapters with an empty one belong to the volume
    // last named, so 上卷 holds 125 chapters and 下卷 the other 125.
    for (int i = 1; i <= 250; ++i)
        ids << chapter("000001", QString("第%1章").arg(i), i, i == 1 ? "上卷" : (i == 126 ? "下卷" : ""));
    writeList("000001");
    const auto before = store();

    ASSERT_EQ(build("000001", "长篇"), ChmBuild::Outcome::Done) << qPrintable(sink.messages.join("|"));
    EXPECT_TRUE(sink.messages.isEmpty());
    ChmFile chm(home.file("out/长篇.chm"));
    ASSERT_TRUE(chm.isOpen());
    const QStringList entries = chm.entries();
    for (qint64 id : ids)
        ASSERT_TRUE(entries.contains("/chm/000001/" + QString::number(id) + ".htm")) << id;
    // Chapter 8's page must be in the book once, not listed a second time.
    EXPECT_EQ(entries.count("/chm/000001/" + QString::number(ids[7]) + ".htm"), 1);
    for (const char* page : {"/tempbook.htm", "/chm/000001/List.htm", "/chm/000001/ListChm.htm"})
        EXPECT_TRUE(entries.contains(page)) << page;

    // The contents tree: the two volumes, each with its chapters in order.
    const QString hhc = gbk(chm.read("/temp.hhc"));
    // The names are cut out at the quotes: in <param name="Name" value="上卷"> the parts are counted
    // from 0, and part 3 is 上卷.
    QStringList tree;
    for (const QString& line : hhc.split("\r\n")) {
        if (line.startsWith("<param name=\"Name\""))
            tree << line.section('"', 3, 3);
    }
    QStringList expected{"上卷"};
    for (int i = 1; i <= 250; ++i) {
        if (i == 126)
            expected << "下卷";
        expected << QString("第%1章").arg(i);
    }
    EXPECT_EQ(tree, expected);
    // The index has one keyword for each chapter. The two volumes appear in the contents tree but
    // not here, so it is 250 and not 252.
    EXPECT_EQ(gbk(chm.read("/temp.hhk")).count("name=\"Keyword\""), 250);

    // Neighbour links chain the chapters, List.htm at both ends.
    for (int i : {0, 1, 124, 125, 249}) {
        // Positions 124 and 125 are chapters 125 and 126, on either side of the volume border: the
        // links must run across it as they do within a volume.
        const QString page = gbk(chm.read("/chm/000001/" + QString::number(ids[i]) + ".htm"));
        const QString prev = i == 0 ? "List.htm" : QString::number(ids[i - 1]) + ".htm";
        const QString next = i == 249 ? "List.htm" : QString::number(ids[i + 1]) + ".htm";
        EXPECT_TRUE(page.contains("<a href=\"" + prev + "\">上一章</a>")) << i;
        EXPECT_TRUE(page.contains("<a href=\"" + next + "\">下一章</a>")) << i;
    }
    // This book has no cover, so its start page opens the contents page.
    EXPECT_TRUE(gbk(chm.read("/tempbook.htm")).contains("src=\"chm/000001/List.htm\""));

    // The store is as it was, and no work files are left.
    EXPECT_EQ(store(), before);
    EXPECT_TRUE(leftovers().isEmpty()) << qPrintable(leftovers().join(","));
    // The start page is made for the book and must not be left in the home folder either.
    EXPECT_FALSE(QFile::exists(home.file("tempbook.htm")));
}

TEST_F(ChmBuildTest, UnreadOnlyWithCoverFillsTheStagedPagesOnly)
{
    // The first setting asks for a cover page, the second leaves chapters already read out of the
    // book.
    ctx->settings.bIsChmDefine = "1";
    ctx->settings.bIsNotReadChm = "1";
    ctx->settings.chmAuthor = "制作人";
    novel("000002", "短篇", QVariant(), "作者甲", "简介");
    // The last argument marks this chapter as read, so it is the one that must be missing from the
    // book.
    chapter("000002", "读过", 1, "", "1");
    const qint64 unread = chapter("000002", "未读", 2);
    writeList("000002");
    // The stored cover holds placeholders, to be filled in the book's copy. It is saved as
    // index.htm, while the book's entry and the link to it are spelled Index.htm.
    home.write(
        "chm/000002/index.htm",
        core::charset::toGbk("<p>[[BookName]]|[[author]]|[[brief]]|[[chmAuthor]]|<img src=\"[[BookImg]]\"></p>"));
    const auto before = store();

    ASSERT_EQ(build("000002", "短篇", "简介"), ChmBuild::Outcome::Done) << qPrintable(sink.messages.join("|"));
    ChmFile chm(home.file("out/短篇.chm"));
    const QString cover = gbk(chm.read("/chm/000002/Index.htm"));
    // The heading before the brief comes from the filling and must not be put in twice.
    EXPECT_EQ(cover.count("内容简介："), 1);
    // The author shown is 某人, the one passed to the build, and not 作者甲 from the novel's record.
    EXPECT_TRUE(cover.startsWith("<p>短篇|某人|内容简介：<br>\n简介|制作人|")) << qPrintable(cover);
    const QString list = gbk(chm.read("/chm/000002/ListChm.htm"));
    EXPECT_TRUE(list.contains(QString::number(unread) + ".htm"));
    // The contents page in the book is rewritten for the chosen chapters, so the read one is gone
    // from it, not just its page.
    EXPECT_FALSE(list.contains("读过"));
    EXPECT_EQ(list.count("内容简介："), 1);
    // With a cover, the start page opens the cover and not the contents page.
    EXPECT_TRUE(gbk(chm.read("/tempbook.htm")).contains("src=\"chm/000002/Index.htm\""));
    EXPECT_TRUE(gbk(chm.read("/temp.hhc")).contains("value=\"封面\""));
    // The stored cover keeps its placeholders, the stored contents page its full list.
    EXPECT_EQ(store(), before);
}

// A novel without an author: its cover and contents pages in the e-book show no "作者：" line with nothing after it.
TEST_F(ChmBuildTest, ANovelWithoutAnAuthorHasNoEmptyAuthorLine)
{
    // No cover is stored for this novel, yet with this setting the book still gets an Index.htm.
    ctx->settings.bIsChmDefine = "1";
    novel("000003", "无名氏", "01", "", "");
    chapter("000003", "第1章", 1);
    writeList("000003");
    // The empty author has to be passed here, since leaving the argument out would give 某人.
    ASSERT_EQ(build("000003", "无名氏", {}, {}, QString()), ChmBuild::Outcome::Done)
        << qPrintable(sink.messages.join("|"));
    ChmFile chm(home.file("out/无名氏.chm"));
    for (const char* page : {"/chm/000003/Index.htm", "/chm/000003/List.htm"}) {
        const QString text = gbk(chm.read(QString::fromLatin1(page)));
        EXPECT_TRUE(text.contains("无名氏")) << page;
        EXPECT_FALSE(text.contains("作者")) << page << qPrintable(text);
    }
}

TEST_F(ChmBuildTest, TitlesWithMarkupGiveValidContentsAndIndex)
{
    novel("000003", "标题");
    // Title and volume name both carry markup, and the title has quotes as well, which would end
    // an attribute value early.
    chapter("000003", "a \"q\" & <script>alert(1)</script>", 1, "<b>卷</b>");
    writeList("000003");
    ASSERT_EQ(build("000003", "标题"), ChmBuild::Outcome::Done) << qPrintable(sink.messages.join("|"));
    ChmFile chm(home.file("out/标题.chm"));
    for (const char* file : {"/temp.hhc", "/temp.hhk"}) {
        const QString text = gbk(chm.read(file));
        EXPECT_FALSE(text.contains("<script>")) << file;
        EXPECT_FALSE(text.contains("<b>")) << file;
        // Every value is one attribute: no quote inside it.
        static const QRegularExpression param("<param name=\"(\\w+)\" value=\"([^\"]*)\">");
        // The pattern allows no quote inside a value and wants the tag to end right after it. A
        // raw quote, as in value="a "q"", would make that tag fail to match, and the two counts
        // would differ.
        EXPECT_EQ(text.count("<param "), text.count(param)) << file;
    }
    EXPECT_TRUE(gbk(chm.read("/temp.hhk")).contains("a &quot;q&quot; &amp; &lt;script&gt;"));
}

// The compiler runs in the environment the context names (the user's, in the program): a variable the process set
// for itself does not reach it, one the user set does.
TEST_F(ChmBuildTest, TheCompilerGetsTheUsersEnvironment)
{
    novel("000007", "环境");
    chapter("000007", "一", 1);
    writeList("000007");
    testsupport::EnvironmentDump compiler(home.file("bin"), "chmcmd", 1);
    path_ = qgetenv("PATH");
    qputenv("PATH", home.file("bin").toLocal8Bit());
    QProcessEnvironment user = QProcessEnvironment::systemEnvironment();
    user.insert("PELVORA_USERS_OWN", "用户的");
    ctx->childEnvironment = user;
    qputenv("PELVORA_SET_FOR_ITSELF", "1");
    EXPECT_EQ(build("000007", "环境"), ChmBuild::Outcome::Failed);
    // Removed again so that it does not stay set for later tests in the same process.
    qunsetenv("PELVORA_SET_FOR_ITSELF");
    // The whole environment is compared, so a variable too many shows as well as one too few.
    EXPECT_EQ(compiler.entries(), testsupport::EnvironmentDump::entriesOf(user));
}

TEST_F(ChmBuildTest, CompilerMissingOrFailingReportsAndLeavesNothing)
{
    novel("000004", "失败");
    chapter("000004", "一", 1);
    writeList("000004");
    const struct
    {
        // The three cases are no compiler at all, where the message names the package to install;
        // a compiler that fails, where its own output is passed on; and one that ends with code 0
        // but leaves no book, which must still count as a failure.
        QByteArray script; // empty: no compiler on PATH
        const char* says;
    } cases[] = {
        {"", "fp-utils"}, {"echo 'boom: bad project'; exit 3\n", "boom: bad project"}, {"exit 0\n", "退出代码"}};
    for (const auto& c : cases) {
        // Messages of the case before would break the count of one below.
        sink.messages.clear();
        if (c.script.isEmpty()) {
            path_ = qgetenv("PATH");
            qputenv("PATH", home.file("nowhere").toLocal8Bit());
        } else {
            fakeCompiler(c.script);
        }
        EXPECT_EQ(build("000004", "失败"), ChmBuild::Outcome::Failed);
        // An ASSERT, because the next lines read the first message and must not run on an empty
        // list.
        ASSERT_EQ(sink.messages.size(), 1);
        EXPECT_TRUE(sink.messages[0].startsWith("电子书生成失败")) << qPrintable(sink.messages[0]);
        EXPECT_TRUE(sink.messages[0].contains(QString::fromUtf8(c.says))) << qPrintable(sink.messages[0]);
        EXPECT_FALSE(QFile::exists(home.file("out/失败.chm")));
        EXPECT_TRUE(leftovers().isEmpty());
        // PATH is put back within the loop because each case saves it anew: otherwise the second
        // case would save the first one's folder as the original. Clearing path_ then tells
        // TearDown that nothing is left to restore.
        qputenv("PATH", path_);
        path_.clear();
    }
}

TEST_F(ChmBuildTest, OutputThatCannotBeReplacedIsRefusedBeforeCompiling)
{
    novel("000005", "占用");
    chapter("000005", "一", 1);
    writeList("000005");
    // A folder with something in it stands where the book should go, so it cannot be removed like
    // an old file.
    QDir().mkpath(home.file("out/占用.chm/inside"));
    EXPECT_EQ(build("000005", "占用"), ChmBuild::Outcome::Failed);
    // This is the one message: no compiler failure is reported along with it.
    EXPECT_EQ(sink.messages, QStringList({"请先关闭原先打开的电子书"}));
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(ChmBuildTest, StopKillsTheCompilerAndCleansUp)
{
    novel("000006", "停止");
    chapter("000006", "一", 1);
    writeList("000006");
    // With exec the sleep takes the place of the shell, so killing the started process ends it and
    // leaves no child running.
    fakeCompiler("exec /bin/sleep 600\n"); // a build that waited for it would outlast the test's time limit
    bool stop = false;
    std::optional<ChmBuild::Outcome> outcome;
    // The builder must stay alive until the outcome has come, and stop is read through a
    // reference, so both are locals that outlast the waits below.
    NovelChm maker(*ctx, {}, [&] { return stop; });
    maker.BuildChm("000006", "停止", "某人", {}, home.file("out/停止.chm"), QString(),
                   [&](ChmBuild::Outcome o) { outcome = o; });
    // The call returns while the compiler runs: the caller's thread goes on with its events.
    EXPECT_FALSE(outcome.has_value());
    EXPECT_FALSE(testsupport::waitFor([&] { return outcome.has_value(); }, 300)); // a compiler that never ends
    stop = true;
    ASSERT_TRUE(testsupport::waitFor([&] { return outcome.has_value(); }, 30000));
    // A stop has its own outcome and, unlike a failure, gives the user no message.
    EXPECT_EQ(*outcome, ChmBuild::Outcome::Stopped);
    EXPECT_TRUE(sink.messages.isEmpty());
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(ChmBuildTest, CollectionLinksEveryNovelAndRecordsOneRow)
{
    ctx->settings.chmAuthor = "我";
    home.write("pic/cover.jpg", "JPEG");
    home.write("chm/000011/c.jpg", "JPEG");
    for (int n = 1; n <= 3; ++n) {
        const QString id = QString("00001%1").arg(n);
        // Only the first novel has a cover picture, the c.jpg written into its folder above.
        novel(id, QString("合%1").arg(n), QVariant(), {}, {}, n == 1 ? "c.jpg" : "");
        for (int i = 1; i <= 3; ++i)
            chapter(id, QString("%1-%2").arg(n).arg(i), i);
        writeList(id);
    }
    const auto before = store();
    ChmCollection collection(*ctx, {}, {});
    const QString output = home.file("out/三本合集.chm");
    ASSERT_EQ(ebookstest::awaitOutcome([&](auto done) {
                  collection.Build("三本合集", home.file("pic/cover.jpg"), true, {"000011", "000012", "000013"}, output,
                                   done);
              }),
              ChmBuild::Outcome::Done)
        << qPrintable(sink.messages.join("|"));
    ASSERT_TRUE(collection.AddToBookcase("三本合集", output));
    // The second call succeeds as well but must find the row of the same path: one row is expected
    // afterwards.
    ASSERT_TRUE(collection.AddToBookcase("三本合集", output));
    EXPECT_EQ(column("select MC || '|' || ifnull(LB,'<null>') || '|' || ifnull(ZZ,'<null>') from pri_mynovel"),
              QStringList({"三本合集|<null>|<null>"}));

    ChmFile chm(output);
    const QStringList entries = chm.entries();
    for (const char* page : {"/tempbook.htm", "/chm/CollectionIndex.htm", "/chm/CollectionList.htm", "/chm/cover.jpg",
                             "/chm/000011/List.htm", "/chm/000013/List.htm"})
        EXPECT_TRUE(entries.contains(page)) << page;
    const QString list = gbk(chm.read("/chm/CollectionList.htm"));
    // The list page lies in chm/ itself, so its links start at the novel's folder, without a chm/
    // in front.
    EXPECT_TRUE(list.contains("<a href=000011/List.htm><img src=\"000011/c.jpg\""));
    EXPECT_TRUE(list.contains("三本合集"));
    EXPECT_TRUE(gbk(chm.read("/chm/CollectionIndex.htm")).contains("cover.jpg"));
    // Every novel's pages are linked, the last page of each back to its own contents page.
    core::Recordset rs;
    // The pages are named after the row ids, so the ids are fetched in display order to know which
    // pages are neighbours.
    rs.open(ctx->DBConnection, "select id from book_novelcontent where NovelID='000012' order by displayorder");
    QList<qint64> ids;
    for (; !rs.atEnd(); rs.MoveNext())
        ids << rs.field(0).toLongLong();
    const QString middle = gbk(chm.read("/chm/000012/" + QString::number(ids[1]) + ".htm"));
    EXPECT_TRUE(middle.contains("href=\"" + QString::number(ids[0]) + ".htm\">上一章"));
    EXPECT_TRUE(middle.contains("href=\"" + QString::number(ids[2]) + ".htm\">下一章"));
    // The last chapter leads back to its own novel's contents page, not on to the first page of
    // the next novel.
    EXPECT_TRUE(gbk(chm.read("/chm/000012/" + QString::number(ids[2]) + ".htm")).contains("href=\"List.htm\">下一章"));
    EXPECT_EQ(store(), before);
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(ChmBuildTest, EbooksHoldEveryPageTheyLinkTo)
{
    // Volume links on the stored contents page (the default), no volume pages made yet, and a picture inserted from
    // outside the novel's folder.
    ctx->settings.bIsVolumeSet = "1";
    ASSERT_TRUE(download::PageTemplates::InstallPageFiles(*ctx));
    // The blank and the Chinese characters in the name are there to be replaced when the picture
    // goes into the book.
    home.write("pic/外 图.png", "PNG");
    novel("000031", "两卷", QVariant(), "某人");
    QList<qint64> ids;
    for (int i = 1; i <= 4; ++i)
        ids << chapter("000031", QString("第%1章").arg(i), i, i == 1 ? "上卷" : (i == 3 ? "下卷" : ""));
    const QString first = home.file("chm/000031/" + QString::number(ids[0]) + ".htm");
    const QString stored = core::ReadTextFile(first);
    // The stored page gets a file address outside the novel's folder, which would lead nowhere on
    // another machine unless the build brings the picture into the book.
    core::WriteTextFile(
        QString(stored).replace("正文",
                                "正文<img src=\"" + QUrl::fromLocalFile(home.file("pic/外 图.png")).toString() + "\">"),
        first);
    writeList("000031");
    // The stored contents page already links volume pages that do not exist yet, so the build has
    // to make them for the book.
    ASSERT_TRUE(core::ReadTextFile(home.file("chm/000031/List.htm")).contains("vol2.htm"));
    const auto before = store();
    ASSERT_EQ(build("000031", "两卷"), ChmBuild::Outcome::Done) << qPrintable(sink.messages.join("|"));
    {
        ChmFile chm(home.file("out/两卷.chm"));
        EXPECT_EQ(chm.deadLinks(), QStringList());
        // Volume 2 holds chapters 3 and 4, so chapter 4's text, at position 3 of the ids, must be
        // on its page.
        EXPECT_TRUE(gbk(chm.read("/chm/000031/vol2.htm")).contains("正文" + QString::number(ids[3])));
        // The two Chinese characters and the blank each become an underscore: 外 图.png turns into
        // ___.png, and the page must use the new name.
        EXPECT_EQ(chm.read("/chm/000031/___.png"), "PNG");
        EXPECT_TRUE(gbk(chm.read("/chm/000031/" + QString::number(ids[0]) + ".htm")).contains("src=\"___.png\""));
    }
    EXPECT_EQ(store(), before);

    // A collection of novels without stored contents pages: each gets its page in the book and a branch of the
    // book's contents tree.
    novel("000032", "无目录", QVariant(), "谁");
    const qint64 lone = chapter("000032", "只一章", 1, "卷");
    ChmCollection collection(*ctx, {}, {});
    const QString output = home.file("out/合集.chm");
    // Now neither novel has a stored contents page: this one's is removed and 000032 never had one
    // written.
    QFile::remove(home.file("chm/000031/List.htm"));
    ASSERT_EQ(ebookstest::awaitOutcome([&](auto done) {
                  collection.Build("合集", QString(), false, {"000031", "000032"}, output, done);
              }),
              ChmBuild::Outcome::Done)
        << qPrintable(sink.messages.join("|"));
    ChmFile chm(output);
    // A novel without a cover picture is named by its title in the list, with no picture.
    EXPECT_EQ(chm.deadLinks(), QStringList());
    const QString list = gbk(chm.read("/chm/000032/List.htm"));
    EXPECT_TRUE(list.contains(QString::number(lone) + ".htm\">只一章</A>")) << qPrintable(list);
    EXPECT_TRUE(list.contains("href=vol1.htm"));
    QStringList tree;
    for (const QString& line : gbk(chm.read("/temp.hhc")).split("\r\n"))
        if (line.startsWith("<param name=\"Name\""))
            tree << line.section('"', 3, 3);
    // Each novel's name stands above its volumes, and the chapters follow in order under the
    // volume they belong to.
    EXPECT_EQ(tree,
              QStringList({"两卷", "上卷", "第1章", "第2章", "下卷", "第3章", "第4章", "无目录", "卷", "只一章"}));
    // The project text has to name the contents file, or the compiler would build the book without
    // its tree.
    EXPECT_TRUE(chmproject::BuildCollectionHhpText(ctx->settings, {}).contains("Contents File =temp.hhc"));
}

TEST_F(ChmBuildTest, TitlesVolumesAndTextsComeBackFromTheBuiltBook)
{
    // Pages as the program writes them, in its first shipped style; titles with blanks and markup characters.
    ctx->ArticleTemplate = download::PageTemplates::ReadModelTemplate("vbArticle1.htm");
    ctx->settings.bIsVolumeSet = "1";
    novel("000041", "书 名");
    const QStringList titles = {"第1章 标题1", "第2章  A&B <c>", "第3章 \"引\" 号"};
    // The second chapter names no volume and so belongs to 卷 一. After the import it carries that
    // name itself, as the expected rows below show.
    const QStringList volumes = {"卷 一", "", "卷二"};
    download::ChapterPageWriter pages(*ctx);
    for (int i = 0; i < titles.size(); ++i) {
        const qint64 id = ctx->DBConnection
                              .exec("insert into book_novelcontent(NovelID,Title,Displayorder,Volume) values(?,?,?,?)",
                                    {"000041", titles[i], i + 1, volumes[i]})
                              .insertId;
        QString novelId = "000041", charset;
        ASSERT_TRUE(pages.WriteNovelFile(id, QString("正文%1<br>第二行").arg(i), titles[i], novelId, charset));
    }
    writeList("000041");
    ASSERT_EQ(build("000041", "书 名"), ChmBuild::Outcome::Done) << qPrintable(sink.messages.join("|"));

    // The import makes a new novel with an id of its own, so the checks below go by r.NovelID and
    // not by 000041.
    const NovelImporter::Result r = NovelImporter(*ctx, {}).ImportChm(home.file("out/书 名.chm"), QString());
    ASSERT_TRUE(r.done) << qPrintable(r.error);
    EXPECT_EQ(column("select Title || '|' || ifnull(Volume,'') from book_novelcontent where NovelID=? "
                     "order by Displayorder",
                     {r.NovelID}),
              QStringList({"第1章 标题1|卷 一", "第2章  A&B <c>|卷 一", "第3章 \"引\" 号|卷二"}));
    const QStringList ids =
        column("select id from book_novelcontent where NovelID=? order by Displayorder", {r.NovelID});
    for (int i = 0; i < ids.size(); ++i) {
        const QString page = core::ReadTextFile(home.file("chm/" + r.NovelID + "/" + ids[i] + ".htm"));
        // The text between the two markers must come back exactly, with its line break tag and
        // nothing of the page around it.
        EXPECT_TRUE(page.contains(QString("<!--BookContent Start-->正文%1<br>第二行<!--BookContent End-->").arg(i)))
            << qPrintable(page);
        // The title is compared as plain text, so the double blank, the quotes and the markup
        // characters must survive being escaped in the page and read back.
        EXPECT_EQ(core::PageTitleText(page), titles[i]);
    }
}

// A novel whose id names no folder (a damaged library) is reported and left out; the others make the collection.
TEST_F(ChmBuildTest, CollectionLeavesOutANovelWhoseIdIsAPath)
{
    novel("000021", "好书");
    chapter("000021", "一", 1);
    writeList("000021");
    // Inserted by plain SQL, so that the id reaches the table just as it is written here, together
    // with a chapter that could be built.
    exec("insert into book_novel(NovelID,NovelName,Displayorder,bIsEnd) values('../../x','坏书',2,'0')");
    exec("insert into book_novelcontent(NovelID,Title,Displayorder,bIsRead) values('../../x','坏',1,'0')");
    ChmCollection collection(*ctx, {}, {});
    const QString output = home.file("out/合集.chm");
    ASSERT_EQ(ebookstest::awaitOutcome([&](auto done) {
                  collection.Build("合集", QString(), false, {"../../x", "000021"}, output, done);
              }),
              ChmBuild::Outcome::Done)
        << qPrintable(sink.messages.join("|"));
    // The build still counts as done. The id that was left out is reported in exactly one message.
    EXPECT_EQ(sink.messages, QStringList{core::MalformedNovelIdMessage("../../x")});
    const QStringList entries = ChmFile(output).entries();
    EXPECT_TRUE(entries.contains("/chm/000021/List.htm"));
    for (const QString& entry : entries)
        EXPECT_FALSE(entry.contains("..") || entry.contains("/x/")) << entry.toStdString();
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(ChmBuildTest, VolumePagesFollowRunsOfVolumes)
{
    novel("000007", "分卷");
    // The volumes give three runs: A with 一 and 二, B with 三, then A again with 四 and 五. The second
    // A starts vol3 and does not join vol1.
    const QList<std::pair<const char*, const char*>> chapters = {
        {"一", "A"}, {"二", ""}, {"三", "B"}, {"四", "A"}, {"五", ""}};
    int order = 0;
    for (const auto& [title, volume] : chapters) {
        ++order;
        // The first chapter is marked as read and is still expected in vol1, so volume pages do
        // not leave read chapters out.
        chapter("000007", QString::fromUtf8(title), order, QString::fromUtf8(volume), order == 1 ? "1" : "0");
    }
    QStringList status;
    VolumePages pages(*ctx, [&](const QString& text) { status << text; }, {});
    ASSERT_TRUE(pages.MakeVolumePages("000007"));
    const QString v1 = core::ReadTextFile(home.file("chm/000007/vol1.htm"));
    const QString v2 = core::ReadTextFile(home.file("chm/000007/vol2.htm"));
    const QString v3 = core::ReadTextFile(home.file("chm/000007/vol3.htm"));
    EXPECT_FALSE(QFile::exists(home.file("chm/000007/vol4.htm")));
    EXPECT_TRUE(v1.contains("<b>一</b>") && v1.contains("<b>二</b>") && !v1.contains("<b>三</b>"));
    EXPECT_TRUE(v3.contains("<b>四</b>") && v3.contains("<b>五</b>"));
    EXPECT_TRUE(v1.contains("分卷阅读1-A"));
    // The middle volume links both its neighbours, while the last one leads on to the contents
    // page.
    EXPECT_TRUE(v2.contains("href=\"vol1.htm\"") && v2.contains("href=\"vol3.htm\""));
    EXPECT_TRUE(v3.contains("href=\"vol2.htm\"") && v3.contains("href=\"List.htm\""));
    EXPECT_EQ(status.first(), "正在生成分卷1-A，请稍候...");

    // A novel without chapters still gets its first page; a stop writes nothing more.
    novel("000008", "空");
    ASSERT_TRUE(pages.MakeVolumePages("000008"));
    EXPECT_TRUE(core::ReadTextFile(home.file("chm/000008/vol1.htm")).contains("分卷阅读1-"));
    VolumePages stopped(*ctx, {}, [] { return true; });
    bool wasStopped = false;
    // Removed first, so that a page written in spite of the stop would show up as a new file.
    QFile::remove(home.file("chm/000007/vol1.htm"));
    EXPECT_FALSE(stopped.MakeVolumePages("000007", &wasStopped));
    // The flag tells a stop from a failure, since the method returns false here and the result
    // alone would not say why.
    EXPECT_TRUE(wasStopped);
    EXPECT_FALSE(QFile::exists(home.file("chm/000007/vol1.htm")));
}

// A cover without a picture loses the picture's tag (and a link that holds only it) as the parser reads the page: a
// quoted ">" does not end the tag, a tag in a comment is left alone.
TEST(ChmProjectCover, WithoutAPictureItsTagGoesAsTheParserReadsIt)
{
    // In the second case the link holds nothing but blanks and the picture, so it goes whole. In
    // the third the commented tag stays and just loses its placeholder, and the real tag has an
    // unquoted address. In the fourth the link has a text of its own and stays.
    const struct
    {
        const char* page;
        const char* filled;
    } cases[] = {
        {"<p>封面</p><img src=\"[[BookImg]]\" border=0><p>尾</p>", "<p>封面</p><p>尾</p>"},
        {"甲<a href=\"[[BookImg]]\"> <IMG alt='a > b' SRC=\"[[BookImg]]\"> </a>乙", "甲乙"},
        {"甲<!-- <img src=\"[[BookImg]]\"> --><img title=\"x>y\" src=[[BookImg]]>乙", "甲<!-- <img src=\"\"> -->乙"},
        {"<center><a href=x.htm>目录</a><img src=\"[[BookImg]]\"></center>", "<center><a href=x.htm>目录</a></center>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ebooks::chmproject::FillPicture(QString::fromUtf8(c.page), QString()), QString::fromUtf8(c.filled))
            << c.page;
    // With a picture the tag stays, and the name is escaped for the attribute, so & becomes &amp;.
    EXPECT_EQ(ebooks::chmproject::FillPicture("<img src=\"[[BookImg]]\">", "c&d.jpg"), "<img src=\"c&amp;d.jpg\">");
}

// The links to chapters left out of a book go from its contents page as the parser reads them: a quoted ">" ends no
// tag, a link in a comment stays, the others stay whole.
TEST(ChmProjectCover, LinksToLeftOutChaptersGoAsTheParserReadsThem)
{
    // The address appears in three forms: quoted after a title with a ">" in it, bare inside a
    // comment, and as 120.htm, which begins with the same digits as 12.
    const QString list = "<td><a title='第 > 章' href=\"12.htm\">第十二章</a></td><!-- <a href=12.htm>旧</a> -->"
                         "<td><A HREF=13.htm>第十三章</A></td><td><a href='120.htm'>第一百二十章</a></td>";
    // Chapter 12's link goes together with its text and leaves an empty cell. 120.htm must stay,
    // so the file name has to match as a whole.
    EXPECT_EQ(ebooks::NovelChm::WithoutLinks(list, {ebooks::ChmChapter{12, "第十二章", ""}}),
              "<td></td><!-- <a href=12.htm>旧</a> --><td><A HREF=13.htm>第十三章</A></td>"
              "<td><a href='120.htm'>第一百二十章</a></td>");
}
