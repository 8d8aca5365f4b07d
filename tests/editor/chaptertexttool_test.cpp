// Find, replace and clean-up over the chapters of a novel on a real data folder and database.
#include "editor/chaptertexttool.h"
#include "support/markupforms.h"
#include "support/testfolders.h"

#include "core/storage/dbaccess.h"
#include "core/storage/editedpages.h"
#include "core/storage/fileroutines.h"
#include "core/html/htmlcleanup.h"
#include "core/html/markuptext.h"
#include "core/messagesink.h"
#include "core/text/charset.h"
#include "core/storage/recordset.h"
#include "core/programcontext.h"
#include "core/text/stringroutines.h"
#include "download/chapterpagewriter.h"
#include "download/pagetemplates.h"
#include "support/tempdatadir.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using editor::ChapterRow;
using editor::ChapterTextTool;
using editor::Target;

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

class ChapterTextToolTest : public ::testing::Test
{
protected:
    static QString page(const QString& title, const QString& body)
    {
        return "<html><body><font class=\"article_title\">" + title +
               "</font><a href=x>链接词</a>\r\n"
               "<!--BookContent Start-->" +
               body + "<!--BookContent End--></body></html>";
    }
    void SetUp() override
    {
        ctx = std::make_unique<core::ProgramContext>(home.path());
        ctx->setMessageSink(&sink);
        ASSERT_TRUE(ctx->DBConnection.create(ctx->DBPath));
        QFile schema(testsupport::fixturesDir() + QStringLiteral("/../../model/schema.sql"));
        ASSERT_TRUE(schema.open(QIODevice::ReadOnly));
        ASSERT_TRUE(ctx->DBConnection.execScript(QString::fromUtf8(schema.readAll())));
        QDir(home.path()).mkpath("chm/000123");
        tool = std::make_unique<ChapterTextTool>(*ctx);
    }
    ChapterRow add(const QString& title, const QString& body, bool selected = true)
    {
        const core::SqlStatus st = ctx->DBConnection.exec(
            "insert into book_novelcontent(NovelID,Title,Displayorder,ComeFrom,Volume) values('000123',?,1,?,?)",
            {title, "http://a/" + title, "卷一"});
        EXPECT_TRUE(st.ok);
        ChapterRow row{st.insertId, title, "http://a/" + title, "卷一", selected};
        if (!body.isNull()) {
            EXPECT_TRUE(core::WriteTextFile(page(title, body), path(row.id)));
        }
        return row;
    }
    QString path(qint64 id) const { return tool->pagePath("000123", id); }
    QString text(qint64 id) const { return core::ReadTextFile(path(id)); }
    QString column(const char* name, qint64 id)
    {
        core::Recordset rs;
        rs.open(ctx->DBConnection, QString("select %1 from book_novelcontent where id=?").arg(name), {id});
        return rs.atEnd() ? QString() : rs.field(0).toString();
    }

    testsupport::TempDataDir home;
    core::RecordingMessageSink sink;
    std::unique_ptr<core::ProgramContext> ctx;
    std::unique_ptr<ChapterTextTool> tool;
};

TEST_F(ChapterTextToolTest, PlainFindIsExactAndSkipsLinksAndNumbersVisibleLines)
{
    QList<ChapterRow> rows{add("一", "ABC here\r\nsecond ABC"), add("二", "abc only"), add("三", "nothing")};
    rows << ChapterRow{999, "missing", "", "", true};
    tool->inputs.findText = "ABC";
    const QString out = tool->FindInChapters(rows, "000123", 0);
    ASSERT_EQ(out, home.file("chm/000123/find.htm"));
    const QString result = core::ReadTextFile(out);
    EXPECT_TRUE(result.startsWith("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">"
                                  "<title>搜索结果</title><style type=\"text/css\"><!--body{  font-size"));
    EXPECT_TRUE(result.contains("<body bgcolor=" + ctx->settings.BgColor + ">搜索结果:\r\n"));
    EXPECT_TRUE(result.contains("<a href=" + QString::number(rows[0].id) + ".htm>一</a><br>"));
    EXPECT_TRUE(result.contains("<font color=red>ABC</font> here"));
    EXPECT_FALSE(result.contains(".htm>二<"));
    EXPECT_EQ(ctx->DialogParam, "Find");

    // A word only inside a link gives no hit.
    tool->inputs.findText = "链接词";
    EXPECT_TRUE(core::ReadTextFile(tool->FindInChapters(rows, "000123", 0)).endsWith("搜索完毕，没有结果可显示。"));
}

// The find looks for the word in each page's bytes and decodes only the pages whose bytes hold it: it must find
// exactly the chapters whose decoded text holds it, in every form a page is stored in, and none where the word's
// bytes only appear across two characters.
TEST_F(ChapterTextToolTest, FindOnBytesHitsWhatTheDecodedPagesHoldInEveryForm)
{
    const auto gb = [](const QString& body, bool declared = true) {
        return core::charset::toGbk(
            QString(declared ? "<html><head><meta charset=gb2312></head><body>" : "<html><head></head><body>") + body +
            "</body></html>");
    };
    const auto utf16 = [](const QString& body) {
        return core::charset::toUtf16LeWithBom("<html><head><meta charset=big5></head><body>" + body +
                                               "</body></html>");
    };
    const auto utf8 = [](const QString& body, const char* head, bool mark) {
        return QByteArray(mark ? "\xEF\xBB\xBF" : "") +
               QString("<html><head>" + QString(head) + "</head><body>" + body + "</body></html>").toUtf8();
    };
    const QByteArray raw = [] {
        // GB bytes as they are: B0B7 E7D4 C6A1 hold B7E7 D4C6 (风云) across the characters' bounds; 81 40 is 丂,
        // whose trail byte reads as "@"; a lone 80 is the euro sign of code page 936.
        return QByteArray("<html><body>\xB0\xB7\xE7\xD4\xC6\xA1|\x81\x40\x41|\x80</body></html>");
    }();
    struct Page
    {
        const char* name;
        QByteArray bytes;
    };
    const QList<Page> pages{
        {"GB declared", gb("风云 @A")},
        {"GB undeclared", gb("前风云后", false)},
        {"UTF-16 with its mark", utf16("风云 € @A")},
        {"UTF-8 with its mark", utf8("风云", "", true)},
        {"UTF-8 declared", utf8("风云 €", "<meta charset=utf-8>", false)},
        {"UTF-8 by its bytes", utf8("天风云地", "", false)},
        {"GB across characters", raw},
        // In UTF-16 the bytes CE 98 91 4E of 风云 stand at an odd offset of 00 CE 98 91 4E 00 (U+CE00 U+9198 N).
        {"UTF-16 across characters", utf16(QString(QChar(0xCE00)) + QChar(0x9198) + "N")},
        {"GB euro", gb("价格€", true)},
        {"nothing", gb("风 云")},
        // What a page spells as a reference it holds all the same: 한 in a GB page, "&" wherever it shows.
        {"GB with references", gb("前&#54620;后&amp;")},
        {"UTF-16 with a reference", utf16("前&#xD55C;后")},
        {"GB with a reference's digits only", gb("前54620后&#38")},
        // Chinese characters are never named: only a numbered reference spells them, among the names pages are full of.
        {"GB with numbered references", gb("&nbsp;前&#39118;&#X4E91;&nbsp;后")},
        {"GB with a named reference", gb("&nbsp;&copy;风云")},
    };
    QList<ChapterRow> rows;
    for (const Page& page : pages) {
        rows << add(page.name, QString());
        QFile f(path(rows.last().id));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(page.bytes);
    }
    tool->inputs.all = true;
    for (const QString word : {"风云", "@A", "€", "A", "한", "&", "54620", "©风"}) {
        // What the find over decoded pages found: the pages whose visible text holds the word.
        QStringList expected, found;
        for (int i = 0; i < pages.size(); ++i) {
            if (core::StripPageNoise(core::DecodePage(pages[i].bytes)).contains(word))
                expected << pages[i].name;
        }
        tool->inputs.findText = word;
        const QString result = core::ReadTextFile(tool->FindInChapters(rows, "000123", 0));
        for (int i = 0; i < pages.size(); ++i)
            if (result.contains("<a href=" + QString::number(rows[i].id) + ".htm>"))
                found << pages[i].name;
        EXPECT_EQ(found, expected) << qPrintable(word);
        EXPECT_FALSE(found.contains("GB across characters") && word != "A" && word != "€") << qPrintable(word);
        EXPECT_FALSE(found.contains("UTF-16 across characters")) << qPrintable(word);
    }
    tool->inputs.findText = "风云";
    const QString result = core::ReadTextFile(tool->FindInChapters(rows, "000123", 0));
    for (const char* name : {"GB declared", "GB undeclared", "UTF-16 with its mark", "UTF-8 with its mark",
                             "UTF-8 declared", "UTF-8 by its bytes"})
        EXPECT_TRUE(result.contains(QString(">") + name + "</a>")) << name;

    // A replace over all of them changes exactly the pages that hold the word, each in its own form.
    tool->inputs.findText = "风云";
    tool->inputs.replaceText = "雷电";
    ASSERT_TRUE(tool->ReplaceTextInChapters(rows, "000123", 0));
    for (int i = 0; i < pages.size(); ++i) {
        QFile f(path(rows[i].id));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray now = f.readAll();
        const QString before = core::DecodePage(pages[i].bytes);
        core::PageForm form = core::PageForm::Gbk;
        const QString after = core::DecodePage(now, &form);
        // The word the page spells in references is replaced as it shows.
        const QString want = QString(before).replace("风云", "雷电").replace("&#39118;&#X4E91;", "雷电");
        EXPECT_EQ(after, want) << pages[i].name;
        EXPECT_EQ(form, core::PageFormOf(pages[i].bytes)) << pages[i].name;
        if (want == before) {
            EXPECT_EQ(now, pages[i].bytes) << pages[i].name;
        }
    }
}

TEST_F(ChapterTextToolTest, LongFindScreensPagesOnSeveralThreadsAndFindsEachHitOnce)
{
    // More rows than one block of pages screened ahead, so the hits stand on both sides of a block's bound and the
    // screening runs on several threads; pages in every form the program stores, missing pages, rows out of scope.
    constexpr int kRows = 4200;
    QList<ChapterRow> rows;
    core::InTransaction(ctx->DBConnection, [&] {
        for (int i = 0; i < kRows; ++i)
            rows << add(QString::number(i), QString(), i % 7 != 3);
        return true;
    });
    const QSet<int> holding{0, 1, 31, 32, 703, 1023, 1024, 2048, 4095, 4096, 4097, 4199};
    QStringList expected;
    for (int i = 0; i < kRows; ++i) {
        if (i % 97 == 5)
            continue; // no page
        const QString body = holding.contains(i) ? "前风云后" : (i % 2 ? "风 云" : "云风");
        // Written as the program stores pages, in each of its forms.
        const core::PageForm forms[] = {core::PageForm::Gbk, core::PageForm::Utf16Le, core::PageForm::Utf8Bom,
                                        core::PageForm::Utf8};
        const core::PageForm form = forms[i % 4];
        const QString html = QString("<html><head><meta charset=%1></head><body>")
                                 .arg(form == core::PageForm::Gbk ? "gb2312" : "utf-8") +
                             body + "</body></html>";
        ASSERT_TRUE(core::WritePageFile(html, path(rows[i].id), form));
    }
    tool->inputs.findText = "风云";
    for (bool all : {true, false}) {
        tool->inputs.all = all;
        const QString result = core::ReadTextFile(tool->FindInChapters(rows, "000123", 0));
        QList<int> found;
        for (int i = 0; i < kRows; ++i) {
            const int links = int(result.count("<a href=" + QString::number(rows[i].id) + ".htm>"));
            EXPECT_LE(links, 1) << i;
            if (links > 0)
                found << i;
        }
        QList<int> want;
        for (int i : holding)
            if (all || rows[i].selected)
                want << i;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(found, want) << (all ? "all" : "selected");
    }
}

// A result page that cannot be written is told, and the find gives no page: the pane would show an older one.
TEST_F(ChapterTextToolTest, AFindWhoseResultPageCannotBeWrittenTellsIt)
{
    QList<ChapterRow> rows{add("一", "风云")};
    ASSERT_TRUE(QDir(home.path()).mkpath("chm/000123/find.htm"));
    tool->inputs.findText = "风云";
    EXPECT_EQ(tool->FindInChapters(rows, "000123", 0), QString());
    ASSERT_EQ(sink.messages.size(), 1);
    EXPECT_TRUE(sink.messages[0].startsWith("查找结果写入失败：" + home.file("chm/000123/find.htm")))
        << qPrintable(sink.messages[0]);
}

TEST_F(ChapterTextToolTest, PlainFindInColumnsUsesTheirForms)
{
    QList<ChapterRow> rows{add("第一章 风", "x")};
    const QString id = QString::number(rows[0].id);
    tool->inputs.findText = "风";
    tool->inputs.target = Target::Title;
    EXPECT_EQ(tool->FindTextInChapter(rows[0], "000123"), "<br>\r\n<a href=" + id + ".htm>第一章 风</a><br>\r\n");
    tool->inputs.findText = "卷";
    tool->inputs.target = Target::Volume;
    EXPECT_EQ(tool->FindTextInChapter(rows[0], "000123"), "<br>\r\n<a href=" + id + ".htm>卷一 第一章 风</a><br>\r\n");
    tool->inputs.findText = "http";
    tool->inputs.target = Target::ComeFrom;
    EXPECT_TRUE(tool->FindTextInChapter(rows[0], "000123").contains(">第一章 风(http://a/第一章 风)</a>"));
}

TEST_F(ChapterTextToolTest, PatternFindsAreCaseInsensitiveAndMarkMarkers)
{
    QList<ChapterRow> rows{add("一", "第章 第一章 and 第二回章")};
    tool->inputs.left = "第";
    tool->inputs.right = "章";
    const QString hit = tool->FindPatternInChapter(rows[0], "000123", 1);
    EXPECT_TRUE(hit.startsWith("<br><br>\r\n<a href="));
    EXPECT_TRUE(hit.contains("</a><br>------\r\n"));
    EXPECT_TRUE(hit.contains("<br><br>------"));
    EXPECT_TRUE(hit.contains(
        "<font color=red>第</font><font color=red>章</font> <font color=red>第</font>一<font color=red>章</font>"));

    tool->inputs.regExp = "abc";
    rows = {add("二", "xx ABC yy")};
    EXPECT_TRUE(tool->FindPatternInChapter(rows[0], "000123", 2).contains("ABC"));
    tool->inputs.regExp = "(unclosed";
    EXPECT_TRUE(tool->FindPatternInChapter(rows[0], "000123", 2).isEmpty());
}

TEST_F(ChapterTextToolTest, SelectedScopeWithNothingSelectedWritesEmptyResult)
{
    QList<ChapterRow> rows{add("一", "ABC", false)};
    tool->inputs.findText = "ABC";
    EXPECT_TRUE(core::ReadTextFile(tool->FindInChapters(rows, "000123", 0)).endsWith("搜索完毕，没有结果可显示。"));
}

TEST_F(ChapterTextToolTest, RunOverAllYieldsReportsProgressAndStopsWhenCleared)
{
    QList<ChapterRow> rows{add("一", "ABC"), add("二", "ABC"), add("三", "ABC")};
    tool->inputs.all = true;
    tool->inputs.findText = "ABC";
    tool->inputs.replaceText = "x";
    QList<int> seen;
    tool->progress = [&](int p) { seen << p; };
    EXPECT_TRUE(tool->ReplaceTextInChapters(rows, "000123", 0));
    EXPECT_EQ(seen, (QList<int>{33, 66, 100}));
    EXPECT_FALSE(tool->bIsRunning);

    int turns = 0;
    tool->inputs.findText = "x";
    tool->inputs.replaceText = "y";
    tool->yield = [&] {
        if (++turns == 3)
            tool->bIsRunning = false; // another operation ended meanwhile
    };
    EXPECT_FALSE(tool->ReplaceTextInChapters(rows, "000123", 0));
    EXPECT_TRUE(text(rows[0].id).contains(">y<"));
    EXPECT_TRUE(text(rows[2].id).contains(">x<"));
    tool->yield = [&] { tool->bIsClosing = true; };
    EXPECT_TRUE(tool->FindInChapters(rows, "000123", 0).isEmpty());
}

// A text replace writes each changed page whole beside it and renames it into place: the page keeps its own mode
// (one readable by its owner alone stays so), no temporary file is left, a page without the word is not written, and
// a chapter deleted with its page before the run reaches it is passed over and named.
TEST_F(ChapterTextToolTest, ATextReplaceRewritesEachPageInItsOwnModeAndNamesAChapterGoneMeanwhile)
{
    QList<ChapterRow> rows{add("一", "ABC 一"), add("二", "ABC 二"), add("三", "nothing"), add("四", "ABC 四")};
    const QList<QFileDevice::Permissions> modes{
        QFileDevice::ReadOwner | QFileDevice::WriteOwner,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::WriteGroup |
            QFileDevice::ReadOther,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther};
    for (int i = 0; i < rows.size(); ++i)
        ASSERT_TRUE(QFile::setPermissions(path(rows[i].id), modes[i]));
    const QString untouched = text(rows[2].id);
    tool->inputs.all = true;
    tool->inputs.findText = "ABC";
    tool->inputs.replaceText = "x<y";
    int reached = 0;
    tool->yield = [&] {
        // Before the fourth chapter: it is deleted, its page with it.
        if (++reached == 5) {
            ASSERT_TRUE(ctx->DBConnection.exec("delete from book_novelcontent where id=?", {rows[3].id}).ok);
            ASSERT_TRUE(QFile::remove(path(rows[3].id)));
        }
    };
    ASSERT_TRUE(tool->ReplaceTextInChapters(rows, "000123", 0));
    for (int i : {0, 1}) {
        EXPECT_TRUE(text(rows[i].id).contains("Start-->x&lt;y " + rows[i].title + "<!--")) << text(rows[i].id).toStdString();
        EXPECT_EQ(QFile::permissions(path(rows[i].id)) & 0x7077, modes[i] & 0x7077) << i;
    }
    EXPECT_EQ(text(rows[2].id), untouched);
    EXPECT_EQ(QFile::permissions(path(rows[2].id)) & 0x7077, modes[2] & 0x7077);
    EXPECT_EQ(tool->rowsChanged(), 2);
    EXPECT_EQ(QDir(home.path() + "/chm/000123").entryList(QDir::Files | QDir::Hidden).filter(".pvtmp"), QStringList());
    EXPECT_EQ(tool->leftMessage(), core::GoneChapters::said({"四（已删除）"}, QStringLiteral("处理")));
    EXPECT_TRUE(sink.messages.isEmpty()) << sink.messages.join(" | ").toStdString();
}

// A replace in the rows' fields works on each row as the library holds it when the run reaches it (not as the caller
// handed it), and writes a field only while it still holds what the run read: a row another command changed in
// between keeps that change (a change of case too), its page stays as it was, and the run names it.
TEST_F(ChapterTextToolTest, AFieldIsWrittenOnlyFromWhatTheRunReadWhenItReachedTheRow)
{
    const struct
    {
        Target target;
        const char* column;
        const char* before;  // what another command made of the first row before the run came to it
        const char* between; // what another command made of the second row between the run's read and its write
    } cases[] = {{Target::Title, "Title", "改名 mid", "第二章 MID"},
                 {Target::Volume, "Volume", "改卷 mid", "卷一 MID"},
                 {Target::ComeFrom, "ComeFrom", "http://b/改 mid", "http://a/第二章 MID"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        QList<ChapterRow> rows{add("第一章 mid", "正文"), add("第二章 mid", "正文"), add("第三章 mid", "正文")};
        ASSERT_TRUE(ctx->DBConnection.exec("update book_novelcontent set Volume='卷一 mid'"));
        const auto set = [&](qint64 id, const QString& value) {
            ASSERT_TRUE(
                ctx->DBConnection.exec(QString("update book_novelcontent set %1=? where id=?").arg(c.column), {value, id}));
        };
        set(rows[0].id, c.before);
        const QByteArray page = home.read("chm/000123/" + QString::number(rows[1].id) + ".htm");
        tool->inputs.target = c.target;
        tool->inputs.findText = "mid";
        tool->inputs.replaceText = "end";
        tool->rowRead = [&](qint64 id) {
            if (id == rows[1].id)
                set(id, c.between);
        };
        ASSERT_TRUE(tool->ReplaceTextInChapters(rows, "000123", 0));
        tool->rowRead = {};
        EXPECT_EQ(column(c.column, rows[0].id), QString(c.before).replace("mid", "end"));
        EXPECT_EQ(column(c.column, rows[1].id), c.between);
        EXPECT_EQ(home.read("chm/000123/" + QString::number(rows[1].id) + ".htm"), page);
        EXPECT_TRUE(column(c.column, rows[2].id).endsWith(" end"));
        EXPECT_EQ(tool->takeChangedMeanwhile(),
                  QStringList{c.target == Target::Title ? QString(c.between) : QString("第二章 mid")});
        ASSERT_TRUE(ctx->DBConnection.exec("delete from book_novelcontent"));
    }
}

// A page an older version wrote from a user's template without the body markers: a replace changes the chapter's
// text alone, never the template's own words around it.
TEST_F(ChapterTextToolTest, AReplaceInAPageOfATemplateWithoutMarkersChangesItsTextAlone)
{
    const QString markerless = "<html><head><!--Pelvora样式--><title>[[title]]</title></head><body>"
                               "<div>本章 [[title]]</div><div>[[Content]]</div><p>（本章完）</p></body></html>";
    QDir(home.path()).mkpath("usermodel/旧样式");
    ASSERT_TRUE(core::WriteTextFile(markerless, home.file("usermodel/旧样式/chaptermodel.htm")));
    QList<ChapterRow> rows{add("第1章", QString())};
    const auto written = [&](const QString& text) {
        return QString(markerless).replace("[[title]]", "第1章").replace("[[Content]]", text);
    };
    ASSERT_TRUE(core::WriteTextFile(written("本章说本章"), path(rows[0].id)));
    tool->inputs.findText = "本章";
    tool->inputs.replaceText = "此章";
    ASSERT_TRUE(tool->ReplaceTextInChapters(rows, "000123", 0));
    EXPECT_EQ(text(rows[0].id), written("此章说此章"));
}

TEST_F(ChapterTextToolTest, PlainReplaceInBodyAndColumns)
{
    QList<ChapterRow> rows{add("It's ABC", "ABC abc ABC"), add("other", "nothing")};
    tool->inputs.findText = "ABC";
    tool->inputs.replaceText = "";
    ASSERT_TRUE(tool->ReplaceTextInChapters(rows, "000123", 0));
    EXPECT_TRUE(text(rows[0].id).contains("Start--> abc <!--"));
    EXPECT_TRUE(text(rows[0].id).contains("<font class=\"article_title\">It's ABC</font>"));

    tool->inputs.target = Target::Title;
    tool->inputs.replaceText = "O'$1";
    ASSERT_TRUE(tool->ReplaceTextInChapters(rows, "000123", 0));
    EXPECT_EQ(rows[0].title, "It's O'$1");
    EXPECT_EQ(column("Title", rows[0].id), "It's O'$1");
    EXPECT_TRUE(text(rows[0].id).contains("<font class=\"article_title\">It's&nbsp;O'$1</font>"));
    EXPECT_EQ(column("Title", rows[1].id), "other");

    tool->inputs.target = Target::Volume;
    tool->inputs.findText = "一";
    tool->inputs.replaceText = "二";
    const QString before = text(rows[0].id);
    ASSERT_TRUE(tool->ReplaceTextInChapters(rows, "000123", 0));
    EXPECT_EQ(column("Volume", rows[0].id), "卷二");
    EXPECT_EQ(rows[0].volume, "卷二");
    EXPECT_EQ(text(rows[0].id), before);
    EXPECT_EQ(tool->replaceTextConfirm(0), "您是否确定将选中章节分卷名中的\"一\"替换为\"二\"");
}

TEST_F(ChapterTextToolTest, TitleReplaceRetitlesPagesOfTheShippedStyles)
{
    // Pages as the program's own styles write them: the title in <title> and in the style's heading.
    for (const char* style : {"vbArticle1.htm", "vbArticle2.htm", "vbArticle3.htm"}) {
        QString model = core::ReadTextFile(testsupport::fixturesDir() + QStringLiteral("/../../model/") + style);
        ASSERT_EQ(model.count("[[title]]"), 2) << style;
        QList<ChapterRow> rows{add("第1章 旧", QString())};
        ASSERT_TRUE(core::WriteTextFile(
            QString(model).replace("[[title]]", "第1章&nbsp;旧").replace("[[Content]]", "正文 旧"), path(rows[0].id)));
        tool->inputs.target = Target::Title;
        tool->inputs.findText = "旧";
        tool->inputs.replaceText = "新<b>";
        ASSERT_TRUE(tool->ReplaceTextInChapters(rows, "000123", 0));
        const QString page = text(rows[0].id);
        EXPECT_EQ(page.count("第1章&nbsp;新&lt;b&gt;"), 2) << qPrintable(page);
        EXPECT_FALSE(page.contains("第1章&nbsp;旧")) << style;
        EXPECT_TRUE(page.contains("正文 旧")) << style;
        ctx->DBConnection.exec("delete from book_novelcontent");
    }
}

TEST_F(ChapterTextToolTest, PunctuationConversions)
{
    QList<ChapterRow> rows{add("一", "你好，世界！“引”"), add("二", "a.b, c \"w\" 'q' \"")};
    rows[1].selected = false;
    ASSERT_TRUE(tool->ReplaceTextInChapters(rows, "000123", 1));
    EXPECT_TRUE(text(rows[0].id).contains("你好,世界!\"引\""));
    rows[0].selected = false;
    rows[1].selected = true;
    ASSERT_TRUE(tool->ReplaceTextInChapters(rows, "000123", 2));
    EXPECT_TRUE(text(rows[1].id).contains("a。b， c “w” ‘q‘ “"));
}

TEST_F(ChapterTextToolTest, MarkerAndExpressionReplace)
{
    QList<ChapterRow> rows{add("一", "<b>广告1</b>正文<B>广告2</b>")};
    tool->inputs.left = "<b>";
    tool->inputs.right = "</b>";
    tool->inputs.replText = "";
    ASSERT_TRUE(tool->ReplaceInChapters(rows, "000123", 1));
    EXPECT_TRUE(text(rows[0].id).contains("Start-->正文<!--"));

    tool->inputs.regExp = "(正)(文)";
    tool->inputs.replace = "$2$1";
    ASSERT_TRUE(tool->ReplaceInChapters(rows, "000123", 2));
    EXPECT_TRUE(text(rows[0].id).contains("Start-->文正<!--"));

    // A wrong expression is said to be wrong, for the replace and for the find, and nothing runs.
    const QString before = text(rows[0].id);
    tool->inputs.regExp = "(bad";
    EXPECT_FALSE(tool->ReplaceInChapters(rows, "000123", 2));
    EXPECT_EQ(text(rows[0].id), before);
    EXPECT_EQ(sink.messages.value(0), "正则表达式有误");
    QFile::remove(home.file("chm/000123/find.htm"));
    EXPECT_TRUE(tool->FindInChapters(rows, "000123", 2).isEmpty());
    EXPECT_EQ(sink.messages.value(1), "正则表达式有误");
    EXPECT_FALSE(QFile::exists(home.file("chm/000123/find.htm")));
    EXPECT_EQ(ChapterTextTool::expressionError("[a-"), "正则表达式有误");
    EXPECT_TRUE(ChapterTextTool::expressionError("第.{1,3}章").isEmpty());
}

TEST_F(ChapterTextToolTest, PictureCleanUps)
{
    QList<ChapterRow> rows{add("一", "a<img src=1.jpg>b<IMG src=1.jpg>"), add("二", "no pictures")};
    const QString plain = text(rows[1].id);
    ASSERT_TRUE(tool->ReplaceInChapters(rows, "000123", ChapterTextTool::CentrePictures));
    EXPECT_TRUE(text(rows[0].id).contains("a<center><img src=1.jpg></center>b<center><IMG src=1.jpg></center>"));
    EXPECT_EQ(text(rows[1].id), plain);

    // Zoom marks the pictures for the pane's own script; the page gets no script, and a second run changes nothing.
    ASSERT_TRUE(tool->ReplaceInChapters(rows, "000123", ChapterTextTool::ZoomPictures));
    const QString zoomed = text(rows[0].id);
    EXPECT_TRUE(zoomed.contains("a<center><img src=1.jpg data-pv-zoom></center>b<center><IMG src=1.jpg data-pv-zoom>"))
        << qPrintable(zoomed);
    EXPECT_FALSE(zoomed.contains("<script", Qt::CaseInsensitive));
    ASSERT_TRUE(tool->ReplaceInChapters(rows, "000123", ChapterTextTool::ZoomPictures));
    EXPECT_EQ(text(rows[0].id), zoomed);
    EXPECT_EQ(text(rows[1].id), plain);

    ASSERT_TRUE(tool->ReplaceInChapters(rows, "000123", ChapterTextTool::RemovePictures));
    EXPECT_FALSE(text(rows[0].id).contains("<img", Qt::CaseInsensitive));

    ASSERT_TRUE(tool->ReplaceInChapters(rows, "000123", ChapterTextTool::ClearContent));
    EXPECT_TRUE(text(rows[1].id).contains("<!--BookContent Start--><!--BookContent End-->"));
}

TEST_F(ChapterTextToolTest, SmallPicturesGoWithTheirTags)
{
    ChapterRow row{};
    row = add("一", "");
    const QString id = QString::number(row.id);
    const QString small = "000123_" + id + "_1.jpg", big = "000123_" + id + "_2.jpg";
    home.write("chm/000123/" + small, QByteArray(49999, 'x'));
    home.write("chm/000123/" + big, QByteArray(50000, 'x'));
    core::WriteTextFile(
        page("一", "<img src=\"" + small + "\">text<img src=\"" + small + "\"><img src=\"" + big + "\">"),
        path(row.id));
    ASSERT_TRUE(tool->RemoveSmallPicturesInChapters({row}, "000123"));
    const QString out = text(row.id);
    EXPECT_FALSE(out.contains(small));
    EXPECT_TRUE(out.contains("Start-->text<img src=\"" + big + "\">")) << out.toStdString();
    EXPECT_FALSE(QFile::exists(home.file("chm/000123/" + small)));
    EXPECT_TRUE(QFile::exists(home.file("chm/000123/" + big)));
}

TEST_F(ChapterTextToolTest, SmallPicturesOfAChapterMovedFromAnotherNovelAreFoundByItsPage)
{
    // The chapter came from novel 000999 and kept its pictures' names.
    const ChapterRow row = add("一", "");
    const QString moved = "000999_" + QString::number(row.id) + "_1.jpg";
    home.write("chm/000123/" + moved, QByteArray(100, 'x'));
    core::WriteTextFile(page("一", "<img src=" + moved + ">正文"), path(row.id));
    ASSERT_TRUE(tool->RemoveSmallPicturesInChapters({row}, "000123"));
    EXPECT_TRUE(text(row.id).contains("Start-->正文<!--")) << text(row.id).toStdString();
    EXPECT_FALSE(QFile::exists(home.file("chm/000123/" + moved)));
}

TEST_F(ChapterTextToolTest, FindResultsShowHostileTextAsText)
{
    // Titles, volumes and addresses come from sites, lines from the chapter: none of them becomes markup.
    const QString hostile = "<img src=x onerror=alert(1)>";
    const qint64 id = ctx->DBConnection
                          .exec("insert into book_novelcontent(NovelID,Title,Displayorder) values('000123',?,1)",
                                {hostile + "关键"})
                          .insertId;
    ChapterRow row{id, hostile + "关键", "http://a/\"><script>x()</script>关键", "<b onmouseover=y()>关键", true};
    core::WriteTextFile(page(row.title, "&lt;img src=x onerror=alert(2)&gt;关键 &amp; 之后"), path(id));
    struct Case
    {
        Target target;
        int mode;
        const char* shown; // the escaped form that must be there
    } cases[] = {
        {Target::Title, 0, "&lt;img src=x onerror=alert(1)&gt;关键"},
        {Target::Volume, 0, "&lt;b onmouseover=y()&gt;关键 &lt;img"},
        {Target::ComeFrom, 0, "(http://a/&quot;&gt;&lt;script&gt;x()&lt;/script&gt;关键)"},
        {Target::Text, 0, "&lt;img src=x onerror=alert(2)&gt;<font color=red>关键</font> &amp; 之后"},
        // The page source holds the title as the download wrote it: a matched tag shows as source.
        {Target::Text, 1, "<font color=red>&lt;img</font> src=x onerror=alert(1)<font color=red>&gt;</font>"},
    };
    for (const Case& c : cases) {
        tool->inputs.target = c.target;
        tool->inputs.findText = "关键";
        tool->inputs.left = "<img";
        tool->inputs.right = ">";
        const QString hit = c.mode == 0 ? tool->FindTextInChapter(row, "000123")
                                        : tool->FindPatternInChapter(row, "000123", c.mode);
        EXPECT_TRUE(hit.contains(QString::fromUtf8(c.shown))) << hit.toStdString();
        for (const char* raw : {"<img", "<script", "<b "})
            EXPECT_FALSE(hit.contains(QLatin1String(raw), Qt::CaseInsensitive)) << raw << " in " << hit.toStdString();
    }
}

TEST_F(ChapterTextToolTest, PunctuationConversionsLeaveMarkupAlone)
{
    // Tags, attribute values, comments and entities stay byte for byte; only the text between them changes.
    const QString markup = "<img src=\"000123_3_1.jpg\" alt='a, b.'><!-- x, y. --><a href=\"p.htm?a=1,2\">";
    QList<ChapterRow> rows{
        add("一", markup + "他说:\"好.\"&nbsp;&amp;&#12290;<br>end,"),
        add("二", markup + "他说：“好。”&nbsp;&amp;&#12290;<br>end，"),
    };
    ASSERT_TRUE(tool->ReplaceTextInChapters(rows, "000123", 2));
    EXPECT_TRUE(text(rows[0].id).contains(markup + "他说：“好。”&nbsp;&amp;&#12290;<br>end，")) << text(rows[0].id).toStdString();
    ASSERT_TRUE(tool->ReplaceTextInChapters(rows, "000123", 1));
    for (const ChapterRow& row : rows)
        EXPECT_TRUE(text(row.id).contains(markup + "他说:\"好.\"&nbsp;&amp;&#12290;<br>end,")) << text(row.id).toStdString();
}

// The picture tools and the punctuation conversions over every markup form, in every stored form: they change the
// pictures and the text a browser reads, and nothing else (no attribute, no comment, no textarea's tag).
TEST_F(ChapterTextToolTest, PictureToolsAndConversionsInEveryMarkupFormAndEncodingTouchOnlyWhatABrowserShows)
{
    // Each tag's name and attributes, and the shown text, as the parser reads the page's body.
    const auto bodyOf = [](const QString& page) {
        const qsizetype from = page.indexOf("<!--BookContent Start-->") + 24;
        return page.mid(from, page.indexOf("<!--BookContent End-->") - from);
    };
    const auto tagsOf = [](const QString& markup, bool withoutZoom = false) {
        QStringList out;
        for (const core::PageTag& tag : core::StartTags(markup)) {
            QString t = tag.name;
            for (const core::PageAttribute& a : tag.attributes)
                if (!(withoutZoom && a.name == ChapterTextTool::zoomAttribute()))
                    t += ' ' + a.name + '=' + a.value;
            out << t;
        }
        return out;
    };
    const auto picturesIn = [](const QStringList& tags) {
        return tags.filter(QRegularExpression("^img "));
    };
    const auto withoutPictures = [&](QStringList tags) {
        tags.removeIf([](const QString& t) { return t.startsWith("img ") || t == "center"; });
        return tags;
    };
    for (const auto& form : testsupport::markupforms::forms()) {
        const QString body = "前言。" + testsupport::markupforms::asPictures(form) + "他说:\"好.\"";
        const QStringList tags = tagsOf(body);
        const QString shown = core::MarkupText(body);
        for (const core::PageForm stored : {core::PageForm::Gbk, core::PageForm::Utf8, core::PageForm::Utf16Le}) {
            SCOPED_TRACE(form.name + QStringLiteral(" %1").arg(int(stored)).toStdString());
            QList<ChapterRow> rows{add("一", QString())};
            const ChapterRow& row = rows[0];
            ASSERT_TRUE(core::WritePageFile(page("一", body), path(row.id), stored));
            const auto stored_body = [&] { return bodyOf(core::ReadPageFile(path(row.id))); };

            ASSERT_TRUE(tool->ReplaceInChapters(rows, "000123", ChapterTextTool::CentrePictures));
            QString now = stored_body();
            EXPECT_EQ(core::MarkupText(now), shown);
            EXPECT_EQ(withoutPictures(tagsOf(now)), withoutPictures(tags));
            EXPECT_EQ(picturesIn(tagsOf(now)), picturesIn(tags));
            EXPECT_EQ(tagsOf(now).count("center"), picturesIn(tags).size());

            ASSERT_TRUE(tool->ReplaceInChapters(rows, "000123", ChapterTextTool::ZoomPictures));
            now = stored_body();
            EXPECT_EQ(core::MarkupText(now), shown);
            EXPECT_EQ(picturesIn(tagsOf(now, true)), picturesIn(tags));
            for (const QString& picture : picturesIn(tagsOf(now)))
                EXPECT_TRUE(picture.contains(" data-pv-zoom=")) << qPrintable(picture);

            ASSERT_TRUE(tool->ReplaceInChapters(rows, "000123", ChapterTextTool::RemovePictures));
            now = stored_body();
            EXPECT_EQ(core::MarkupText(now), shown);
            EXPECT_TRUE(picturesIn(tagsOf(now)).isEmpty());
            EXPECT_EQ(withoutPictures(tagsOf(now)), withoutPictures(tags));

            ASSERT_TRUE(tool->ReplaceTextInChapters(rows, "000123", 2));
            now = stored_body();
            EXPECT_EQ(core::MarkupText(now), ChapterTextTool::toFullWidth(shown));
            EXPECT_EQ(withoutPictures(tagsOf(now)), withoutPictures(tags));
        }
    }
}

TEST_F(ChapterTextToolTest, SmallPicturesRemoveOnlyTheTagAndOnlyFilesWhoseTagWent)
{
    const ChapterRow row = add("一", "");
    const QString id = QString::number(row.id);
    const QString unquoted = "000123_" + id + "_1.jpg", multiLine = "000123_" + id + "_2.gif",
                  linkedOnly = "000123_" + id + "_3.jpg", other = "000123_" + id + "_10.jpg";
    for (const QString& name : {unquoted, multiLine, linkedOnly, other})
        home.write("chm/000123/" + name, QByteArray(100, 'x'));
    // The download writes unquoted tags; a tag may break lines; a name only in a link or the text has no tag.
    core::WriteTextFile(page("一", "<img src=" + unquoted + ">紧跟图片的一段正文<br>"
                                   "<IMG\r\n border=0 src='" + multiLine + "' alt=\"x\">第二段<br>"
                                   "<a href=" + linkedOnly + ">看图</a>文件名" + linkedOnly + "<br>"
                                   "<img src=" + other + ">尾"),
                        path(row.id));
    ASSERT_TRUE(tool->RemoveSmallPicturesInChapters({row}, "000123"));
    EXPECT_TRUE(text(row.id).contains("Start-->紧跟图片的一段正文<br>第二段<br><a href=" + linkedOnly + ">看图</a>文件名" +
                                      linkedOnly + "<br>尾<!--"))
        << text(row.id).toStdString();
    EXPECT_FALSE(QFile::exists(home.file("chm/000123/" + unquoted)));
    EXPECT_FALSE(QFile::exists(home.file("chm/000123/" + multiLine)));
    EXPECT_FALSE(QFile::exists(home.file("chm/000123/" + other)));
    EXPECT_TRUE(QFile::exists(home.file("chm/000123/" + linkedOnly)));
}

// Pages as the download writes them (the shipped style, GBK; under the big5 setting UTF-16 with its mark), whose
// title and body are the same text: replace and clear change the text between the markers and nothing else.
TEST_F(ChapterTextToolTest, ReplaceAndClearChangeExactlyTheBodyInEveryStoredForm)
{
    const QString model = download::PageTemplates::ReadModelTemplate("vbArticle1.htm");
    ASSERT_TRUE(model.contains("[[Content]]"));
    const QString start = "<!--BookContent Start-->";
    const QString end = "<!--BookContent End-->";
    // The page's own text with the body span changed as `change` says, in the page's own form.
    auto expected = [&](const QByteArray& before, const std::function<QString(const QString&)>& change) {
        core::PageForm form;
        const QString page = core::DecodePage(before, &form);
        const qsizetype from = page.indexOf(start) + start.size();
        const qsizetype to = page.indexOf(end, from);
        return core::EncodePage(page.left(from) + change(page.mid(from, to - from)) + page.mid(to), form);
    };
    for (const char* charsetSetting : {"gb2312", "big5"}) {
        for (const QString& body : {QString("序章"), QString(" ")}) {
            QList<ChapterRow> rows{add("序章", QString())};
            QString charset;
            const QByteArray stored = download::ChapterPageWriter::chapterFileBytes(model, body, "序章", charsetSetting,
                                                                                   charset);
            ASSERT_EQ(stored.startsWith("\xFF\xFE"), QString(charsetSetting) == "big5");
            ASSERT_TRUE(core::WriteFileAtomically(stored, path(rows[0].id)));
            const auto bytes = [&] { return home.read(QString("chm/000123/%1.htm").arg(rows[0].id)); };

            tool->inputs = {};
            tool->inputs.findText = body.trimmed().isEmpty() ? " " : "序";
            tool->inputs.replaceText = "X";
            ASSERT_TRUE(tool->ReplaceTextInChapters(rows, "000123", 0));
            const QByteArray replaced = expected(stored, [&](const QString& t) {
                return QString(t).replace(tool->inputs.findText, "X");
            });
            EXPECT_EQ(bytes(), replaced) << charsetSetting << " body \"" << body.toStdString() << '"';

            ASSERT_TRUE(tool->ReplaceInChapters(rows, "000123", ChapterTextTool::ClearContent));
            EXPECT_EQ(bytes(), expected(replaced, [](const QString&) { return QString(); }))
                << charsetSetting << " body \"" << body.toStdString() << '"';
            // The markers stay, so a later command still finds the body.
            EXPECT_TRUE(core::DecodePage(bytes()).contains(start + end));
            ctx->DBConnection.exec("delete from book_novelcontent");
        }
    }
}

// 处理标题 renames the chapter in the contents page too, as it does in the list and the page.
TEST_F(ChapterTextToolTest, TitleAndVolumeReplacesRewriteTheContentsPage)
{
    ASSERT_TRUE(ctx->DBConnection.exec("insert into book_novel(NovelID,NovelName) values('000123','长河')").ok);
    QList<ChapterRow> rows{add("第一章 旧名", "正文"), add("第二章", "正文")};
    const QString list = home.file("chm/000123/List.htm");
    tool->inputs.target = Target::Title;
    tool->inputs.findText = "旧名";
    tool->inputs.replaceText = "新名";
    ASSERT_TRUE(tool->ReplaceTextInChapters(rows, "000123", 0));
    EXPECT_TRUE(core::ReadPageFile(list).contains("第一章&nbsp;新名")) << qPrintable(core::ReadPageFile(list));
    EXPECT_FALSE(core::ReadPageFile(list).contains("旧名"));

    tool->inputs.target = Target::Volume;
    tool->inputs.findText = "卷一";
    tool->inputs.replaceText = "上卷";
    ASSERT_TRUE(tool->ReplaceTextInChapters(rows, "000123", 0));
    EXPECT_TRUE(core::ReadPageFile(list).contains("上卷"));
    EXPECT_TRUE(sink.messages.isEmpty()) << qPrintable(sink.messages.join('\n'));
}

// A character beyond the BMP written as a named reference (&Afr;, 𝔄) is the same character as its numbered reference
// and itself: a find of either spelling finds every page, a replace changes them alike, in GB, UTF-8 and UTF-16
// pages.
TEST_F(ChapterTextToolTest, NamedReferencesBeyondTheBmpAreTheirCharacters)
{
    const QString body = QStringLiteral("甲&Afr;乙丙&#x1D504;丁");
    const struct
    {
        const char* name;
        core::PageForm form;
    } forms[] = {{"GB", core::PageForm::Gbk}, {"UTF-8", core::PageForm::Utf8}, {"UTF-16", core::PageForm::Utf16Le}};
    QList<ChapterRow> rows;
    for (const auto& f : forms) {
        rows << add(f.name, QString());
        ASSERT_TRUE(core::WritePageFile(page(f.name, body), path(rows.last().id), f.form));
    }
    tool->inputs.all = true;
    for (const QString& word : {QStringLiteral("甲𝔄乙"), QStringLiteral("丙𝔄丁"), QStringLiteral("𝔄")}) {
        tool->inputs.findText = word;
        const QString result = core::ReadTextFile(tool->FindInChapters(rows, "000123", 0));
        for (const ChapterRow& row : rows)
            EXPECT_TRUE(result.contains("<a href=" + QString::number(row.id) + ".htm>")) << qPrintable(word) << " "
                                                                                         << qPrintable(row.title);
    }
    tool->inputs.findText = QStringLiteral("甲𝔄乙");
    tool->inputs.replaceText = QStringLiteral("韩");
    ASSERT_TRUE(tool->ReplaceTextInChapters(rows, "000123", 0));
    for (int i = 0; i < rows.size(); ++i) {
        core::PageForm form = core::PageForm::Gbk;
        const QString now = core::ReadPageFile(path(rows[i].id), &form);
        EXPECT_EQ(form, forms[i].form) << forms[i].name;
        EXPECT_EQ(core::DecodeHtmlEntities(core::GetBetween(now, "<!--BookContent Start-->", "<!--BookContent End-->")),
                  QStringLiteral("韩丙𝔄丁"))
            << forms[i].name;
    }
}

// A text replace over many pages does them several at a time: each page changes in the form it is stored in, a page
// a command holds is left whole and named, a chapter deleted with its page before the run is named (by its number:
// its title went with it), and the run's
// counts and progress are those of the pages it wrote, in the rows' order.
TEST_F(ChapterTextToolTest, ATextReplaceOverManyPagesDoesThemAtOnceAndNamesWhatItLeft)
{
    constexpr int kRows = 90;
    const core::PageForm forms[] = {core::PageForm::Gbk, core::PageForm::Utf8, core::PageForm::Utf16Le,
                                    core::PageForm::Utf8Bom};
    QList<ChapterRow> rows;
    core::InTransaction(ctx->DBConnection, [&] {
        for (int i = 0; i < kRows; ++i)
            rows << add(QString::number(i), QString());
        return true;
    });
    for (int i = 0; i < kRows; ++i) {
        // A Chinese word beside named references (as the program writes every paragraph's indent), and in a few
        // pages a character of it spelled as a numbered reference.
        const QString body = i % 10 == 7 ? "&nbsp;&nbsp;甲本&#25991;乙" : i % 10 == 8 ? "&nbsp;无此词" : "&nbsp;&nbsp;甲本文乙";
        ASSERT_TRUE(core::WritePageFile(page(rows[i].title, body), path(rows[i].id), forms[i % 4]));
    }
    const int held = 41, deleted = 62;
    ASSERT_TRUE(ctx->DBConnection.exec("delete from book_novelcontent where id=?", {rows[deleted].id}).ok);
    ASSERT_TRUE(QFile::remove(path(rows[deleted].id)));
    const QString heldText = text(rows[held].id);
    QList<int> seen;
    tool->progress = [&](int p) { seen << p; };
    tool->inputs.all = true;
    tool->inputs.findText = "本文";
    tool->inputs.replaceText = "正文";
    {
        const core::EditedPages::Hold hold(ctx->editedPages, path(rows[held].id));
        ASSERT_TRUE(tool->ReplaceTextInChapters(rows, "000123", 0));
    }
    int changed = 0;
    for (int i = 0; i < kRows; ++i) {
        if (i == deleted)
            continue;
        core::PageForm form = core::PageForm::Gbk;
        const QString now = core::ReadPageFile(path(rows[i].id), &form);
        EXPECT_EQ(form, forms[i % 4]) << i;
        const QString body = core::GetBetween(now, "<!--BookContent Start-->", "<!--BookContent End-->");
        if (i == held) {
            EXPECT_EQ(text(rows[i].id), heldText);
        } else if (i % 10 == 8) {
            EXPECT_EQ(body, "&nbsp;无此词") << i;
        } else {
            EXPECT_EQ(body, "&nbsp;&nbsp;甲正文乙") << i;
            ++changed;
        }
    }
    EXPECT_EQ(tool->rowsChanged(), changed);
    EXPECT_EQ(tool->rowsDone(), kRows);
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_TRUE(std::is_sorted(seen.cbegin(), seen.cend()));
    EXPECT_EQ(seen.last(), 100);
    EXPECT_EQ(tool->leftMessage(),
              ChapterTextTool::leftOpenMessage({QString::number(held)}) + "\n\n" +
                  core::GoneChapters::said({"编号" + QString::number(rows[deleted].id) + "（已删除）"},
                                           QStringLiteral("处理")));
    EXPECT_EQ(QDir(home.path() + "/chm/000123").entryList(QDir::Files | QDir::Hidden).filter(".pvtmp"), QStringList());
    EXPECT_TRUE(sink.messages.isEmpty()) << sink.messages.join(" | ").toStdString();
}

// Told to stop, the run begins no further page, and what it says it changed is what it wrote: every page is whole,
// the old one or the new one.
TEST_F(ChapterTextToolTest, ATextReplaceToldToStopBeginsNoFurtherPageAndCountsWhatItWrote)
{
    constexpr int kRows = 300; // two blocks of pages
    QList<ChapterRow> rows;
    core::InTransaction(ctx->DBConnection, [&] {
        for (int i = 0; i < kRows; ++i)
            rows << add(QString::number(i), "&nbsp;&nbsp;甲本文乙");
        return true;
    });
    tool->inputs.all = true;
    tool->inputs.findText = "本文";
    tool->inputs.replaceText = "正文";
    tool->progress = [&](int) { tool->bIsRunning = false; }; // another operation ended meanwhile
    EXPECT_FALSE(tool->ReplaceTextInChapters(rows, "000123", 0));
    int written = 0;
    for (const ChapterRow& row : std::as_const(rows)) {
        const QString body = core::GetBetween(text(row.id), "<!--BookContent Start-->", "<!--BookContent End-->");
        EXPECT_TRUE(body == "&nbsp;&nbsp;甲本文乙" || body == "&nbsp;&nbsp;甲正文乙") << row.title.toStdString();
        written += body.contains("正文");
    }
    EXPECT_GT(written, 0);
    EXPECT_LT(written, kRows);
    EXPECT_EQ(tool->rowsChanged(), written);
}
