#include "core/storage/fileroutines.h"
#include "core/programcontext.h"
#include "core/library/settingsstore.h"
#include "download/pagetemplates.h"
#include "reading/templatestore.h"
#include "support/tempdatadir.h"

#include <QDir>
#include <gtest/gtest.h>

using reading::TemplateStore;

namespace {
// A chapter template the writers can read their pages back from.
const QString kUsable = QStringLiteral("<html><!--Pelvora样式--><!--BookContent Start-->[[Content]]<!--BookContent End-->"
                                       "</html>");
// The shipped 简洁样式 of this test's own installation.
const QString kShipped = QStringLiteral("<html><title>[[title]]</title><!--Pelvora样式--><!--BookContent Start-->"
                                        "[[Content]]<!--BookContent End--></html>");
} // namespace

class Templates : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ctx = std::make_unique<core::ProgramContext>(dir.path());
        ctx->setMessageSink(&sink);
        // The shipped templates in a folder of this test's own.
        QDir().mkpath(dir.file("share/model"));
        core::WriteTextFile(kShipped, dir.file("share/model/vbArticle2.htm"));
        qputenv("PELVORA_SHARE", dir.file("share").toUtf8());
    }
    void TearDown() override { qunsetenv("PELVORA_SHARE"); }
    QStringList keys(TemplateStore& s)
    {
        QStringList k;
        for (const auto& n : s.nodes())
            k << n.key;
        return k;
    }
    testsupport::TempDataDir dir;
    std::unique_ptr<core::ProgramContext> ctx;
    core::RecordingMessageSink sink;
};

TEST_F(Templates, TreeAddAndNames)
{
    TemplateStore store(*ctx);
    EXPECT_EQ(keys(store), (QStringList{"系统", "子项1", "子项2", "子项3", "自增"}));
    ASSERT_TRUE(store.add(" 我的样式 ")) << sink.messages.join("|").toStdString();
    EXPECT_TRUE(core::FileExists(dir.file("usermodel/我的样式/chaptermodel.htm")));
    EXPECT_EQ(core::FileLength(dir.file("usermodel/我的样式/chaptermodel.htm")), 0);
    core::WriteTextFile("x", dir.file("usermodel/我的样式/listmodel.htm"));
    EXPECT_EQ(keys(store).mid(5), (QStringList{"栏目我的样式", "目录我的样式"}));

    ASSERT_TRUE(store.add("Night"));
    EXPECT_FALSE(store.add("night"));
    EXPECT_EQ(sink.messages.last(), QStringLiteral("已有此名，请重新新增"));
    EXPECT_FALSE(store.add("简洁样式"));
    EXPECT_FALSE(store.add("a/b"));
    EXPECT_TRUE(sink.messages.last().contains("不能包括以下字符"));
    for (const char* bad : {"..", ".", "x.", "a\tb"}) {
        EXPECT_FALSE(store.add(QString::fromUtf8(bad))) << bad;
    }
    EXPECT_FALSE(core::FileExists(dir.file("chaptermodel.htm")));
    EXPECT_FALSE(store.add("   "));
}

TEST_F(Templates, SaveRenameAndDelete)
{
    TemplateStore store(*ctx);
    ASSERT_TRUE(store.add("A"));
    ASSERT_TRUE(store.add("C"));
    ctx->settings.ArticleStyle = "A";
    // Rename the active style: folder, records and the setting follow.
    EXPECT_EQ(store.save("栏目A", "A", "", "B", kUsable, {"系统", "普通样式", "C"}), QStringLiteral("B"));
    EXPECT_EQ(sink.messages.last(), QStringLiteral("已保存"));
    EXPECT_TRUE(core::FileExists(dir.file("usermodel/B/chaptermodel.htm")));
    EXPECT_FALSE(QDir(dir.file("usermodel/A")).exists());
    EXPECT_EQ(ctx->settings.ArticleStyle, QStringLiteral("B"));
    EXPECT_TRUE(core::ReadTextFile(dir.file("book.ini")).contains("ArticleStyle=B"));
    // A name another node has, and a folder already on disk, are refused with nothing changed.
    EXPECT_TRUE(store.save("栏目B", "B", "", "目录页", "x", {"目录页"}).isEmpty());
    EXPECT_EQ(sink.messages.last(), QStringLiteral("已有此样式名称，请重新输入"));
    QDir().mkpath(dir.file("usermodel/D"));
    EXPECT_TRUE(store.save("栏目B", "B", "", "D", "x", {}).isEmpty());
    EXPECT_TRUE(core::FileExists(dir.file("usermodel/B/chaptermodel.htm")));
    EXPECT_TRUE(store.save("栏目B", "B", "", " ", "x", {}).isEmpty());
    EXPECT_EQ(sink.messages.last(), QStringLiteral("样式名称不能为空"));

    // A system style is saved as the user's own copy in the data folder, which is then the one shown and used; the
    // installation's template stays as shipped.
    EXPECT_EQ(store.save("子项2", "简洁样式", "", "简洁样式", "new" + kUsable, {}), QStringLiteral("简洁样式"));
    EXPECT_EQ(core::ReadTextFile(dir.file("model/vbArticle2.htm")), "new" + kUsable);
    EXPECT_EQ(core::ReadTextFile(dir.file("share/model/vbArticle2.htm")), kShipped);
    EXPECT_EQ(store.templatePath("子项2", "简洁样式", ""), dir.file("model/vbArticle2.htm"));
    EXPECT_EQ(store.previewPath("子项2", "简洁样式", ""), dir.file("model/temp.htm"));
    ctx->settings.ArticleStyle = "简洁样式";
    TemplateStore::ReloadArticleTemplate(*ctx);
    EXPECT_EQ(ctx->ArticleTemplate, "new" + kUsable);
    ctx->settings.ArticleStyle = "B";

    EXPECT_FALSE(store.remove("子项1", "普通样式", ""));
    EXPECT_EQ(sink.messages.last(), QStringLiteral("只能删除自增项，其他不能删除"));
    EXPECT_FALSE(store.remove("栏目B", "B", ""));
    EXPECT_TRUE(sink.messages.last().startsWith("当前样式正在应用中"));
    // A contents page removes only its own file.
    core::WriteTextFile("x", dir.file("usermodel/C/listmodel.htm"));
    ASSERT_TRUE(store.remove("目录C", "目录页", "C"));
    EXPECT_FALSE(core::FileExists(dir.file("usermodel/C/listmodel.htm")));
    EXPECT_TRUE(core::FileExists(dir.file("usermodel/C/chaptermodel.htm")));
    sink.answer = false;
    EXPECT_FALSE(store.remove("栏目C", "C", ""));
    sink.answer = true;
    ASSERT_TRUE(store.remove("栏目C", "C", ""));
    EXPECT_FALSE(QDir(dir.file("usermodel/C")).exists());
    EXPECT_TRUE(QDir(dir.path()).exists());
}

TEST_F(Templates, FindReplaceAndTheActiveTemplate)
{
    TemplateStore store(*ctx);
    const QString source = "xABCyabc";
    EXPECT_EQ(store.find(source, "abc", 0), 2);
    EXPECT_EQ(store.find(source, "abc", 2), 6);
    EXPECT_EQ(store.find(source, "abc", 6), 0);
    EXPECT_EQ(sink.messages.last(), QStringLiteral("没有找到匹配字符"));
    EXPECT_EQ(store.replace(source, "abc", "Z"), QStringLiteral("xABCyZ"));
    EXPECT_EQ(sink.questions.last(), QStringLiteral("是否将内容里的\"abc\"替换为\"Z\""));
    EXPECT_EQ(store.replace(source, "", "Z"), source);

    ctx->settings.ArticleStyle = "简洁样式";
    TemplateStore::ReloadArticleTemplate(*ctx);
    EXPECT_EQ(ctx->ArticleTemplate, kShipped);
    ctx->settings.ArticleStyle = "gone";
    TemplateStore::ReloadArticleTemplate(*ctx);
    EXPECT_EQ(ctx->ArticleTemplate, kShipped);
    ASSERT_TRUE(store.add("mine"));
    core::WriteTextFile("m" + kUsable, dir.file("usermodel/mine/chaptermodel.htm"));
    ctx->settings.ArticleStyle = "mine";
    TemplateStore::ReloadArticleTemplate(*ctx);
    EXPECT_EQ(ctx->ArticleTemplate, "m" + kUsable);
}

// A chapter template without the style marker or the body markers, with them doubled or with more than the chapter's
// text between them is refused with the reason, and nothing is written or renamed; a contents page needs none.
TEST_F(Templates, AChapterTemplateTheWritersCannotReadBackIsRefused)
{
    TemplateStore store(*ctx);
    ASSERT_TRUE(store.add("A"));
    const QString saved = dir.file("usermodel/A/chaptermodel.htm");
    const QString before = core::ReadTextFile(saved);
    const struct
    {
        QString source;
        const char* reason;
    } rows[] = {
        {QStringLiteral("<html><!--Pelvora样式-->[[Content]]</html>"), "缺少标记“<!--BookContent Start-->”"},
        {QStringLiteral("<!--Pelvora样式--><!--BookContent Start-->[[Content]]"), "缺少标记“<!--BookContent End-->”"},
        {QStringLiteral("<!--BookContent Start-->[[Content]]<!--BookContent End-->"), "缺少标记“<!--Pelvora样式-->”"},
        {kUsable + QStringLiteral("<!--BookContent End-->"), "章节开始标记和结束标记只能各有一个"},
        {QStringLiteral("<!--Pelvora样式--><!--BookContent Start--><hr>[[Content]]<!--BookContent End-->"),
         "“<!--BookContent Start-->”和“<!--BookContent End-->”之间只能是“[[Content]]”"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.source.toStdString());
        EXPECT_TRUE(store.save("栏目A", "A", "", "B", row.source, {}).isEmpty());
        EXPECT_EQ(sink.messages.last(), QStringLiteral("此模板无法用于章节页面，未保存：") + QString::fromUtf8(row.reason));
        EXPECT_TRUE(store.save("子项2", "简洁样式", "", "简洁样式", row.source, {}).isEmpty());
        EXPECT_EQ(sink.messages.last(), QStringLiteral("此模板无法用于章节页面，未保存：") + QString::fromUtf8(row.reason));
    }
    EXPECT_EQ(core::ReadTextFile(saved), before);
    EXPECT_TRUE(QDir(dir.file("usermodel/A")).exists());
    EXPECT_FALSE(core::FileExists(dir.file("model/vbArticle2.htm")));
    EXPECT_EQ(store.save("栏目A", "A", "", "A", kUsable, {}), QStringLiteral("A"));
    EXPECT_EQ(sink.messages.last(), QStringLiteral("已保存"));
}

// The markers count as a browser reads the template: comments written as the writers write them, not text of a
// title, a textarea or a script, not part of an attribute or of a comment a browser ends elsewhere. The refusal names
// the marker a browser does not find; every other form of markup around the markers leaves the template usable.
TEST_F(Templates, TheMarkersCountAsABrowserReadsTheTemplate)
{
    const QString style = QStringLiteral("<!--Pelvora样式-->");
    const QString body = QStringLiteral("<!--BookContent Start-->[[Content]]<!--BookContent End-->");
    const struct
    {
        const char* what;
        QString text;
        const char* fault; // empty: usable
    } rows[] = {
        {"markers as comments in unquoted, single-quoted and valueless attributes and upper-case tags",
         "<HTML><BODY CLASS=pv-page>" + style + "<DIV CLASS=pv-text id='c' hidden>" + body + "</DIV></BODY></HTML>", ""},
        {"after a comment a browser ends at once", "<!-->" + style + "<!---->" + body, ""},
        {"after a comment ended by --!>", "<!-- x --!>" + style + body, ""},
        {"inside a title", style + "<title>" + body + "</title>", "缺少标记“<!--BookContent Start-->”"},
        {"inside a textarea", style + "<textarea>" + body + "</textarea>", "缺少标记“<!--BookContent Start-->”"},
        {"inside an attribute", style + "<div title=\"" + body + "\">x</div>", "缺少标记“<!--BookContent Start-->”"},
        {"inside a comment begun before", style + "<!-- 旧 " + body, "缺少标记“<!--BookContent Start-->”"},
        {"the end marker cut by --!>", style + "<!--BookContent Start-->[[Content]]<!--BookContent End--!>",
         "缺少标记“<!--BookContent End-->”"},
        {"the style marker as text of a textarea", "<textarea>" + style + "</textarea>" + body,
         "缺少标记“<!--Pelvora样式-->”"},
        {"a second start marker as text of a script", style + "<script>var s='<!--BookContent Start-->';</script>" + body,
         "章节开始标记和结束标记只能各有一个"},
        {"the markers in different elements", style + "<div><!--BookContent Start-->[[Content]]</div><!--BookContent End-->",
         "“<!--BookContent Start-->”和“<!--BookContent End-->”之间只能是“[[Content]]”"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(download::PageTemplates::chapterTemplateFault(row.text), QString::fromUtf8(row.fault));
    }
}

// The active style's template on disk that the writers cannot read back (an earlier version saved it, or it was edited
// outside the program) is not used wherever it is loaded: the program's own template writes the pages, and the user
// is told once, in words naming the style, the file and the missing marker. Mended, it is used again.
TEST_F(Templates, AnActiveTemplateTheWritersCannotReadBackGivesWayToTheProgramsOwn)
{
    const QString file = dir.file("usermodel/旧样式/chaptermodel.htm");
    const QString markerless = "<html><!--Pelvora样式--><h2>[[title]]</h2>[[Content]]<p>（本章完）</p></html>";
    QDir().mkpath(dir.file("usermodel/旧样式"));
    ASSERT_TRUE(core::WriteTextFile(markerless, file));
    ctx->settings.ArticleStyle = "旧样式";
    TemplateStore::ReloadArticleTemplate(*ctx);
    const QString told = download::PageTemplates::refusalText("旧样式", file, "缺少标记“<!--BookContent Start-->”");
    EXPECT_EQ(sink.messages, QStringList{told});
    for (const char* words : {"旧样式", "chaptermodel.htm", "<!--BookContent Start-->", "程序自带的章节模板"})
        EXPECT_TRUE(told.contains(QString::fromUtf8(words))) << words;
    EXPECT_EQ(ctx->ArticleTemplate, download::PageTemplates::builtInChapterTemplate());
    EXPECT_EQ(download::PageTemplates::chapterTemplate(*ctx), download::PageTemplates::builtInChapterTemplate());

    // Loaded again (the template editor closed, the options saved): nothing new is said.
    TemplateStore::ReloadArticleTemplate(*ctx);
    EXPECT_EQ(sink.messages.size(), 1);
    // A template set around the loader is still never written from.
    ctx->ArticleTemplate = markerless;
    EXPECT_EQ(download::PageTemplates::chapterTemplate(*ctx), download::PageTemplates::builtInChapterTemplate());

    // Mended, it is used, without a word; broken in another way, that is said.
    const QString mended = QString(markerless).replace("[[Content]]", "<div><!--BookContent Start-->[[Content]]"
                                                                      "<!--BookContent End--></div>");
    ASSERT_TRUE(core::WriteTextFile(mended, file));
    TemplateStore::ReloadArticleTemplate(*ctx);
    EXPECT_EQ(ctx->ArticleTemplate, mended);
    EXPECT_EQ(sink.messages.size(), 1);
    ASSERT_TRUE(core::WriteTextFile(QString(mended).remove("<!--Pelvora样式-->"), file));
    TemplateStore::ReloadArticleTemplate(*ctx);
    ASSERT_EQ(sink.messages.size(), 2);
    EXPECT_TRUE(sink.messages.last().contains("缺少标记“<!--Pelvora样式-->”"));
    EXPECT_EQ(ctx->ArticleTemplate, download::PageTemplates::builtInChapterTemplate());
}

// A template is read by what it declares (a byte-order mark, its meta charset), else as UTF-8 where its bytes are
// UTF-8 throughout, else as GBK: one saved as UTF-8 by another editor, still declaring gb2312, reads as written, and
// a refusal names the marker it really lacks. The template editor writes it back so it reads the same.
TEST_F(Templates, ATemplateIsReadByWhatItDeclares)
{
    const QString usable = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">"
                           "<!--Pelvora样式--><title>[[title]] 镕</title></head><body><div>天下</div>"
                           "<!--BookContent Start-->[[Content]]<!--BookContent End--></body></html>";
    const QString declaredUtf8 = QString(usable).replace("charset=gb2312", "charset=utf-8");
    const QString undeclared = QString(usable).remove("<meta http-equiv=\"Content-Type\" "
                                                      "content=\"text/html; charset=gb2312\">");
    const struct
    {
        const char* what;
        QString text;
        QByteArray bytes;
    } files[] = {
        {"UTF-8 still declaring gb2312", usable, usable.toUtf8()},
        {"UTF-8 declaring utf-8", declaredUtf8, declaredUtf8.toUtf8()},
        {"UTF-8 undeclared", undeclared, undeclared.toUtf8()},
        {"UTF-8 with its mark", usable, "\xEF\xBB\xBF" + usable.toUtf8()},
        {"UTF-16 with its mark", usable, core::charset::toUtf16LeWithBom(usable)},
        {"GBK", usable, core::charset::toGbk(usable)},
        {"GBK undeclared", undeclared, core::charset::toGbk(undeclared)},
    };
    ctx->settings.ArticleStyle = "我的";
    const QString file = dir.file("usermodel/我的/chaptermodel.htm");
    for (const auto& f : files) {
        SCOPED_TRACE(f.what);
        dir.write("usermodel/我的/chaptermodel.htm", f.bytes);
        EXPECT_EQ(download::PageTemplates::readTemplateFile(file), f.text);
        TemplateStore::ReloadArticleTemplate(*ctx);
        EXPECT_EQ(ctx->ArticleTemplate, f.text);
        // Without its end marker it is refused for that, not for the style marker it holds.
        sink.messages.clear();
        const QString broken = QString(f.text).remove("<!--BookContent End-->");
        QByteArray brokenBytes = f.bytes;
        brokenBytes.replace("<!--BookContent End-->", "");
        dir.write("usermodel/我的/chaptermodel.htm",
                  f.bytes.startsWith("\xFF\xFE") ? core::charset::toUtf16LeWithBom(broken) : brokenBytes);
        TemplateStore::ReloadArticleTemplate(*ctx);
        ASSERT_EQ(sink.messages.size(), 1);
        EXPECT_TRUE(sink.messages[0].contains("缺少标记“<!--BookContent End-->”")) << qPrintable(sink.messages[0]);
        ctx->ArticleTemplateRefusal.clear();
        // Written back by the template editor, it reads as it was.
        ASSERT_TRUE(download::PageTemplates::writeTemplateFile(f.text, file));
        EXPECT_EQ(download::PageTemplates::readTemplateFile(file), f.text);
    }
}
