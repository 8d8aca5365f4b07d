// Every byte form a site serves, through a real update with one slot and with four: the contents page and the chapter
// are read by the one charset decision, so a broken character is one U+FFFD in the title or the text, never GB
// mojibake, never a refused page, never a chapter stored on one path and refused on the other.
#include "runsfixture.h"

#include "core/fileroutines.h"
#include "core/stringroutines.h"
#include "download/chapterpage.h"
#include "support/byteforms.h"
#include "support/hardtexts.h"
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
        EXPECT_TRUE(status.startsWith(GetParam() == 1 ? "<<测试小说>>更新完毕" : "更新完成")) << status.toStdString();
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

INSTANTIATE_TEST_SUITE_P(Slots, ByteFormsTest, ::testing::Values(1, 4), [](const ::testing::TestParamInfo<int>& info) {
    return info.param == 1 ? std::string("OneSlot") : std::string("FourSlots");
});

} // namespace
