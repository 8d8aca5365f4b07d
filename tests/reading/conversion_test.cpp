#include "libraryfixture.h"

#include "core/library/gonechapters.h"
#include "core/storage/dbaccess.h"
#include "core/storage/fileroutines.h"
#include "core/text/pagetitle.h"
#include "core/text/stringroutines.h"
#include "download/chapterpagewriter.h"
#include "download/pagetemplates.h"
#include "download/storedchaptertext.h"
#include "core/html/htmlcleanup.h"
#include "reading/chapterconverter.h"
#include "reading/fulltextpage.h"
#include "support/markupforms.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <memory>

using reading::ChapterConverter;
using reading::FullTextPage;
using testsupport::LibraryFixture;

class Conversion : public LibraryFixture
{
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        addCategory("01", "玄幻");
        addNovel("000012", "斗破苍穹", "01");
        addNovel("000013", "武动乾坤", "01", "0", 2);
        QDir().mkpath(dir.file("chm/000012"));
        for (int i = 1; i <= 4; ++i) {
            ids << addChapter("000012", QStringLiteral("第%1章").arg(i), "0");
            core::WriteTextFile(
                QStringLiteral("<html><head><meta charset=gb2312></head><body>发展 %1</body></html>").arg(i),
                path(ids.last()));
        }
        ASSERT_TRUE(window->FillNavTree());
        click("栏目000012");
        QObject::connect(window.get(), &mainwindow::BookWindow::statusTextChanged,
                         [this](int, const QString& t) { status << t; });
    }
    QString path(qint64 id) { return dir.file(QStringLiteral("chm/000012/%1.htm").arg(id)); }
    void pick(std::initializer_list<int> positions)
    {
        window->clearListSelection();
        for (int p : positions)
            window->selectRow(p, true);
    }
    QList<qint64> ids;
    QStringList status;
};

TEST_F(Conversion, ScriptModeRewritesExactlyTheSelectedChapters)
{
    pick({2, 4});
    const QByteArray untouched = dir.read(QStringLiteral("chm/000012/%1.htm").arg(ids[0]));
    EXPECT_TRUE(ChapterConverter::ConvertChapters(*window, ChapterConverter::ToTraditional));
    EXPECT_EQ(status, (QStringList{"开始转换章节内容...", "正在处理，总转换进度：0.00%", "正在处理，总转换进度：50.00%",
                                   "转换完成"}));
    EXPECT_TRUE(core::ReadPageFile(path(ids[1])).contains("發展 2"));
    EXPECT_TRUE(core::ReadPageFile(path(ids[3])).contains("發展 4"));
    EXPECT_EQ(dir.read(QStringLiteral("chm/000012/%1.htm").arg(ids[0])), untouched);
    EXPECT_FALSE(window->bIsMakeBook);
}

// A conversion writes each page under the title its row holds when the run reaches it: a chapter renamed while the
// run is on an earlier one gets its new name, not the one the list showed when the run began.
TEST_F(Conversion, APageTakesTheTitleItsRowHoldsWhenTheRunReachesIt)
{
    ctx->ArticleTemplate = QStringLiteral("<html><head><!--Pelvora样式--><title>[[title]]</title></head><body>"
                                          "<!--BookContent Start-->[[Content]]<!--BookContent End--></body></html>");
    pick({1, 2});
    int turns = 0;
    ctx->yieldHook = [&] {
        if (++turns == 2) { // the first chapter done, the second still to come
            ASSERT_TRUE(ctx->DBConnection.exec("update book_novelcontent set Title=? where id=?", {"改名之章", ids[1]}));
        }
    };
    // Restyled, each page is made anew from the template under its title.
    EXPECT_TRUE(ChapterConverter::ConvertChapters(*window, ChapterConverter::Restyle));
    ctx->yieldHook = {};
    EXPECT_EQ(core::PageTitleText(core::ReadPageFile(path(ids[0]))), "第1章");
    EXPECT_EQ(core::PageTitleText(core::ReadPageFile(path(ids[1]))), "改名之章");
}

// While the run yields before its first chapter, the second chapter goes to another novel, the third is deleted and
// the HTML editor takes the fourth: the run converts the first, leaves the others as they are and names them at its
// end, never counting them among the chapters that held nothing to convert.
TEST_F(Conversion, ChaptersTakenAwayOrHeldDuringTheRunAreLeftAndNamed)
{
    pick({1, 2, 3, 4});
    const QString moved = dir.file(QStringLiteral("chm/000013/%1.htm").arg(ids[1]));
    std::unique_ptr<core::EditedPages::Hold> held;
    int turns = 0;
    ctx->yieldHook = [&] {
        if (++turns != 1)
            return;
        ASSERT_TRUE(ctx->DBConnection.exec("update book_novelcontent set NovelID='000013' where id=?", {ids[1]}));
        ASSERT_TRUE(QDir().mkpath(dir.file("chm/000013")));
        ASSERT_TRUE(QFile::rename(path(ids[1]), moved));
        ASSERT_TRUE(ctx->DBConnection.exec("delete from book_novelcontent where id=?", {ids[2]}));
        ASSERT_TRUE(QFile::remove(path(ids[2])));
        held = std::make_unique<core::EditedPages::Hold>(ctx->editedPages, path(ids[3]));
    };
    sink.messages.clear();
    EXPECT_TRUE(ChapterConverter::ConvertChapters(*window, ChapterConverter::ToTraditional));
    ctx->yieldHook = {};
    held.reset();
    EXPECT_TRUE(core::ReadPageFile(path(ids[0])).contains("發展 1"));
    EXPECT_TRUE(core::ReadPageFile(moved).contains("发展 2"));
    EXPECT_FALSE(QFile::exists(path(ids[2])));
    EXPECT_TRUE(core::ReadPageFile(path(ids[3])).contains("发展 4"));
    EXPECT_EQ(status.last(), "转换完成");
    EXPECT_EQ(sink.messages,
              QStringList{ChapterConverter::heldText({"第4章"}) + "\n\n" +
                          core::GoneChapters::said({"第2章（已移至《武动乾坤》）", "第3章（已删除）"}, "转换")});
}

TEST_F(Conversion, Big5AndBackChangeDeclarationEncodingAndScript)
{
    core::WriteTextFile("<html><head><meta content=\"text/html; charset=gb2312\"></head><body>发展</body></html>",
                        path(ids[0]));
    pick({1});
    ChapterConverter::ConvertChapters(*window, ChapterConverter::ToBig5);
    core::PageForm form = core::PageForm::Gbk;
    QString text = core::ReadPageFile(path(ids[0]), &form);
    EXPECT_EQ(form, core::PageForm::Utf16Le);
    EXPECT_TRUE(text.contains("charset=big5"));
    EXPECT_TRUE(text.contains("發展"));
    ChapterConverter::ConvertChapters(*window, ChapterConverter::ToGb2312);
    text = core::ReadPageFile(path(ids[0]), &form);
    EXPECT_EQ(form, core::PageForm::Gbk);
    EXPECT_TRUE(text.contains("charset=gb2312"));
    EXPECT_TRUE(text.contains("发展"));
}

TEST_F(Conversion, TypesetLeavesForeignPagesAndStopAndBusyAreHonoured)
{
    pick({1});
    const QByteArray before = dir.read(QStringLiteral("chm/000012/%1.htm").arg(ids[0]));
    ChapterConverter::ConvertChapters(*window, ChapterConverter::Typeset);
    EXPECT_EQ(dir.read(QStringLiteral("chm/000012/%1.htm").arg(ids[0])), before);

    // Stop pressed while the window yields before the first chapter: nothing is written, no "转换完成".
    ctx->yieldHook = [this] { window->bIsStop = true; };
    status.clear();
    EXPECT_FALSE(ChapterConverter::ConvertChapters(*window, ChapterConverter::ToTraditional));
    EXPECT_EQ(dir.read(QStringLiteral("chm/000012/%1.htm").arg(ids[0])), before);
    EXPECT_FALSE(status.contains("转换完成"));
    ctx->yieldHook = nullptr;

    window->bIsDownloading = true;
    ChapterConverter::ConvertChapters(*window, ChapterConverter::ToTraditional);
    EXPECT_EQ(sink.messages.last(), QStringLiteral("当前正在下载中，请在停止下载后再进行该项操作"));
    EXPECT_EQ(dir.read(QStringLiteral("chm/000012/%1.htm").arg(ids[0])), before);
    window->bIsDownloading = false;
}

// The full text of a stored chapter is the text of its body as a browser reads it, whatever markup form the body
// holds and whatever form the page is stored in.
TEST(FullTextPageText, ChaptersInEveryMarkupFormAndEncodingGiveTheTextABrowserShows)
{
    for (const auto& form : testsupport::markupforms::forms()) {
        QString charset;
        const QString page = download::ChapterPageWriter::chapterPage(
            download::PageTemplates::builtInChapterTemplate(), "天地" + form.markup + "玄黄", "第1章", "gb2312", charset);
        for (const core::PageForm stored : {core::PageForm::Gbk, core::PageForm::Utf8, core::PageForm::Utf16Le}) {
            SCOPED_TRACE(form.name + QStringLiteral(" %1").arg(int(stored)).toStdString());
            QString shown = FullTextPage::pageText(core::DecodePage(core::EncodePage(page, stored)));
            shown.remove(QRegularExpression("\\s"));
            // A textarea's value is a control's, which the text of a page (a browser's innerText) leaves out.
            const bool control = form.markup.startsWith("<textarea>");
            EXPECT_EQ(shown, "天地" + (control ? QStringLiteral("第六") : form.text) + "玄黄");
        }
    }
}

TEST_F(Conversion, FullTextPageEscapesTextAndAsksBeforeRemaking)
{
    EXPECT_EQ(FullTextPage::textToHtml("a  b\r\n<x>&"), QStringLiteral("a&nbsp;&nbsp;b<br><br>&lt;x&gt;&amp;"));
    EXPECT_EQ(FullTextPage::pageText("<body><!--BookContent Start-->一<br>二&nbsp;&lt;三&gt;<!--BookContent End-->"
                                     "</body>"),
              QStringLiteral("一\r\n二 <三>"));

    sink.answer = true;
    FullTextPage::ShowFullText(*window, [](const QString&, QString& text) {
        text = "a  b\r\nc";
        return true;
    });
    const QString all = dir.file("chm/000012/all.htm");
    EXPECT_TRUE(core::ReadTextFile(all).contains("a&nbsp;&nbsp;b<br><br>c"));
    EXPECT_TRUE(core::ReadTextFile(all).contains("全文阅读"));
    QUrl expected = QUrl::fromLocalFile(all);
    expected.setQuery("op=read");
    EXPECT_EQ(navigations.last(), expected);
    EXPECT_EQ(sink.questions, QStringList{"您是否确定进行全文阅读？"});

    // Declining the remake shows the old page; the default maker takes the chapters in order.
    sink.answer = false;
    FullTextPage::ShowFullText(*window);
    EXPECT_EQ(sink.questions.size(), 2);
    sink.answer = true;
    FullTextPage::ShowFullText(*window);
    const QString made = core::ReadTextFile(all);
    EXPECT_LT(made.indexOf("第1章"), made.indexOf("第4章"));
    EXPECT_TRUE(made.contains("发展&nbsp;1"));
    EXPECT_EQ(sink.questions.last(), QStringLiteral("全文阅读文件已存在，是否按最新的重新生成？"));
}

TEST_F(Conversion, WholeNovelCommandsReportProgressAndSkipPagesOfTheOldSheet)
{
    addChapter("000013", "别章", "0");
    window->FillNavTree();
    click("栏目000012");
    // A page that names the data folder's old style sheet is left as it is by the whole-list command.
    const QString old = QStringLiteral("<html><link href=\"%1/css/style.css\"><body>旧</body></html>").arg(dir.path());
    core::WriteTextFile(old, path(ids[0]));
    ctx->ArticleTemplate =
        "<html><body><!--Pelvora样式--><!--BookContent Start-->[[Content]]<!--BookContent End-->[[title]]</body></html>";
    ChapterConverter::mnuAllSetGood_Click(*window);
    EXPECT_EQ(core::ReadTextFile(path(ids[0])), old);
    EXPECT_TRUE(core::ReadTextFile(path(ids[1])).contains("<!--BookContent Start-->"));
    EXPECT_EQ(status.last(), QStringLiteral("转换完成"));

    click("组别01");
    status.clear();
    window->clearListSelection();
    for (int p = 1; p <= window->list().count(); ++p)
        window->selectRow(p, true);
    ChapterConverter::extContentSetGood_Click(*window);
    EXPECT_EQ(status.mid(0, 2),
              (QStringList{"开始转换小说斗破苍穹中，总转换进度:0.00%", "开始转换小说武动乾坤中，总转换进度:50.00%"}));
    // The other novel's chapter has no page, and the pages already in the style come back as they are: nothing to
    // convert there, and the end says so.
    EXPECT_EQ(sink.messages.last(), QStringLiteral("转换完成，其中4章没有可转换的内容，未作改动"));
}

TEST_F(Conversion, UnreadOnlyTextWithNothingUnread)
{
    ctx->settings.bIsNotReadChm = "1";
    core::ExecuteSQL(ctx->DBConnection, "UPDATE book_novelcontent SET bisread = '1'");
    QString text = "x";
    EXPECT_TRUE(FullTextPage::novelText(*ctx, "000012", text));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(sink.messages.last(), QStringLiteral("您在设置中选择了只处理未读章节，此小说没有未读章节"));
}

// A user's chapter template without the body markers (saved by an earlier version, or edited outside the program) is
// not used: 按当前设置样式转换 writes the page from the program's own template instead, and says nothing against it.
// A page that template wrote comes back as its chapter's text alone, by every reader of stored pages: never the
// template's separators, heading and footer, and a bookmark's anchor stays before its passage.
TEST_F(Conversion, APageOfATemplateWithoutBodyMarkersComesBackAsItsTextAlone)
{
    const QString markerless =
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\"><!--Pelvora样式-->"
        "<title>[[title]]</title></head><body><div>| | [[title]] | |</div>\r\n<div>[[Content]]</div>\r\n"
        "<p>（本章完）</p><div>| | [[title]]</div></body></html>";
    QDir().mkpath(dir.file("usermodel/旧样式"));
    ASSERT_TRUE(core::WriteTextFile(markerless, dir.file("usermodel/旧样式/chaptermodel.htm")));
    const QString anchored = "　　山中<br><a name=7></a><img src=\"../bookmark.gif\"></img>天下大事";
    QString charset;
    dir.write(QStringLiteral("chm/000012/%1.htm").arg(ids[0]),
              download::ChapterPageWriter::chapterFileBytes(markerless, anchored, "第1章 标题1", "gb2312", charset));

    // Every reader gives the text alone, while the template is still the active style's and after it is not.
    for (const char* style : {"旧样式", "普通样式"}) {
        SCOPED_TRACE(style);
        ctx->settings.ArticleStyle = QString::fromUtf8(style);
        download::PageTemplates::ReloadArticleTemplate(*ctx);
        const QString page = core::ReadPageFile(path(ids[0]));
        EXPECT_EQ(ChapterConverter::transform(*ctx, page, ChapterConverter::Restyle), anchored);
        EXPECT_EQ(ChapterConverter::typesetText(*ctx, page), core::ReformatChapterText(anchored));
        EXPECT_EQ(FullTextPage::pageText(page, download::StoredChapterText(*ctx)), "　　山中\r\n天下大事");
    }
    EXPECT_EQ(sink.messages.size(), 1) << qPrintable(sink.messages.join('|'));

    // 按当前设置样式转换 under 普通样式: the page in the program's own style with the text between its markers.
    pick({1});
    EXPECT_TRUE(ChapterConverter::ConvertChapters(*window, ChapterConverter::Restyle));
    const QString restyled = core::ReadPageFile(path(ids[0]));
    EXPECT_EQ(core::GetBetween(restyled, "<!--BookContent Start-->", "<!--BookContent End-->"), anchored);
    for (const char* words : {"| |", "（本章完）"})
        EXPECT_FALSE(restyled.contains(QString::fromUtf8(words))) << words;
    EXPECT_EQ(core::PageTitleText(restyled), "第1章");
}
