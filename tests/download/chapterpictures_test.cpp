/*
 * Checks how the pictures named in a chapter are fetched, stored beside its page and written into
 * its text, with a local test server as the web site. A list of names joined by || is turned into
 * web addresses, fetched one at a time or in parallel as MultGetNums says, and saved as
 * novel_chapter_position with an extension. The text then gets the local name, or the web address
 * and a mark if the picture did not come. Both ways share the stop flag, the skip setting and the
 * record of lost pictures, while the parallel one also works through a queue. The last test reads
 * picture names back from stored pages.
 */
#include "core/storage/fileroutines.h"
#include "core/text/charset.h"
#include "download/chapterpictures.h"
#include "download/chapterredownloader.h"
#include "support/markupforms.h"
#include "storefixture.h"
#include "support/nottext.h"
#include "support/scopedhook.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using download::ChapterPictures;
using testsupport::FixtureResponse;

namespace {

// Only the signature is real, the rest is filler: the checks on whether bytes are a picture, and
// of which type, go by how the data begins.
const QByteArray kGif = QByteArray("GIF89a") + QByteArray(20, '\1');
const QByteArray kJpg = QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(20, '\2');

} // namespace

// Holds the addresses the calls need: the site's root ends in a slash and the page's folder does
// not, as in the address table below.
class ChapterPicturesTest : public downloadtest::StoreFixture
{
protected:
    // A reference to the store's own object, so a clock, a turn length or a list of lost pictures
    // set on it lasts through the test.
    ChapterPictures& pictures() { return store->pictures(); }
    QString pageFolder() const { return server.url(QStringLiteral("/b")); }
    QString siteRoot() const { return server.root() + QLatin1Char('/'); }
    // Lists files only, sorted by name, and only those with the novel's prefix: pages such as
    // 12.htm and folders standing at a picture's name do not show up.
    QStringList pictureFiles() const
    {
        return QDir(novelFolder()).entryList({QStringLiteral("000003_*")}, QDir::Files, QDir::Name);
    }
};

TEST_F(ChapterPicturesTest, AbsoluteAddressTable)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"a/1.jpg", "http://h/b/a/1.jpg"},
        {"/p/2.gif", "http://h/p/2.gif"},
        {"\\p\\3.gif", "http://h/p/3.gif"},
        {"x.com/q.jpg", "http://x.com/q.jpg"},
        {"HTTPS://s/a.png", "HTTPS://s/a.png"},
        {"../up/4.jpg", "http://h/up/4.jpg"},
        {"//cdn.h.com/5.png", "http://cdn.h.com/5.png"},
        {"./6.jpg", "http://h/b/6.jpg"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChapterPictures::absoluteAddress(QString::fromUtf8(c.in), QStringLiteral("http://h/"),
                                                   QStringLiteral("http://h/b")),
                  QString::fromUtf8(c.out))
            << c.in;
}

TEST_F(ChapterPicturesTest, WholeAttributeValuesAreReplacedOnly)
{
    // A value must match as a whole: /b/a/1.jpg ends in the name and a/11.jpg resembles it, yet
    // both stay. The quotes, or their absence, are kept.
    const QString text = QStringLiteral("<img src=\"a/1.jpg\"><img src='/b/a/1.jpg'><img src=a/1.jpg>"
                                        "<img src=\"a/11.jpg\">见a/1.jpg<td background=\"a/1.jpg\">");
    EXPECT_EQ(ChapterPictures::replaceAttributeValues(text, {{QStringLiteral("a/1.jpg"), QStringLiteral("L.jpg")}}),
              QStringLiteral("<img src=\"L.jpg\"><img src='/b/a/1.jpg'><img src=L.jpg>"
                             "<img src=\"a/11.jpg\">见a/1.jpg<td background=\"L.jpg\">"));
    // Only the attributes of tags the parser reads: not words in the text, a comment, a textarea or a quoted value.
    const QString decoys = QStringLiteral("说 src=\"a/1.jpg\" 字<!-- <img src=\"a/1.jpg\"> --><textarea><img src=a/1.jpg>"
                                          "</textarea><a title='src=\"a/1.jpg\"' href=x>链</a><img alt=\"甲>乙\" "
                                          "SRC='a/1.jpg'>");
    // The expected text is built by changing the one upper-case SRC, which the case-sensitive
    // replace finds once; the lower-case decoys must come through untouched. The > inside the alt
    // value must not end the tag early.
    EXPECT_EQ(ChapterPictures::replaceAttributeValues(decoys, {{QStringLiteral("a/1.jpg"), QStringLiteral("L.jpg")}}),
              QString(decoys).replace(QStringLiteral("SRC='a/1.jpg'"), QStringLiteral("SRC='L.jpg'")));
}

// A picture that did not come keeps its web address in double quotes, whatever quotes it had, with the mark after it;
// the mark follows the chapter to its real id as the files do.
TEST_F(ChapterPicturesTest, ALostPictureKeepsItsWebAddressAndItsMarkFollowsTheChapter)
{
    // Each entry gives the name as the text has it, then the web address, then the file name the
    // picture would have had.
    const QVector<std::pair<QString, std::pair<QString, QString>>> lost = {
        {QStringLiteral("a/1.jpg"), {QStringLiteral("http://h/b/a/1.jpg"), QStringLiteral("000003_4_0.jpg")}}};
    EXPECT_EQ(ChapterPictures::markLostPictures(
                  QStringLiteral("<img src='a/1.jpg' alt=x><img src=a/1.jpg><td background=\"a/1.jpg\">"), lost),
              QStringLiteral("<img src=\"http://h/b/a/1.jpg\" data-pelvora-lost=\"000003_4_0.jpg\" alt=x>"
                             "<img src=\"http://h/b/a/1.jpg\" data-pelvora-lost=\"000003_4_0.jpg\">"
                             "<td background=\"http://h/b/a/1.jpg\" data-pelvora-lost=\"000003_4_0.jpg\">"));

    // Only picture 1 has a file. Picture 2 is lost, so just its mark can change; having no file to
    // rename must not stop that.
    data.write(QStringLiteral("chm/000003/000003_4_1.gif"), "GIF89a");
    // Chapter 40 begins with the same digit as chapter 4. Its name must stay, so the id has to be
    // matched up to the underscore.
    QString page = QStringLiteral("<img src=\"000003_4_1.gif\"><img src=\"http://h/2.jpg\" "
                                  "data-pelvora-lost=\"000003_4_2.jpg\"><img data-pelvora-lost=\"000003_40_1.jpg\">");
    // Chapter 4 becomes 7 both in the file names on disk and in the page, which is changed in
    // place; doing only one would leave the page pointing at files that are not there.
    ChapterPictures::renamePictureId(novelFolder(), QStringLiteral("000003"), 4, 7, page);
    EXPECT_EQ(page, QStringLiteral("<img src=\"000003_7_1.gif\"><img src=\"http://h/2.jpg\" "
                                   "data-pelvora-lost=\"000003_7_2.jpg\"><img data-pelvora-lost=\"000003_40_1.jpg\">"));
    EXPECT_EQ(pictureFiles(), QStringList({"000003_7_1.gif"}));
}

TEST_F(ChapterPicturesTest, OneAtATimeFetchesEachAddressOnceAndNamesByPosition)
{
    server.addBytes("/b/a/1.jpg", kJpg, "image/jpeg");
    server.addBytes("/p/2.gif", kGif, "image/gif");
    QString text = QStringLiteral("<img src=a/1.jpg>x<img src=\"a/1.jpg\"><img src=/p/2.gif>");
    // The number in a file's name is the place in this list, and a repeated address still takes up
    // its place: a/1.jpg is 0 and again 1, so /p/2.gif becomes 000003_12_2.gif and no 12_1 exists.
    // Both tags for a/1.jpg point to the one file.
    pictures().DownloadChapterPictures(text, QStringLiteral("a/1.jpg||a/1.jpg||/p/2.gif||"), 12, siteRoot(),
                                       pageFolder(), false);
    EXPECT_EQ(server.hits("/b/a/1.jpg"), 1);
    EXPECT_EQ(server.hits("/p/2.gif"), 1);
    EXPECT_EQ(pictureFiles(), QStringList({"000003_12_0.jpg", "000003_12_2.gif"}));
    EXPECT_EQ(text, QStringLiteral("<img src=000003_12_0.jpg>x<img src=\"000003_12_0.jpg\"><img src=000003_12_2.gif>"));
    EXPECT_TRUE(statusTexts.contains(QStringLiteral("正在下载图片\"") + server.url("/b/a/1.jpg") + "\""));
}

TEST_F(ChapterPicturesTest, BackgroundsUnknownTypesAndMissingPictures)
{
    server.addStatus("/b/gone.jpg", 404);
    server.addBytes("/b/bg.jpg", kJpg, "image/jpeg");
    // One at a time, a name without a known picture extension is left as it stands and is not
    // counted as lost; only gone.jpg is. The parallel way does take attachments, as a later test
    // shows.
    QString text = QStringLiteral("<img src=gone.jpg><img src=attachment.php?id=1><img src=noext>");
    pictures().DownloadChapterPictures(text, QStringLiteral("gone.jpg||attachment.php?id=1||noext||"), 12, siteRoot(),
                                       pageFolder(), false);
    // A picture that could not be fetched leaves no file (an error page is no picture): the text keeps its web
    // address, never a local file that is not there, and its mark names the file, so the missing-picture command
    // finds the chapter later. Why it failed is kept for the run to tell.
    EXPECT_TRUE(pictureFiles().isEmpty());
    EXPECT_EQ(text, "<img src=\"" + server.url("/b/gone.jpg") +
                        "\" data-pelvora-lost=\"000003_12_0.jpg\"><img src=attachment.php?id=1><img src=noext>");
    ASSERT_EQ(pictures().lost().size(), 1);
    EXPECT_EQ(pictures().lost()[0].address, server.url("/b/gone.jpg"));
    EXPECT_EQ(pictures().lost()[0].why, QStringLiteral("图片不存在（HTTP 404）"));

    QString background = QStringLiteral("<td background=\"bg.jpg\">");
    // The last argument says these are backgrounds. Their names get a b after the chapter id, so
    // background 0 and picture 0 of chapter 12 do not overwrite each other.
    pictures().DownloadChapterPictures(background, QStringLiteral("bg.jpg||"), 12, siteRoot(), pageFolder(), true);
    EXPECT_EQ(pictureFiles(), QStringList({"000003_12b_0.jpg"}));
    EXPECT_EQ(background, QStringLiteral("<td background=\"000003_12b_0.jpg\">"));
}

TEST_F(ChapterPicturesTest, AddressWithDotsCannotLeaveTheNovelFolder)
{
    server.addBytes("/up/x.jpg", kJpg, "image/jpeg");
    // Only the first name ends in a picture extension. The third has .jpg in the middle of its
    // path but ends in y. Files are named from ids and positions, so the dots in an address never
    // reach a path on disk.
    QString text =
        QStringLiteral("<img src=\"../up/x.jpg\"><img src=\"../../../../etc/passwd\"><img src=\"a.jpg/../../y\">");
    pictures().DownloadChapterPictures(text, QStringLiteral("../up/x.jpg||../../../../etc/passwd||a.jpg/../../y||"), 5,
                                       siteRoot(), pageFolder(), false);
    EXPECT_EQ(server.hits("/up/x.jpg"), 1);
    EXPECT_EQ(pictureFiles(), QStringList({"000003_5_0.jpg"}));
    EXPECT_EQ(QDir(data.path()).entryList(QDir::Files).size(), 1); // only pim.mdb
    EXPECT_TRUE(text.startsWith(QStringLiteral("<img src=\"000003_5_0.jpg\">")));

    // A novel id that is no folder name of the chapter store stores nothing.
    state.CurNovel.NovelID = QStringLiteral("..");
    QString other = QStringLiteral("<img src=\"../up/x.jpg\">");
    pictures().DownloadChapterPictures(other, QStringLiteral("../up/x.jpg||"), 6, siteRoot(), pageFolder(), false);
    // The count is still 1 from the call above: with an unusable novel id not even a request is
    // sent, and the text is left as it was.
    EXPECT_EQ(server.hits("/up/x.jpg"), 1);
    EXPECT_EQ(other, QStringLiteral("<img src=\"../up/x.jpg\">"));
}

TEST_F(ChapterPicturesTest, LargePictureIsStoredWhole)
{
    // What is checked is the size, not the pace: the longest limit the settings allow, which no busy machine
    // reaches for 20 MB from the loopback server (the test's own limit of 5 s was passed at a load of 25).
    ctx->settings.NovelConnTimeOut = QStringLiteral("200");
    // 24 bytes of a JPEG's start and 20 MB of filler, 20,971,544 bytes in all; a picture cut off
    // on the way would show in the size.
    QByteArray big = kJpg;
    big.append(QByteArray(20 * 1024 * 1024, '\x55'));
    server.addBytes("/b/big.jpg", big, "image/jpeg");
    QString text = QStringLiteral("<img src=big.jpg>");
    pictures().DownloadChapterPictures(text, QStringLiteral("big.jpg||"), 7, siteRoot(), pageFolder(), false);
    EXPECT_EQ(readBytes(QStringLiteral("chm/000003/000003_7_0.jpg")).size(), big.size());
    EXPECT_EQ(pictureFiles(), QStringList({"000003_7_0.jpg"}));
}

TEST_F(ChapterPicturesTest, TypeFromBytesAndExistingPicturesInBothModes)
{
    // With this setting the extension comes from the bytes: a.jpg is served as image/jpeg but
    // holds a GIF, so both the file and the text must end in .gif.
    ctx->settings.bIsJudgePicExt = QStringLiteral("1");
    server.addBytes("/b/a.jpg", kGif, "image/jpeg");
    server.addBytes("/b/keep.jpg", kJpg, "image/jpeg");
    // These stand where keep.jpg would go, at position 1, once for each mode's chapter id.
    data.write(QStringLiteral("chm/000003/000003_4_1.jpg"), "mine");
    data.write(QStringLiteral("chm/000003/000003_8_1.jpg"), "mine");
    state.bIsSkipExistPic = true;
    for (const char* tasks : {"1", "5"}) {
        ctx->settings.MultGetNums = QString::fromLatin1(tasks);
        // Each mode has its own chapter, so files the first one saved cannot count as existing
        // pictures for the second.
        const qint64 id = ctx->settings.MultGetNums == QStringLiteral("1") ? 4 : 8;
        QString text = QStringLiteral("<img src=a.jpg><img src=keep.jpg>");
        pictures().DownloadChapterPictures(text, QStringLiteral("a.jpg||keep.jpg||"), id, siteRoot(), pageFolder(),
                                           false);
        // A skipped picture still gets its local name in the text, although nothing was fetched
        // for it.
        EXPECT_EQ(text, QStringLiteral("<img src=000003_%1_0.gif><img src=000003_%1_1.jpg>").arg(id)) << tasks;
        EXPECT_EQ(readBytes(QStringLiteral("chm/000003/000003_%1_0.gif").arg(id)), kGif) << tasks;
        EXPECT_EQ(readBytes(QStringLiteral("chm/000003/000003_%1_1.jpg").arg(id)), QByteArray("mine")) << tasks;
    }
    EXPECT_EQ(server.hits("/b/keep.jpg"), 0);
    // Once for each mode. No file stood at its place, so skipping did not apply.
    EXPECT_EQ(server.hits("/b/a.jpg"), 2);
}

// A picture is kept only when its bytes are one, one at a time and in parallel: 20,000 random bytes answered as a PNG
// and an error page answered for a JPEG leave no file; the text keeps their web addresses with the mark of a picture
// that did not come, and why is kept for the run to tell.
TEST_F(ChapterPicturesTest, BytesThatAreNoPictureAreNotKept)
{
    // The content type claims a PNG, but the bytes decide, not the header.
    server.addBytes("/b/noise.png", testsupport::nottext::randomBytes(20000, 11), "image/png");
    server.addBytes("/b/gone.jpg", "<html><body>404 图片不存在</body></html>", "image/jpeg");
    server.addBytes("/b/real.gif", kGif, "image/gif");
    for (const char* tasks : {"1", "5"}) {
        SCOPED_TRACE(tasks);
        ctx->settings.MultGetNums = QString::fromLatin1(tasks);
        const qint64 id = tasks[0] == '1' ? 11 : 12;
        // Emptied before each mode, so the count of 2 below belongs to this mode alone.
        pictures().clearLost();
        QString text = QStringLiteral("<img src=noise.png><img src=gone.jpg><img src=real.gif>");
        pictures().DownloadChapterPictures(text, QStringLiteral("noise.png||gone.jpg||real.gif||"), id, siteRoot(),
                                           pageFolder(), false);
        EXPECT_EQ(pictureFiles().filter(QStringLiteral("000003_%1_").arg(id)),
                  QStringList{QStringLiteral("000003_%1_2.gif").arg(id)});
        // The two addresses are put in by one call and the id by the next, which fills each %3. A
        // lost picture's mark keeps the extension from its address, as no picture bytes came to
        // tell another.
        EXPECT_EQ(text, QStringLiteral("<img src=\"%1\" data-pelvora-lost=\"000003_%3_0.png\"><img src=\"%2\" "
                                       "data-pelvora-lost=\"000003_%3_1.jpg\"><img src=000003_%3_2.gif>")
                            .arg(server.url("/b/noise.png"), server.url("/b/gone.jpg"))
                            .arg(id));
        ASSERT_EQ(pictures().lost().size(), 2);
        for (const auto& lost : pictures().lost())
            EXPECT_EQ(lost.why, ChapterPictures::notPictureText());
    }
}

TEST_F(ChapterPicturesTest, ParallelModeRequestsTogetherAndTakesAttachments)
{
    ctx->settings.MultGetNums = QStringLiteral("5");
    // Answers come 150 ms late, so in this mode several requests are open at the same time.
    FixtureResponse slow;
    slow.body = kJpg;
    slow.contentType = "image/jpeg";
    slow.delayMs = 150;
    for (int i = 0; i < 4; ++i)
        server.add(QStringLiteral("/b/%1.jpg").arg(i), slow);
    // The address ends in .php, so its extension says nothing; the file becomes 000003_9_4.gif
    // because the bytes are a GIF.
    server.addBytes("/b/attachment.php", kGif, "image/gif");
    server.addStatus("/b/404.png", 404);
    QString text = QStringLiteral("<img src=0.jpg><img src=1.jpg><img src=2.jpg><img src=3.jpg>"
                                  "<img src=attachment.php?a=1><img src=404.png>");
    pictures().DownloadChapterPictures(text,
                                       QStringLiteral("0.jpg||1.jpg||2.jpg||3.jpg||attachment.php?a=1||404.png||"), 9,
                                       siteRoot(), pageFolder(), false);
    // The picture at position 5 answered 404 and has no file, but its place is still used: the
    // mark below names 000003_9_5.png.
    EXPECT_EQ(pictureFiles(),
              QStringList({"000003_9_0.jpg", "000003_9_1.jpg", "000003_9_2.jpg", "000003_9_3.jpg", "000003_9_4.gif"}));
    EXPECT_TRUE(text.contains("<img src=000003_9_4.gif><img src=\"" + server.url("/b/404.png") +
                              "\" data-pelvora-lost=\"000003_9_5.png\">"))
        << text.toStdString();
    ASSERT_EQ(pictures().lost().size(), 1);
    EXPECT_EQ(pictures().lost()[0].why, QStringLiteral("图片不存在（HTTP 404）"));
    // A failed picture must also count as finished, or the wait for the queue would not end.
    EXPECT_TRUE(pictures().IsPictureQueueDone());
    EXPECT_TRUE(statusTexts.contains(QStringLiteral("图片\"") + server.url("/b/404.png") +
                                     QStringLiteral("\"下载失败，下载下一图片中...")));
}

TEST_F(ChapterPicturesTest, ParallelModeFollowsWebRedirectsOnly)
{
    ctx->settings.MultGetNums = QStringLiteral("5");
    ctx->settings.NovelConnTimeOut = QStringLiteral("3");
    server.addBytes("/cdn/1.jpg", kJpg, "image/jpeg");
    server.addRedirect("/b/moved.jpg", server.url("/cdn/1.jpg").toUtf8());
    // A redirect to the file scheme would make the program read its own disk and store the result
    // as a picture, so it counts as a failed download.
    server.addRedirect("/b/local.jpg", "file:///etc/hostname");
    QString text = QStringLiteral("<img src=moved.jpg><img src=local.jpg>");
    pictures().DownloadChapterPictures(text, QStringLiteral("moved.jpg||local.jpg||"), 4, siteRoot(), pageFolder(),
                                       false);
    // The redirected picture is named by its place in the chapter's list, not by the address it
    // was finally fetched from.
    EXPECT_EQ(pictureFiles(), QStringList({"000003_4_0.jpg"}));
    EXPECT_EQ(server.hits("/cdn/1.jpg"), 1);
    EXPECT_TRUE(statusTexts.contains(QStringLiteral("图片\"") + server.url("/b/local.jpg") +
                                     QStringLiteral("\"下载失败，下载下一图片中...")));
}

TEST_F(ChapterPicturesTest, ParallelPictureThatCannotBeWrittenIsReportedFailed)
{
    ctx->settings.MultGetNums = QStringLiteral("5");
    // With skipping on, whatever stands at the target name could pass for a picture already there,
    // and the write under test would not be tried.
    state.bIsSkipExistPic = false;
    server.addBytes("/b/1.jpg", kJpg, "image/jpeg");
    ASSERT_TRUE(QDir().mkpath(novelFolder() + QStringLiteral("/000003_4_0.jpg"))); // a folder where the file goes
    QString text = QStringLiteral("<img src=1.jpg>");
    pictures().DownloadChapterPictures(text, QStringLiteral("1.jpg||"), 4, siteRoot(), pageFolder(), false);
    const QString address = server.url("/b/1.jpg");
    // The server answered properly, so success must be reported by what reached the disk and not
    // by the answer. The check after this one makes sure that both messages do not appear.
    EXPECT_TRUE(
        statusTexts.contains(QStringLiteral("图片\"") + address + QStringLiteral("\"下载失败，下载下一图片中...")));
    EXPECT_FALSE(
        statusTexts.contains(QStringLiteral("图片\"") + address + QStringLiteral("\"下载成功，下载下一图片中...")));
}

TEST_F(ChapterPicturesTest, ParallelTimeOutGrowsWithEveryPictureReceived)
{
    ctx->settings.NovelConnTimeOut = QStringLiteral("30");
    ctx->settings.MultGetNums = QStringLiteral("5");
    for (int i = 0; i < 3; ++i)
        server.addBytes(QStringLiteral("/b/%1.jpg").arg(i), kJpg, "image/jpeg");
    FixtureResponse never;
    never.neverAnswer = true;
    server.add(QStringLiteral("/b/late.jpg"), never);
    // The clock jumps to 32 s once the three pictures are in, then to 34 s: the fourth waits up to 30 + 3 s.
    qint64 now = 100;
    QList<qint64> seenAt;
    // The download reads its seconds from this hook, so a wait of half a minute is played through
    // without real time passing.
    const testsupport::ScopedHook clock(pictures().clockSeconds, [&] { return now; });
    // Short turns, because the clock moves only in the yield hook, once in each turn.
    pictures().turnMilliseconds = 5;
    const testsupport::ScopedHook jumps(ctx->yieldHook, [&] {
        // The clock may jump only when the three pictures are saved and the late one has been
        // asked for; earlier, the jump would time out pictures still on their way. The time is
        // noted before the jump, so the list begins 100, 132.
        if (server.hits("/b/late.jpg") == 1 && QDir(novelFolder()).entryList(QDir::Files).size() == 3) {
            seenAt << now;
            now = now < 132 ? 132 : 134;
        }
    });
    QString text = QStringLiteral("<img src=0.jpg><img src=1.jpg><img src=2.jpg><img src=late.jpg>");
    pictures().DownloadChapterPictures(text, QStringLiteral("0.jpg||1.jpg||2.jpg||late.jpg||"), 1, siteRoot(),
                                       pageFolder(), false);
    // The limit is 30 s plus 1 s for each of the three pictures, 33 s in all. At 132 only 32 s
    // have passed, so there is another turn; at 134 it is 34 s and the picture is given up. With a
    // fixed limit of 30 s the turn at 132 would already have ended the wait.
    ASSERT_GE(seenAt.size(), 2);
    EXPECT_EQ(seenAt[1], 132); // still waiting at 32 s
    EXPECT_EQ(pictureFiles().size(), 3);
    EXPECT_TRUE(statusTexts.contains(QStringLiteral("图片\"") + server.url("/b/late.jpg") +
                                     QStringLiteral("\"下载失败，下载下一图片中...")));
    EXPECT_TRUE(pictures().IsPictureQueueDone());
}

TEST_F(ChapterPicturesTest, ParallelStopGivesUpEveryWaitingPicture)
{
    ctx->settings.MultGetNums = QStringLiteral("5");
    FixtureResponse never;
    never.neverAnswer = true;
    server.add(QStringLiteral("/b/a.jpg"), never);
    server.add(QStringLiteral("/b/b.jpg"), never);
    pictures().turnMilliseconds = 5;
    int turns = 0;
    // The server never answers, so the stop is the only thing that can end the wait this early.
    // Setting it from the yield hook acts like a user pressing stop while the download is running.
    const testsupport::ScopedHook stopAtTheThirdTurn(ctx->yieldHook, [&] {
        if (++turns == 3)
            state.bIsStop = true;
    });
    QString text = QStringLiteral("<img src=a.jpg><img src=b.jpg>");
    // The queue is filled by hand to test the parallel part alone: each record carries the web
    // address and, last, the full path to save to.
    state.PicQueue = {update::LinkRecord{0, server.url("/b/a.jpg"), {}, {}, 0, novelFolder() + "/x_0.jpg"},
                      update::LinkRecord{0, server.url("/b/b.jpg"), {}, {}, 0, novelFolder() + "/x_1.jpg"}};
    // Lists the file names in the same order as the queue. It is passed as a variable because the
    // call may change a name once the picture's type is known.
    QString names = QStringLiteral("x_0.jpg||x_1.jpg||");
    pictures().DownloadQueuedPictures(names);
    EXPECT_TRUE(pictures().IsPictureQueueDone());
    EXPECT_TRUE(pictureFiles().isEmpty());

    // An empty queue, or one whose pictures are all on disk, sends nothing.
    state.bIsStop = false;
    // The stop flag is lifted before this, so it is the queue and not the flag that keeps requests
    // from being sent.
    const int before = server.requests().size();
    // The empty address marks a picture that is already on disk and needs no request.
    state.PicQueue = {update::LinkRecord{0, QString(), {}, {}, 0, novelFolder() + "/x_0.jpg"}};
    pictures().DownloadQueuedPictures(names);
    state.PicQueue.clear();
    pictures().DownloadQueuedPictures(names);
    EXPECT_EQ(server.requests().size(), before);
}

// A stored chapter's own pictures are the names its tags' picture, background and lost-picture attributes give, in
// every form the markup may stand in and whatever the page's encoding; a name in the text, a comment or a quoted
// value is none.
TEST(ChapterReDownloaderTest, PictureNamesAreTheOnesTheStoredPageShows)
{
    QString forms;
    for (const testsupport::markupforms::Form& f : testsupport::markupforms::forms())
        forms += f.markup;
    // Pictures 9, 8 and 6 stand in plain text, in a comment and inside a quoted title, so none of
    // them may be listed. Picture 2 follows an alt value holding a >, picture 3 is a background
    // and picture 4 is named only by a lost mark. 000003_70_5.jpg belongs to chapter 70, not 7.
    const QString body =
        QStringLiteral("第1章<img src=\"000003_7_1.jpg\">说 src=\"000003_7_9.jpg\" 字<!-- <img src=000003_7_8.jpg> -->") +
        forms +
        QStringLiteral("<a title='<img src=\"000003_7_6.jpg\">' href=x>链</a><IMG ALT=\"a>b\" SRC='000003_7_2.jpg'>"
                       "<td background=000003_7_3.jpg><img src=\"http://h/p.jpg\" data-pelvora-lost=\"000003_7_4.jpg\">"
                       "<img src=\"000003_70_5.jpg\">");
    const QString page = QStringLiteral("<html><head><meta charset=\"%1\"><title>第1章</title></head><body>"
                                        "<!--BookContent Start-->%2<!--BookContent End--></body></html>");
    // The same page in three encodings, each with a matching declaration; the UTF-16 one also
    // starts with a byte order mark. The names must not depend on which one is read.
    const QList<std::pair<QByteArray, const char*>> files = {
        {core::charset::toGbk(page.arg("gb2312", body)), "gb"},
        {page.arg("utf-8", body).toUtf8(), "utf-8"},
        {core::charset::toUtf16LeWithBom(page.arg("utf-16", body)), "utf-16"},
    };
    QTemporaryDir dir;
    for (const auto& [bytes, name] : files) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QString::fromLatin1(name) + ".htm");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // Closed before reading, since the bytes may still be in the file object's buffer until
        // then.
        file.close();
        // The list follows the order of the page, and whatever the shared forms add must not bring
        // in a fifth name.
        EXPECT_EQ(download::ChapterReDownloader::pictureNames(core::ReadPageFile(path), "000003", 7),
                  QStringList({"000003_7_1.jpg", "000003_7_2.jpg", "000003_7_3.jpg", "000003_7_4.jpg"}));
    }
}
