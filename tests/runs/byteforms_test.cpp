// Every byte form a site serves, through a real update with one slot and with four: the contents page and the chapter
// are read by the one charset decision, so a broken character is one U+FFFD in the title or the text, never GB
// mojibake, never a refused page, never a chapter stored on one path and refused on the other.
#include "runsfixture.h"

#include "core/storage/fileroutines.h"
#include "core/text/stringroutines.h"
#include "download/chapterpage.h"
#include "support/byteforms.h"
#include "support/hardtexts.h"
#include "support/nottext.h"
#include "update/novelupdater.h"

using namespace runstest;
namespace bf = testsupport::byteforms;

namespace {

class ByteFormsTest : public RunsTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        RunsTest::SetUp();
        ctx->settings.MultGetNums = QString::number(GetParam());
    }

    // The stored chapter's text between the body markers, its entities read (a character GBK lacks is stored as
    // one).
    QString storedText(const QString& novel, qint64 id)
    {
        const QString page = core::DecodePage(data.read("chm/" + novel + "/" + QString::number(id) + ".htm"));
        return core::DecodeHtmlEntities(
            core::GetBetween(page, QStringLiteral("<!--BookContent Start-->"), QStringLiteral("<!--BookContent End-->")));
    }
};

// The contents page carries the sample as the title of its last link, the first chapter's page in its text: both in
// the row's form. A contents page cut inside that title loses that one link, whose end never came; the chapter before
// it is read, and a chapter cut inside its last character is stored with one U+FFFD there.
TEST_P(ByteFormsTest, ContentsPagesAndChaptersReadAsTheyDeclare)
{
    const QList<bf::Row> rows = bf::rows();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const bf::Row& row = rows[i];
        SCOPED_TRACE(row.name);
        const QString id = QStringLiteral("0007%1").arg(i, 2, 10, QLatin1Char('0'));
        const QString folder = "/bf" + QString::number(i);
        const QString contentsHead = "<!--LIST START--><a href=\"" + folder + "/c1.htm\">楔子</a><br><a href=\"" +
                                     folder + "/c2.htm\">";
        server.addBytes(folder + "/list.htm",
                        bf::bytesOf(row, [&](const QString& d) { return bf::htmlHead(d) + contentsHead; },
                                    "</a><br><!--LIST END--></body></html>"),
                        bf::contentType(row));
        const auto chapterHead = [](const QString& text) {
            return [text](const QString& d) { return bf::htmlHead(d) + "<div id=content>" + text; };
        };
        server.addBytes(folder + "/c1.htm", bf::bytesOf(row, chapterHead("楔子的正文。"), "</div></body></html>"),
                        bf::contentType(row));
        const bf::Row whole{row.name, row.encoding, row.mark, row.declared, row.header};
        server.addBytes(folder + "/c2.htm", bf::bytesOf(whole, chapterHead("第二回："), "</div></body></html>"),
                        bf::contentType(row));
        addNovel(id, url(folder + "/list.htm"));
        update(id);

        const QString sample = bf::expectedSample(row);
        const bool cut = row.broken == bf::Break::Cut;
        EXPECT_EQ(value("select group_concat(Title, '|') from (select Title from book_novelcontent where NovelID=? and "
                        "WordNums>0 order by displayorder)",
                        {id})
                      .toString(),
                  cut ? QStringLiteral("楔子") : QStringLiteral("楔子|") + sample);
        const QString first = storedText(id, idOf(id, "楔子"));
        EXPECT_TRUE(first.contains("楔子的正文。" + sample)) << first.toStdString();
        if (!cut) {
            EXPECT_TRUE(storedText(id, idOf(id, sample)).contains("第二回：" + bf::kSample));
        }
        const QString status = view.statuses.last();
        EXPECT_TRUE(status.startsWith(GetParam() == 1 ? "《测试小说》更新完毕" : "更新完成")) << status.toStdString();
        EXPECT_FALSE(status.contains("失败")) << status.toStdString();
        EXPECT_FALSE(state.DownListHtml.contains(update::NovelUpdater::undecodableText()));
    }
}

// Chapters served in UTF-8 that GBK holds only in part (emoji, U+FFFD, Hangul, characters outside the BMP, in any
// mix): each is stored whole in GB on both paths, every character GBK lacks as one entity, its row beside it.
TEST_P(ByteFormsTest, ChaptersOfWhatGbkLacksAreStoredWhole)
{
    namespace hard = testsupport::hardtexts;
    const QList<hard::Text> texts = hard::texts();
    QString list = "<html><head><meta charset=utf-8></head><body><!--LIST START-->";
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const QString path = "/hard/c" + QString::number(i) + ".htm";
        list += "<a href=\"" + path + "\">第" + QString::number(i + 1) + "章</a><br>";
        server.addBytes(path,
                        ("<html><head><meta charset=utf-8></head><body><div id=content>" + texts[i].text +
                         "</div></body></html>")
                            .toUtf8(),
                        "text/html; charset=utf-8");
    }
    server.addBytes("/hard/list.htm", (list + "<!--LIST END--></body></html>").toUtf8(), "text/html; charset=utf-8");
    addNovel("000801", url("/hard/list.htm"));
    update("000801");
    for (qsizetype i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i].name);
        const qint64 id = idOf("000801", "第" + QString::number(i + 1) + "章");
        ASSERT_GT(id, 0);
        const QByteArray bytes = data.read("chm/000801/" + QString::number(id) + ".htm");
        EXPECT_EQ(core::PageFormOf(bytes), core::PageForm::Gbk);
        EXPECT_FALSE(bytes.contains('\0'));
        EXPECT_TRUE(hard::readsAsStrictGbk(bytes));
        EXPECT_EQ(hard::characters(storedText("000801", id)), hard::characters(texts[i].text));
        EXPECT_GT(value("select WordNums from book_novelcontent where id=?", {id}).toLongLong(), 0);
    }
    EXPECT_FALSE(view.statuses.last().contains("失败")) << view.statuses.last().toStdString();
}

// A chapter no charset reads is refused alike on both paths, with the same words, and stores nothing.
TEST_P(ByteFormsTest, BytesNoCharsetReadsAreRefusedAlikeOnBothPaths)
{
    QByteArray noise("<html><head><meta charset=utf-8></head><body><div id=content>");
    for (int i = 0; i < 200; ++i)
        noise += QByteArray("\xFF\x80\xFE\x20\xC3\x28", 6);
    server.addBytes("/nz/c1.htm", noise + "</div></body></html>", "text/html; charset=utf-8");
    server.addBytes("/nz/list.htm",
                    "<html><body><!--LIST START--><a href=\"/nz/c1.htm\">ch1</a><!--LIST END--></body></html>",
                    "text/html; charset=utf-8");
    addNovel("000799", url("/nz/list.htm"));
    update("000799");
    EXPECT_EQ(count("NovelID='000799' and WordNums>0"), 0);
    EXPECT_TRUE(state.DownListHtml.contains("<tr><td>ch1</td><td>" + download::ChapterPage::undecodableText()))
        << state.DownListHtml.toStdString();
    EXPECT_TRUE(view.statuses.last().contains("1个章节下载失败")) << view.statuses.last().toStdString();
}

// Answers that are no text, through an update and through 重新下载 › 章节内容, with one slot and four: a picture,
// whatever its type says, is a picture chapter (the file beside a page that shows it); UTF-16 without a mark is
// read as the text it is; compressed, random and NUL-bearing bytes are refused as "网页内容不是文本", store
// nothing and are no new chapter.
TEST_P(ByteFormsTest, OnlyTextIsStoredAsTextAndAPictureAsAPicture)
{
    namespace nt = testsupport::nottext;
    const QString body = QStringLiteral("<div id=content>第一章 山中天下大事</div></body></html>");
    const QList<nt::Answer> rows = nt::answers("<html><head><title>章</title></head><body>" + body,
                                               "<html><head><meta charset=utf-16><title>章</title></head><body>" + body);
    QString contents = "<html><body><!--LIST START-->";
    for (qsizetype i = 0; i < rows.size(); ++i) {
        server.addBytes("/nt/c" + QString::number(i) + ".htm", rows[i].bytes, rows[i].contentType);
        contents += "<a href=\"/nt/c" + QString::number(i) + ".htm\">第" + QString::number(i + 1) + "章</a><br>";
    }
    server.addBytes("/nt/list.htm", (contents + "<!--LIST END--></body></html>").toUtf8(), "text/html; charset=utf-8");
    addNovel("000801", url("/nt/list.htm"));

    const auto check = [&](bool again) -> int {
        int stored = 0, refused = 0;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const nt::Answer& row = rows[i];
            SCOPED_TRACE(std::string(row.name) + (again ? " (重新下载)" : ""));
            const QString title = "第" + QString::number(i + 1) + "章";
            const qint64 id = idOf("000801", title);
            if (row.kind == nt::Kind::NotText) {
                if (again && id <= 0)
                    continue; // one by one, a refused new chapter got no row to ask again
                ++refused;
                EXPECT_EQ(count("NovelID='000801' and Title=? and WordNums>0", {title}), 0);
                EXPECT_FALSE(QFile::exists(data.file("chm/000801/" + QString::number(id) + ".htm")));
                EXPECT_TRUE(state.DownListHtml.contains("<tr><td>" + title + "</td><td>" + nt::kReason + "</td>"))
                    << state.DownListHtml.mid(state.DownListHtml.indexOf("failedchapters"), 600).toStdString();
                continue;
            }
            ++stored;
            EXPECT_GT(id, 0);
            EXPECT_EQ(count("NovelID='000801' and Title=? and WordNums>0", {title}), 1);
            if (row.kind == nt::Kind::Text) {
                EXPECT_EQ(storedText("000801", id), "第一章 山中天下大事");
                continue;
            }
            const QString picture = "000801_" + QString::number(id) + "_0" + row.extension;
            EXPECT_EQ(data.read("chm/000801/" + picture), row.bytes);
            EXPECT_TRUE(storedText("000801", id).contains("<img src=" + picture + " border=0>"))
                << storedText("000801", id).toStdString();
        }
        const QString status = view.statuses.last();
        if (refused > 0)
            EXPECT_TRUE(status.contains(QString::number(refused) + "个章节下载失败：" + nt::kReason)) << status.toStdString();
        else
            EXPECT_FALSE(status.contains("失败")) << status.toStdString();
        return stored;
    };
    update("000801");
    const int stored = check(false);
    EXPECT_EQ(state.NewContentNums, stored);

    // Asked again, each chapter's answer is read alike.
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (rows[i].kind != nt::Kind::NotText)
            QFile::remove(data.file("chm/000801/" + QString::number(idOf("000801", "第" + QString::number(i + 1) + "章")) +
                                    ".htm"));
    selectNovel("000801");
    QList<qint64> ids;
    for (const auto& row : list.rows)
        ids << row.data.id;
    list.select(ids);
    service->reDownloader().extContentReNew_Click();
    check(true);
}

// A contents page that is no text says so (never "目录开始标志没有找到", which would send the user to the markers);
// one in UTF-16 without a mark gives its chapters.
TEST_P(ByteFormsTest, AContentsPageThatIsNoTextSaysSo)
{
    namespace nt = testsupport::nottext;
    const QString list = QStringLiteral("<body><!--LIST START--><a href=\"/ntc/c.htm\">第一章 山中</a><!--LIST END-->"
                                        "</body></html>");
    const QList<nt::Answer> rows = nt::answers("<html><head><title>目录</title></head>" + list,
                                               "<html><head><meta charset=utf-16><title>目录</title></head>" + list);
    server.addBytes("/ntc/c.htm", chapterPage("第一章 山中"), "text/html; charset=utf-8");
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const nt::Answer& row = rows[i];
        SCOPED_TRACE(row.name);
        const QString id = QStringLiteral("0008%1").arg(i + 10);
        server.addBytes("/ntc/list" + QString::number(i) + ".htm", row.bytes, row.contentType);
        addNovel(id, url("/ntc/list" + QString::number(i) + ".htm"));
        update(id);
        const QString status = view.statuses.last();
        if (row.kind == nt::Kind::Text) {
            EXPECT_EQ(count("NovelID=? and Title='第一章 山中' and WordNums>0", {id}), 1) << status.toStdString();
            continue;
        }
        EXPECT_EQ(count("NovelID=?", {id}), 0);
        EXPECT_TRUE(status.contains(nt::kReason)) << status.toStdString();
        EXPECT_FALSE(status.contains("目录开始标志")) << status.toStdString();
        EXPECT_TRUE(state.DownListHtml.contains(nt::kReason));
    }
}

// With the default cleaning, a chapter in GB, UTF-8 or UTF-16 keeps the text after a comment a browser closes early
// and shows a textarea's markup as text; a page that declares its charset is stored however many stray control bytes
// it holds (the controls dropped), and so is a contents page, with one slot and with four.
TEST_P(ByteFormsTest, DeclaredPagesWithStrayControlsAndEarlyClosedCommentsKeepEveryCharacter)
{
    const QString text = QStringLiteral("甲<!-->乙<!---->丙。丁<!-- x --!>戊<!-- y -->己。"
                                        "<textarea><img src=x onerror=a></textarea>庚");
    const QString shown = QStringLiteral("甲乙丙。丁戊己。<img src=x onerror=a>庚");
    // A page of mostly ASCII markup (a site's style sheet), `controls` strewn over it between ASCII characters.
    const auto page = [](const QString& meta, const QString& body, char16_t control, int controls) {
        QString style = QStringLiteral("<style>");
        for (int i = 0; i < 40; ++i)
            style += QStringLiteral(".nav%1 a { color: #336699; margin: 0 4px; }\n").arg(i);
        for (int k = 0; k < controls; ++k)
            style.insert(10 + 41 * k, QChar(control));
        return "<html><head>" + meta + style + "</style></head><body>" + body + "</body></html>";
    };
    const auto chapter = [&](const QString& meta, char16_t control, int controls) {
        return page(meta, "<div id=content>" + text + "</div>", control, controls);
    };
    const struct
    {
        const char* name;
        QByteArray bytes;
        QByteArray type;
    } forms[] = {
        {"UTF-8 in header and meta, four NULs", chapter("<meta charset=\"utf-8\">", 0, 4).toUtf8(),
         "text/html; charset=utf-8"},
        {"GBK in the meta, five 0x01", core::charset::toGbk(chapter("<meta charset=gbk>", 1, 5)), "text/html"},
        {"GB in the header, no controls", core::charset::toGbk(chapter("", 1, 0)), "text/html; charset=gb2312"},
        {"UTF-16 with its mark, three 0x02", core::charset::toUtf16LeWithBom(chapter("", 2, 3)), "text/html"},
    };
    QString contents;
    for (qsizetype i = 0; i < qsizetype(std::size(forms)); ++i) {
        const QString path = "/sc/c" + QString::number(i) + ".htm";
        server.addBytes(path, forms[i].bytes, forms[i].type);
        contents += "<a href=\"" + path + "\">第" + QString::number(i + 1) + "章</a><br>";
    }
    server.addBytes("/sc/list.htm", page("", "<!--LIST START-->" + contents + "<!--LIST END-->", 1, 30).toUtf8(),
                    "text/html; charset=utf-8");
    addNovel("000811", url("/sc/list.htm"));
    update("000811");
    for (qsizetype i = 0; i < qsizetype(std::size(forms)); ++i) {
        SCOPED_TRACE(forms[i].name);
        const qint64 id = idOf("000811", "第" + QString::number(i + 1) + "章");
        EXPECT_GT(id, 0);
        if (id <= 0)
            continue;
        EXPECT_TRUE(storedText("000811", id).contains(shown)) << storedText("000811", id).toStdString();
        const QByteArray stored = data.read("chm/000811/" + QString::number(id) + ".htm");
        EXPECT_FALSE(stored.contains('\x01') || stored.contains('\x02') || stored.contains("<img"));
    }
    EXPECT_FALSE(view.statuses.last().contains("失败")) << view.statuses.last().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Slots, ByteFormsTest, ::testing::Values(1, 4), [](const ::testing::TestParamInfo<int>& info) {
    return info.param == 1 ? std::string("OneSlot") : std::string("FourSlots");
});

} // namespace
