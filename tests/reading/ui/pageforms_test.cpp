// The conversion commands of the chapter menu and 全文阅读, run through the main window over a novel whose chapters
// are stored in every form the program stores a page in: each page comes back in its form (or the one its command
// names), with exactly the text the command gives it and the program's own markup as it was.
#include "libraryfixture.h"

#include "app/assembly.h"
#include "core/text/chinesescript.h"
#include "core/commands/chapternames.h"
#include "core/commands/readingnames.h"
#include "core/commands/toolbarnames.h"
#include "core/html/htmlcleanup.h"
#include "core/text/pagescript.h"
#include "mainwindow/ui/frmbook.h"
#include "reading/readercontroller.h"
#include "reading/ui/frmview.h"
#include "support/pageforms.h"

#include <QAction>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <QWebEngineView>

#include <functional>

namespace cmd = core::cmd;

using mainwindow::frmBook;
using testsupport::LibraryFixture;
using namespace testsupport::pageforms;

namespace {

struct Expected
{
    QString text;
    core::PageForm form;
};

} // namespace

class PageFormsReading : public LibraryFixture
{
protected:
    void open()
    {
        form = std::make_unique<frmBook>(*ctx, *registry, app::Assembly::assemble);
        form->Form_Load();
        form->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->book().bIsLoading; }, 30000));
    }
    // Shows the novel's chapters and selects them all, as the user does before a command of the chapter menu.
    void selectAll(const QString& novelId, int chapters)
    {
        mainwindow::BookWindow& book = form->book();
        book.selectAndShowNode(book.tree().indexOfKey(QStringLiteral("栏目") + novelId));
        ASSERT_TRUE(QTest::qWaitFor([&] { return book.list().count() == chapters; }, 30000)) << book.list().count();
        form->command(cmd::mnuSelectAll)->trigger();
    }
    QString chapterTemplate() const { return download::PageTemplates::chapterTemplate(*ctx); }
    std::unique_ptr<frmBook> form;
};

TEST_F(PageFormsReading, ConversionsChangeOnlyTheTextAndKeepEachPageInItsForm)
{
    // The page remade from the template over the body: the marked forms stay, the others follow the template's
    // declaration.
    const auto remade = [this](const Chapter& c, const QString& body) {
        const QString page = download::ChapterPageWriter::wrapChapter(chapterTemplate(), body, c.title);
        return Expected{page, core::PageFormFor(page, c.form)};
    };
    const auto converted = [](const Chapter& c, bool toTraditional) {
        return c.pageWith(core::ConvertHtmlTextScript(c.body, toTraditional),
                          core::ConvertChineseScript(c.shownTitle, toTraditional));
    };
    const struct
    {
        const char* caption;
        core::CommandName command;
        std::function<Expected(const Chapter&)> expected;
    } rows[] = {
        {"转换为繁体", cmd::mnubig5,
         [&](const Chapter& c) {
             return Expected{converted(c, true), c.form};
         }},
        {"转换为简体", cmd::mnuGB2312,
         [&](const Chapter& c) {
             return Expected{converted(c, false), c.form};
         }},
        {"转换为繁体中文(Big5)码", cmd::mnubig5charset,
         [&](const Chapter& c) {
             return Expected{converted(c, true).replace("charset=gb2312", "charset=big5"), core::PageForm::Utf16Le};
         }},
        {"转换为简体中文(GB2312)码", cmd::mnugb2312charset,
         [&](const Chapter& c) {
             const QString page = converted(c, false).replace("charset=big5", "charset=gb2312");
             // GBK, unless the page says it is UTF-8: then it stays what it says.
             return Expected{page, c.kind == Kind::Utf8Declared ? core::PageForm::Utf8 : core::PageForm::Gbk};
         }},
        {"按当前设置样式转换", cmd::mnuSetGood, [&](const Chapter& c) { return remade(c, c.body); }},
        {"自动排版", cmd::mnuAutoTypeset,
         [&](const Chapter& c) { return remade(c, core::ReformatChapterText(c.body)); }},
    };
    QList<Novel> novels;
    int n = 0;
    for (const auto& row : rows) {
        novels.append(Novel(*ctx, QStringLiteral("%1").arg(161 + n++, 6, 10, QLatin1Char('0')), row.caption));
        ASSERT_TRUE(novels.last().ok) << row.caption;
    }
    open();
    for (qsizetype r = 0; r < novels.size(); ++r) {
        const Novel& novel = novels[r];
        selectAll(novel.id, int(novel.chapters.size()));
        QAction* action = form->command(rows[r].command);
        ASSERT_TRUE(action && action->isEnabled()) << rows[r].caption;
        EXPECT_TRUE(action->text().startsWith(QString::fromUtf8(rows[r].caption))) << action->text().toStdString();
        action->trigger();
        for (const Chapter& c : novel.chapters) {
            const Expected e = rows[r].expected(c);
            EXPECT_TRUE(StoredAs(c.path, e.form, e.text)) << rows[r].caption << " / " << c.what;
            // The program's markup is the template's own: its marker and navigation are never converted.
            const QString page = core::ReadPageFile(c.path);
            EXPECT_TRUE(page.contains(core::OwnStyleMarker())) << rows[r].caption << " / " << c.what;
            EXPECT_TRUE(page.contains(QStringLiteral(">返回目录</a>"))) << rows[r].caption << " / " << c.what;
        }
    }
}

TEST_F(PageFormsReading, PagesAnEarlierVersionConvertedWholeStillHaveTheirBodyFound)
{
    const Novel novel(*ctx);
    ASSERT_TRUE(novel.ok);
    // As 转换为繁体中文(Big5)码 left a page before: marker and navigation converted too (樣式, and 返迴目錄 as the
    // table of then had it).
    const Chapter& c = novel[Kind::GbkDeclared];
    const QString old = core::ConvertChineseScript(c.page(), true)
                            .replace("charset=gb2312", "charset=big5")
                            .replace("返回目錄", "返迴目錄");
    ASSERT_TRUE(old.contains("<!--Pelvora樣式-->") && old.contains("返迴目錄"));
    ASSERT_TRUE(core::WritePageFile(old, c.path, core::PageForm::Utf16Le));
    const QString body = core::ConvertChineseScript(c.body, true);
    open();
    selectAll(novel.id, int(novel.chapters.size()));
    const auto run = [&](core::CommandName command) {
        form->book().clearListSelection();
        form->book().selectRow(1, true);
        form->book().setCurrentRow(1);
        sink.messages.clear();
        form->command(command)->trigger();
    };

    // The style finds the body: neither the navigation nor the title joins the chapter's text.
    run(cmd::mnuSetGood);
    EXPECT_TRUE(StoredAs(c.path, core::PageForm::Utf16Le,
                         download::ChapterPageWriter::wrapChapter(chapterTemplate(), body, c.title)));
    // And so the full text holds each chapter's text once, and no navigation.
    sink.answer = true;
    form->command(cmd::mnuAllText)->trigger();
    const QString all = bodyOf(core::ReadPageFile(dir.file("chm/" + novel.id + "/all.htm")));
    ASSERT_FALSE(all.isEmpty());
    for (const char* nav : {"返迴目錄", "返回目录", "上一章", "下一章"})
        EXPECT_FALSE(all.contains(QString::fromUtf8(nav))) << nav << "\n" << qPrintable(all);
    for (int i = 0; i < novel.chapters.size(); ++i) {
        const bool traditional = novel.chapters[i].kind == Kind::Traditional || i == 0;
        const QString text = QStringLiteral("%1，%2至今已有%3年")
                                 .arg(traditional ? "說來話長" : "说来话长", traditional ? "發展" : "发展")
                                 .arg(i + 1);
        EXPECT_EQ(all.count(text), 1) << novel.chapters[i].what << "\n" << qPrintable(all);
    }

    // Typesetting such a page changes it.
    ASSERT_TRUE(core::WritePageFile(old, c.path, core::PageForm::Utf16Le));
    run(cmd::mnuAutoTypeset);
    EXPECT_TRUE(StoredAs(
        c.path, core::PageForm::Utf16Le,
        download::ChapterPageWriter::wrapChapter(chapterTemplate(), core::ReformatChapterText(body), c.title)));
    EXPECT_EQ(form->book().statusText(1), QStringLiteral("转换完成"));
    EXPECT_TRUE(sink.messages.isEmpty()) << qPrintable(sink.messages.join("|"));
    // On a page not written from the program's templates it changes nothing, and says so.
    const QString foreign = QStringLiteral("<html><body>他说<br>今天下雨。</body></html>");
    ASSERT_TRUE(core::WritePageFile(foreign, c.path, core::PageForm::Utf8));
    run(cmd::mnuAutoTypeset);
    EXPECT_TRUE(StoredAs(c.path, core::PageForm::Utf8, foreign));
    EXPECT_EQ(sink.messages, QStringList({"所选章节没有可转换的内容，未作改动"}));
    EXPECT_EQ(form->book().statusText(1), QStringLiteral("所选章节没有可转换的内容，未作改动"));
}

// A user's style shows the title, and words of its own, in a heading of its own: after 按当前设置样式转换 and
// 转换为繁体中文(Big5)码 the heading is converted as the title element is, on pages that were GBK, UTF-8 and UTF-16;
// the marker and the navigation stay as the template has them.
TEST_F(PageFormsReading, TheBig5ConversionConvertsTheUsersHeadingsWithTheTitle)
{
    const Novel novel(*ctx);
    ASSERT_TRUE(novel.ok);
    open();
    // The style the user chose: its template, as the window has read it.
    ctx->ArticleTemplate = chapterTemplate().replace(QStringLiteral("<h1 class=\"pv-title\">[[title]]</h1>"),
                                                     QStringLiteral("<h2>红样式标记 [[title]]</h2>"));
    ASSERT_TRUE(ctx->ArticleTemplate.contains(QStringLiteral("<h2>红样式标记 [[title]]</h2>")));
    selectAll(novel.id, int(novel.chapters.size()));
    form->command(cmd::mnuSetGood)->trigger();
    form->command(cmd::mnubig5charset)->trigger();
    static const QRegularExpression title(QStringLiteral("<title>([^<]*)</title>"));
    static const QRegularExpression heading(QStringLiteral("<h2>([^<]*)</h2>"));
    for (const Chapter& c : novel.chapters) {
        SCOPED_TRACE(c.what);
        core::PageForm stored = core::PageForm::Gbk;
        const QString page = core::ReadPageFile(c.path, &stored);
        EXPECT_EQ(stored, core::PageForm::Utf16Le);
        const QString shown = title.match(page).captured(1);
        ASSERT_FALSE(shown.isEmpty()) << qPrintable(page);
        EXPECT_EQ(shown, core::ConvertChineseScript(shown, true));
        EXPECT_EQ(heading.match(page).captured(1), QStringLiteral("紅樣式標記 ") + shown) << qPrintable(page);
        EXPECT_TRUE(page.contains(core::OwnStyleMarker()));
        EXPECT_TRUE(page.contains(QStringLiteral(">返回目录</a>")));
        EXPECT_TRUE(page.contains(core::ConvertHtmlTextScript(c.body, true)));
    }
    EXPECT_TRUE(sink.messages.isEmpty()) << qPrintable(sink.messages.join('|'));
}

// The reader's own 自动排版 (its popup menu, over the page it shows): each page is typeset in its form, under the
// title the reader shows, and typeset once more it stays as it is and the reader says so.
TEST_F(PageFormsReading, TheReadersTypesettingKeepsEachPageInItsForm)
{
    const Novel novel(*ctx);
    ASSERT_TRUE(novel.ok);
    ctx->settings.bIsEntireScreen = "1";
    open();
    mainwindow::BookWindow& book = form->book();
    book.selectAndShowNode(book.tree().indexOfKey(QStringLiteral("栏目") + novel.id));
    ASSERT_TRUE(QTest::qWaitFor([&] { return book.list().count() == novel.chapters.size(); }, 30000));
    book.selectRow(1, true);
    book.setCurrentRow(1);
    book.ListView1_ItemClick();
    form->command(cmd::tbrWeb::AllScreen)->trigger();
    auto* view = form->findChild<reading::frmView*>();
    ASSERT_TRUE(view);
    const auto choose = [view](int id) {
        view->execMenu = [id](QMenu*, const QPoint&) { return id; };
        view->ShowContextMenuPaused({});
    };
    for (int i = 0; i < novel.chapters.size(); ++i) {
        const Chapter& c = novel.chapters[i];
        if (i > 0)
            choose(reading::ReaderController::Next);
        // The title as the reader shows it (a browser's title keeps &nbsp; as U+00A0).
        const auto plain = [](QString t) { return t.replace(QChar(0xA0), QLatin1Char(' ')); };
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return plain(view->Web1->title()) == plain(core::HtmlDecode(c.shownTitle)); }, 30000))
            << c.what << ": " << qPrintable(view->Web1->title());
        const QString shown = view->Web1->title();
        sink.messages.clear();
        choose(reading::ReaderController::Typeset);
        const QString page =
            download::ChapterPageWriter::wrapChapter(chapterTemplate(), core::ReformatChapterText(c.body), shown);
        EXPECT_TRUE(StoredAs(c.path, core::PageFormFor(page, c.form), page)) << c.what;
        EXPECT_TRUE(sink.messages.isEmpty()) << c.what << ": " << qPrintable(sink.messages.join('|'));
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->Web1->title() == shown; }, 30000)) << c.what;
        choose(reading::ReaderController::Typeset);
        EXPECT_TRUE(StoredAs(c.path, core::PageFormFor(page, c.form), page)) << c.what;
        EXPECT_EQ(sink.messages, QStringList({"本章已经排好版，未作改动"})) << c.what;
    }
    view->close();
}

// 各章节按当前设置样式转换 of the batch menu, over the novel selected in its category's novel list: every chapter is
// put in the template again, in its form.
TEST_F(PageFormsReading, TheBatchStyleConversionKeepsEachPageInItsForm)
{
    addCategory("01", "玄幻");
    const Novel novel(*ctx, QStringLiteral("000151"), QStringLiteral("天下"), QStringLiteral("01"));
    ASSERT_TRUE(novel.ok);
    open();
    mainwindow::BookWindow& book = form->book();
    book.selectAndShowNode(book.tree().indexOfKey(QStringLiteral("组别01")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return book.list().count() == 1; }, 30000));
    form->command(cmd::mnuSelectAll)->trigger();
    QAction* action = form->command(cmd::extContentSetGood);
    ASSERT_TRUE(action && action->isEnabled());
    action->trigger();
    for (const Chapter& c : novel.chapters) {
        const QString page = download::ChapterPageWriter::wrapChapter(chapterTemplate(), c.body, c.title);
        EXPECT_TRUE(StoredAs(c.path, core::PageFormFor(page, c.form), page)) << c.what;
    }
    // The page the download wrote already is the template over its body: it stays, and the end says so.
    EXPECT_EQ(sink.messages, QStringList({"转换完成，其中1章没有可转换的内容，未作改动"}));
}

// With 选择语言 set to 繁体中文(Big5) every page the program writes is traditional: 转换为简体 over pages that hold
// traditional text leaves them traditional, and the end says why, not that there was nothing to convert.
TEST_F(PageFormsReading, ToSimplifiedUnderTheBig5SettingSaysWhyThePagesStayTraditional)
{
    const Novel novel(*ctx);
    ASSERT_TRUE(novel.ok);
    open();
    selectAll(novel.id, int(novel.chapters.size()));
    form->command(cmd::mnubig5charset)->trigger();
    ctx->settings.charset = QStringLiteral("big5");
    QList<QByteArray> before;
    for (const Chapter& c : novel.chapters) {
        core::PageForm stored = core::PageForm::Gbk;
        const QString page = core::ReadPageFile(c.path, &stored);
        ASSERT_EQ(stored, core::PageForm::Utf16Le) << c.what;
        ASSERT_NE(core::ConvertPageScript(page, false), page) << c.what; // it holds text to convert
        QFile f(c.path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        before << f.readAll();
    }
    sink.messages.clear();
    form->command(cmd::mnuGB2312)->trigger();
    int rewritten = 0;
    for (qsizetype i = 0; i < novel.chapters.size(); ++i) {
        const Chapter& c = novel.chapters[i];
        QFile f(c.path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray after = f.readAll();
        rewritten += after != before[i];
        const QString page = core::DecodePage(after);
        EXPECT_EQ(core::ConvertPageScript(page, true), page) << c.what; // still traditional
    }
    const QString said = reading::ChapterConverter::staysTraditionalText(rewritten);
    EXPECT_EQ(sink.messages, QStringList{said});
    EXPECT_EQ(form->book().statusText(1), said);
    EXPECT_FALSE(said.contains(QStringLiteral("没有可转换的内容")));
}
