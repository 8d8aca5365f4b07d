/*
 * Tests how a downloaded chapter page becomes a database row, an HTML file in the novel's folder
 * and its picture files. Most tests put pages on the fixture's local server or pass the text
 * straight to storePage, then read back the row with column(), the file with readBytes() or
 * readGbk(), and the count of characters left in length. An id of 0 asks for a new chapter, and
 * any other id names the row to download again. Settings in ctx and the download's state are
 * changed before the call, because the store reads them while it works.
 */
#include "storefixture.h"

#include "core/html/htmlcleanup.h"
#include "core/storage/fileroutines.h"
#include "download/chaptercleaner.h"
#include "download/storedchaptertext.h"
#include "download/waitingrows.h"
#include "support/dayspan.h"
#include "update/pagedecoder.h"

#include <QDate>
#include <QDir>
#include <QFile>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using download::ChapterContentStore;
using download::ChapterPage;
using downloadtest::kNovel;
using testsupport::FixtureResponse;

namespace {

// Each picture is a file signature followed by filler. The store must only recognise the kind and
// copy the bytes, so no image that could be decoded is needed.
const QByteArray kGif = QByteArray("GIF89a") + QByteArray(20, '\1');
const QByteArray kJpg = QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(20, '\2');

// Wraps a body in a whole page whose declared charset matches the GBK bytes it returns, so that
// decoding has the same evidence as with a real site.
QByteArray gbkPage(const QString& body)
{
    return core::charset::toGbk(QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                                               "charset=gb2312\"><title>站点</title></head><body>") +
                                body + QStringLiteral("</body></html>"));
}

} // namespace

class ChapterContentStoreTest : public downloadtest::StoreFixture
{
protected:
    // Fetches and decodes a page as the download does, then stores it.
    bool fetchAndStore(const QString& path, const QString& title, qint64& id, const QString& volume = {})
    {
        const QString url = server.url(path);
        const QByteArray bytes = http->HttpGetBytes(url);
        const QString page = update::DecodeHtml(bytes, state.CurCharset, ctx->settings.charset);
        // The text lies between these two marks, so navigation before it and anything after it
        // fall away. The fetch is not checked here: a failed one runs on into the store, which has
        // to refuse it.
        return storePage(page, url, title, id, volume, QStringLiteral("<div id=content>"), QStringLiteral("</div>"));
    }
};

TEST_F(ChapterContentStoreTest, NewChapterBecomesExactlyTheExpectedFileRowAndPicture)
{
    server.addBytes("/b/1.htm",
                    gbkPage(QStringLiteral("<div id=nav>导航</div><div id=content><p class=a>第一段<br/>"
                                           "<img src=\"pic/1.jpg\">&lt;注&gt;</div><div>尾</div>")),
                    "text/html; charset=GBK");
    server.addBytes("/b/pic/1.jpg", kJpg, "image/jpeg");
    qint64 id = 0;
    // Taken before the download and asked afterwards whether it holds the stored date, so a run
    // that passes midnight does not fail.
    const testsupport::DaySpan days;
    ASSERT_TRUE(fetchAndStore("/b/1.htm", QStringLiteral("第一章 开始"), id, QStringLiteral("卷一")));
    // The table starts empty, so the first row gets id 1, and the file and picture names below are
    // built on it.
    ASSERT_EQ(id, 1);

    // Cleaning dropped the paragraph's class and its end tag and wrote the line break in the short
    // form. The picture now points to its local copy, named by the novel's folder, the chapter's
    // id and a running number from 0.
    const QString text = QStringLiteral("<p>第一段<br><img src=\"000003_1_0.jpg\">&lt;注&gt;");
    // The whole file is compared, not just parts of it: the template's text around the body, the
    // title with its space written as a reference, and the two markers that bound the text.
    const QString expected =
        QStringLiteral("<meta content=\"text/html; charset=gb2312\"><!--Pelvora样式-->第一章&nbsp;开始"
                       "<!--BookContent Start-->") +
        text + QStringLiteral("<!--BookContent End--><a href=Prior.htm>");
    EXPECT_EQ(readBytes(chapterFile(1)), core::charset::toGbk(expected));
    EXPECT_EQ(readBytes(QStringLiteral("chm/000003/000003_1_0.jpg")), kJpg);
    // The characters a reader sees: 第一段<注> and the picture; markup counts nothing.
    EXPECT_EQ(length, 7);

    EXPECT_EQ(column(1, "Title").toString(), QStringLiteral("第一章 开始"));
    EXPECT_EQ(column(1, "NovelID").toString(), kNovel);
    EXPECT_EQ(column(1, "ComeFrom").toString(), server.url("/b/1.htm"));
    EXPECT_EQ(column(1, "bIsRead").toString(), QStringLiteral("0"));
    EXPECT_EQ(column(1, "displayorder").toLongLong(), 1);
    EXPECT_EQ(column(1, "Volume").toString(), QStringLiteral("卷一"));
    // The row keeps the same count that the call handed back.
    EXPECT_EQ(column(1, "WordNums").toLongLong(), length);
    EXPECT_TRUE(days.holds(column(1, "DownDate").toString())) << column(1, "DownDate").toString().toStdString();
    EXPECT_EQ(column(1, "DownTime").toString().size(), 8);
    EXPECT_TRUE(statusTexts.contains(QStringLiteral("正在下载图片\"") + server.url("/b/pic/1.jpg") + "\""));

    EXPECT_EQ(ctx->MessageTitle, QStringLiteral("《书名》出新章节\"第一章 开始\"了，点此看看。"));
    // The message's text is the path of the stored file, which is what its title offers to open.
    EXPECT_EQ(ctx->MessageText, ctx->theDir + QStringLiteral("chm/000003/1.htm"));
}

// A hostile chapter page: nothing of it that could run reaches the stored file, whether the text is cleaned, kept as
// the site wrote it, or the page pretends to be one of the program's own.
TEST_F(ChapterContentStoreTest, NothingThatCouldRunIsStored)
{
    const QString hostile = QStringLiteral("<div id=content>正文。<img src=\"pic/1.jpg\" onerror=\"fetch('file:///etc/"
                                           "passwd')\"><a href=\"javascript:alert(1)\">链</a><script>alert(2)"
                                           "</script><svg onload=alert(3)></svg></div>");
    // The page carries the marks of a page the program wrote itself. That must not let its body
    // through as it stands.
    const QString ownMarker = QStringLiteral("<!--Pelvora样式--><div id=content><!--BookContent Start-->正文。"
                                             "<script>alert(2)</script><img src=x onerror=alert(1)>"
                                             "<!--BookContent End--></div>");
    server.addBytes("/b/pic/1.jpg", kJpg, "image/jpeg");
    struct Case
    {
        // The setting "1" has the text cleaned and "0" keeps the page as the site wrote it; the
        // two ways run through different code, so the same body is tried with both.
        const char* setGood;
        QString body;
    } cases[] = {{"1", hostile}, {"0", hostile}, {"1", ownMarker}};
    int n = 0;
    for (const Case& c : cases) {
        ctx->settings.bIsNovelSetGood = QString::fromLatin1(c.setGood);
        const QString path = QStringLiteral("/b/h%1.htm").arg(++n);
        server.addBytes(path.toUtf8(), gbkPage(c.body), "text/html; charset=GBK");
        qint64 id = 0;
        ASSERT_TRUE(fetchAndStore(path, QStringLiteral("第%1章").arg(n), id)) << n;
        const QString page = core::charset::fromGbk(readBytes(chapterFile(id)));
        // The plain text must still be there, otherwise storing nothing at all would pass the
        // checks that follow.
        EXPECT_TRUE(page.contains(QStringLiteral("正文。"))) << n;
        // The word alert stands for the script's own text: it would give away a script whose tags
        // were removed but whose contents stayed behind as text.
        for (const char* active : {"onerror", "onload", "javascript:", "<script", "alert"})
            EXPECT_FALSE(page.contains(QLatin1String(active), Qt::CaseInsensitive)) << n << " " << active;
    }
}

TEST_F(ChapterContentStoreTest, Big5NovelIsStoredTraditionalInUtf16)
{
    ctx->settings.charset = QStringLiteral("big5");
    const QByteArray big5 = core::charset::encode(
        QStringLiteral("<html><meta charset=big5><body><div id=content>繁體正文</div></body></html>"),
        QStringLiteral("big5"), core::charset::Unencodable::Question);
    server.addBytes("/b/2.htm", big5, "text/html; charset=big5");
    qint64 id = 0;
    ASSERT_TRUE(fetchAndStore("/b/2.htm", QStringLiteral("简体标题"), id));
    const QByteArray bytes = readBytes(chapterFile(id));
    // The file begins with the byte order mark of little-endian UTF-16, and fromUtf16Le reads the
    // rest.
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    const QString page = core::charset::fromUtf16Le(bytes);
    EXPECT_TRUE(page.contains(QStringLiteral("Start-->繁體正文<!--")));
    // The title came in simplified characters and is stored in traditional ones, like the rest of
    // a big5 novel.
    EXPECT_TRUE(page.contains(QStringLiteral("簡體標題")));
    // The page still declares big5 although its bytes are UTF-16; a browser goes by the byte order
    // mark before the declaration.
    EXPECT_TRUE(page.contains(QStringLiteral("charset=big5")));
}

TEST_F(ChapterContentStoreTest, RedownloadChangesOnlyDateTimeLengthAndFile)
{
    const qint64 id = insertRow(QStringLiteral("旧题"), QStringLiteral("http://old/9.htm"), 5, 3, QStringLiteral("卷"));
    // A second row shows that a download again neither adds a row nor moves a neighbour.
    insertRow(QStringLiteral("下一章"), QStringLiteral("http://old/10.htm"), 6);
    server.addBytes("/b/9.htm", gbkPage(QStringLiteral("<div id=content>新的正文</div>")));
    // A non-zero id going in is what makes this a download again; the title and address passed
    // along are then ignored in favour of those in the row.
    qint64 stored = id;
    ASSERT_TRUE(fetchAndStore("/b/9.htm", QStringLiteral("别的题"), stored));
    EXPECT_EQ(stored, id);
    EXPECT_EQ(column(id, "Title").toString(), QStringLiteral("旧题"));
    EXPECT_EQ(column(id, "ComeFrom").toString(), QStringLiteral("http://old/9.htm"));
    EXPECT_EQ(column(id, "Volume").toString(), QStringLiteral("卷"));
    EXPECT_EQ(column(id, "displayorder").toLongLong(), 5);
    EXPECT_EQ(column(id, "bIsRead").toString(), QStringLiteral("1"));
    // The new text has four characters, where the row had three before.
    EXPECT_EQ(column(id, "WordNums").toLongLong(), 4);
    EXPECT_NE(column(id, "DownDate").toString(), QStringLiteral("2020-01-01"));
    EXPECT_EQ(rowCount(), 2);
    EXPECT_TRUE(readGbk(chapterFile(id)).contains(QStringLiteral("Start-->新的正文<!--")));
    EXPECT_TRUE(ctx->MessageTitle.isEmpty()); // no announcement for a re-download
}

TEST_F(ChapterContentStoreTest, FailedOrEmptyFetchNeverReplacesAStoredChapter)
{
    const qint64 id = insertRow(QStringLiteral("题"), QStringLiteral("http://old/9.htm"), 1, 4);
    // The file's old content is a plain mark, so that any write to it, even of a valid page, would
    // show.
    data.write(chapterFile(id), "old page");
    server.addStatus("/b/gone.htm", 404);
    server.addBytes("/b/empty.htm", QByteArray());
    // An error status and a successful answer with no bytes are both failures, and both must leave
    // the file, the count and the date alone.
    for (const char* path : {"/b/gone.htm", "/b/empty.htm"}) {
        qint64 stored = id;
        EXPECT_FALSE(fetchAndStore(path, QStringLiteral("题"), stored)) << path;
        EXPECT_EQ(readBytes(chapterFile(id)), QByteArray("old page")) << path;
        EXPECT_EQ(column(id, "WordNums").toLongLong(), 4) << path;
        EXPECT_EQ(column(id, "DownDate").toString(), QStringLiteral("2020-01-01")) << path;
        // A failure sets the count to 0, unlike a stop, which does not touch it.
        EXPECT_EQ(length, 0);
    }
    // A new chapter whose fetch failed gets no row.
    qint64 fresh = 0;
    EXPECT_FALSE(fetchAndStore("/b/gone.htm", QStringLiteral("新"), fresh));
    // The id stays 0, so a caller cannot take the failed chapter for a stored one.
    EXPECT_EQ(fresh, 0);
    EXPECT_EQ(rowCount(), 1);
    EXPECT_FALSE(store->error().isEmpty());
}

TEST_F(ChapterContentStoreTest, StopStoresNothing)
{
    // Here the stop is set before the call, so the store must give up before it does any work.
    state.bIsStop = true;
    qint64 id = 0;
    EXPECT_FALSE(storePage(QStringLiteral("正文"), server.url("/b/1.htm"), QStringLiteral("t"), id));
    EXPECT_EQ(length, -1); // left unchanged
    EXPECT_EQ(rowCount(), 0);

    // A stop pressed while the pictures are fetched also leaves no row and no file.
    state.bIsStop = false;
    server.addBytes("/b/p.jpg", kJpg, "image/jpeg");
    // The store reports each picture it is about to fetch through this callback, which gives the
    // test a point in the middle of the work at which to press Stop.
    store->setStatusText([this](const QString&) { state.bIsStop = true; }); // Stop pressed during the fetch
    EXPECT_FALSE(storePage(QStringLiteral("a<img src=p.jpg>"), server.url("/b/1.htm"), QStringLiteral("t"), id));
    EXPECT_EQ(rowCount(), 0);
    // The table has been empty so far, so the chapter would have been number 1.
    EXPECT_FALSE(exists(chapterFile(1)));
}

TEST_F(ChapterContentStoreTest, TitlesFromPagesAreSafeAndLongOnesFit)
{
    const QString longTitle = QStringLiteral("长").repeated(1000);
    qint64 id = 0;
    ASSERT_TRUE(
        storePage(QStringLiteral("正文"), server.url("/b/1.htm"), QStringLiteral("<script>alert(1)</script>"), id));
    const QString page = readGbk(chapterFile(id));
    EXPECT_FALSE(page.contains(QStringLiteral("<script>")));
    // The title's markup is written as references, so a browser shows it as text and does not run
    // it.
    EXPECT_TRUE(page.contains(QStringLiteral("&lt;script&gt;alert(1)&lt;/script&gt;")));

    qint64 second = 0;
    ASSERT_TRUE(storePage(QStringLiteral("正文"), server.url("/b/2.htm"), longTitle, second));
    // The row takes only the first 250 characters of the title, while the file, checked next,
    // holds all 1000.
    EXPECT_EQ(column(second, "Title").toString(), longTitle.left(250));
    EXPECT_TRUE(readGbk(chapterFile(second)).contains(longTitle));
}

TEST_F(ChapterContentStoreTest, AddressAndVolumeAreStoredAsThePartSays)
{
    // Pads the address to exactly 300 characters whatever the length of the server's own part,
    // which varies with its port.
    QString url = server.url("/b/") + QString(300 - server.url("/b/").size(), QLatin1Char('x'));
    QString page = QStringLiteral("正文"), start, end, title = QStringLiteral("t");
    qint64 id = 0;
    // Called without the fixture's helper, because the store takes these strings by reference and
    // the test looks at what it leaves in url.
    ASSERT_TRUE(store->StoreChapterContent(page, start, end, url, title, id, QStringLiteral("卷'一"), length));
    // The caller's own string is shortened to 250 characters, the same length the row receives.
    EXPECT_EQ(url.size(), 250);
    EXPECT_EQ(column(id, "ComeFrom").toString().size(), 250);
    // The quote mark must reach the table as a plain character and not end the SQL text.
    EXPECT_EQ(column(id, "Volume").toString(), QStringLiteral("卷'一"));
    qint64 other = 0;
    ASSERT_TRUE(storePage(QStringLiteral("正文"), server.url("/b/2.htm"), QStringLiteral("t"), other));
    // Without a volume the column is null, not an empty text.
    EXPECT_TRUE(column(other, "Volume").isNull());
}

TEST_F(ChapterContentStoreTest, NewChapterTakesItsPlaceAfterThePreviousLink)
{
    ctx->settings.bIsAutoDisplayorder = QStringLiteral("1");
    // The nine rows go into an empty table, so each one's id equals its order, and column(7, ...)
    // below means the chapter that began at place 7.
    for (int order = 1; order <= 9; ++order)
        insertRow(QStringLiteral("c%1").arg(order), QStringLiteral("http://s/%1.htm").arg(order), order);
    // The link before the new one on the site's list is that of chapter 7, so the new chapter
    // belongs at 8. The old 8 and 9 each move up by one to 9 and 10, and 7 stays.
    state.AllLinkUrls = {QStringLiteral("http://s/1.htm"), QStringLiteral("http://s/7.htm"),
                         QStringLiteral("http://s/new.htm")};
    qint64 id = 0;
    ASSERT_TRUE(storePage(QStringLiteral("正文"), QStringLiteral("http://s/new.htm"), QStringLiteral("新"), id));
    EXPECT_EQ(column(id, "displayorder").toLongLong(), 8);
    EXPECT_EQ(state.PrevLinkUrl, QStringLiteral("http://s/7.htm"));
    EXPECT_EQ(column(7, "displayorder").toLongLong(), 7);
    EXPECT_EQ(column(8, "displayorder").toLongLong(), 9);
    EXPECT_EQ(column(9, "displayorder").toLongLong(), 10);

    // The first link of the list, or one not in it, goes after the last chapter.
    qint64 first = 0;
    state.AllLinkUrls.prepend(QStringLiteral("http://s/first.htm"));
    ASSERT_TRUE(storePage(QStringLiteral("正文"), QStringLiteral("http://s/first.htm"), QStringLiteral("t"), first));
    // The highest place is 10 after the move above, so a chapter with no link before it gets 11.
    EXPECT_EQ(column(first, "displayorder").toLongLong(), 11);
    // The address found for the chapter before must not linger: a link with none before it empties
    // it.
    EXPECT_TRUE(state.PrevLinkUrl.isEmpty());
}

TEST_F(ChapterContentStoreTest, FailedWriteOverAnExistingChapterKeepsFileAndRow)
{
    const qint64 id = insertRow(QStringLiteral("题"), QStringLiteral("http://old/9.htm"), 1, 4);
    data.write(chapterFile(id), "old page");
    // 80000 characters of two bytes each in GBK make a page of about 160000 bytes, far beyond the
    // limit set below.
    const QString big = QStringLiteral("正文").repeated(40000);
    // The limit holds for a whole process and an ordinary one cannot be relied on to undo it, so
    // the failing write runs in a child and the test process keeps writing normally.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A file-size limit makes every write beyond 4 KB fail, as a full disk would.
        signal(SIGXFSZ, SIG_IGN);
        // With the signal ignored above, a write past the limit returns an error; by default the
        // signal would end the process.
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        // The child builds its own context and opens the database anew, since a SQLite connection
        // must not be carried across a fork.
        core::ProgramContext childCtx(data.path());
        // A separate exit code tells a database that would not open from a store that behaved
        // wrongly, which gives 1.
        if (!childCtx.DBConnection.open(data.file("pim.mdb")))
            _exit(3);
        childCtx.ArticleTemplate = ctx->ArticleTemplate;
        update::UpdateState childState;
        childState.CurNovel = state.CurNovel;
        update::HttpFetcher childHttp(childCtx, childState, nam, hosts);
        download::ChapterContentStore childStore(childCtx, childState, childHttp, nam);
        QString page = big, start, end, url = QStringLiteral("http://old/9.htm"), title = QStringLiteral("题");
        qint64 stored = id, len = -1;
        const bool ok = childStore.StoreChapterContent(page, start, end, url, title, stored, QString(), len);
        // The result travels as the exit code, because a failed expectation in the child would not
        // reach the parent's report. Zero needs all three: a refusal, a count changed from -1 to
        // 0, and an error text. _exit skips the cleanup of objects copied from the parent, which
        // still owns them.
        _exit(!ok && len == 0 && !childStore.error().isEmpty() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal did not exit, and its status would hold no code to compare.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readBytes(chapterFile(id)), QByteArray("old page"));
    EXPECT_EQ(column(id, "WordNums").toLongLong(), 4);
    EXPECT_EQ(column(id, "DownDate").toString(), QStringLiteral("2020-01-01"));
    // A page half written under a temporary name must be removed as well; hidden files are listed
    // so that a name beginning with a dot is found too.
    EXPECT_TRUE(QDir(novelFolder())
                    .entryList({QStringLiteral("*.tmp*"), QStringLiteral(".*")}, QDir::Files | QDir::Hidden)
                    .isEmpty());
}

TEST_F(ChapterContentStoreTest, FailedInsertWritesNoFileOverAnOlderChapter)
{
    const qint64 older = insertRow(QStringLiteral("旧"), QStringLiteral("http://old/1.htm"), 1, 4);
    data.write(chapterFile(older), "older page");
    // The trigger makes the database refuse every new row while reading and updating still work,
    // so that only the insert fails.
    ASSERT_TRUE(ctx->DBConnection.exec(QStringLiteral(
        "create trigger refuse before insert on book_novelcontent begin select raise(abort,'refused'); end")));
    qint64 id = 0;
    EXPECT_FALSE(storePage(QStringLiteral("正文"), server.url("/b/2.htm"), QStringLiteral("t"), id));
    EXPECT_EQ(id, 0);
    EXPECT_EQ(readBytes(chapterFile(older)), QByteArray("older page"));
    // The next free id is where a page written in spite of the refused row would have landed.
    EXPECT_FALSE(exists(chapterFile(older + 1)));
    EXPECT_EQ(rowCount(), 1);
}

TEST_F(ChapterContentStoreTest, PictureNamesUseTheIdTheRowReallyGets)
{
    insertRow(QStringLiteral("a"), QStringLiteral("http://s/1.htm"), 1);
    const qint64 highest = insertRow(QStringLiteral("b"), QStringLiteral("http://s/2.htm"), 2);
    // Removing the newest row leaves a gap: the highest id left is 1, but the table gives out 3
    // next, not 2. A name guessed from the highest id would then point to the wrong chapter.
    ASSERT_TRUE(ctx->DBConnection.exec(QStringLiteral("delete from book_novelcontent where id=?"), {highest}));
    server.addBytes("/b/p.jpg", kJpg, "image/jpeg");
    server.addBytes("/b/bg.gif", kGif, "image/gif");
    ctx->settings.bIsNovelSetGood = QStringLiteral("0"); // backgrounds survive only in uncleaned pages
    qint64 id = 0;
    ASSERT_TRUE(storePage(QStringLiteral("<img src=p.jpg><table background=\"bg.gif\">"), server.url("/b/3.htm"),
                          QStringLiteral("t"), id));
    EXPECT_EQ(id, highest + 1);
    const QString name = QStringLiteral("000003_%1_0.jpg").arg(id);
    // Background pictures have a b after the chapter's id and their own numbering from 0, so they
    // never clash with the pictures in the text: here 000003_3_0.jpg and 000003_3b_0.gif.
    const QString background = QStringLiteral("000003_%1b_0.gif").arg(id);
    EXPECT_TRUE(exists(QStringLiteral("chm/000003/") + name));
    EXPECT_TRUE(exists(QStringLiteral("chm/000003/") + background));
    const QString page = readGbk(chapterFile(id));
    // The value is replaced as it was written: unquoted here, quoted in the background below.
    EXPECT_TRUE(page.contains(QStringLiteral("<img src=") + name + ">"));
    EXPECT_TRUE(page.contains(QStringLiteral("background=\"") + background + "\""));
}

TEST_F(ChapterContentStoreTest, PicturesLeftOnTheWebGetAbsoluteAddresses)
{
    ctx->settings.bIsNovelPicDown = QStringLiteral("0");
    qint64 id = 0;
    // The addresses cover a name relative to the page's folder, one from the host's root, a
    // complete one in capitals that must stay as it is, and the first name again in quotes, which
    // must not be missed or changed twice.
    ASSERT_TRUE(storePage(QStringLiteral("<img src=x.jpg><img src=\"/y.jpg\"><img src=HTTP://z/a.jpg>"
                                         "<img src=\"x.jpg\"><td background=\"bg.gif\">"),
                          QStringLiteral("http://h/b/c.htm"), QStringLiteral("t"), id));
    const QString page = readGbk(chapterFile(id));
    EXPECT_TRUE(page.contains(QStringLiteral("<img src=http://h/b/x.jpg><img src=\"http://h/y.jpg\">"
                                             "<img src=HTTP://z/a.jpg><img src=\"http://h/b/x.jpg\">")))
        << page.toStdString();
    // With picture download off the store only rewrites addresses; it asks the server for nothing.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(ChapterContentStoreTest, CenteredPicturesAndTypesetting)
{
    ctx->settings.bIsCenterPic = QStringLiteral("1");
    ctx->settings.bIsNovelPicDown = QStringLiteral("1");
    server.addBytes("/b/p.jpg", kJpg, "image/jpeg");
    qint64 id = 0;
    ASSERT_TRUE(storePage(QStringLiteral("a<img src=p.jpg>b"), server.url("/b/1.htm"), QStringLiteral("t"), id));
    EXPECT_TRUE(readGbk(chapterFile(id)).contains(QStringLiteral("a<center><img src=000003_1_0.jpg></center>b")));

    // Typesetting changes the file, not the stored length.
    ctx->settings.bIsAutoType = QStringLiteral("1");
    // The lines have 7, 5 and 4 characters, which makes the 16 expected below; the two line ends
    // add nothing.
    const QString text = QStringLiteral("第一行没有结束\r\n接着写完。\r\n第二段。");
    const QString typeset = core::ReformatChapterText(text);
    // If typesetting left this sample as it was, the check on the file could not tell whether it
    // had been applied.
    ASSERT_NE(typeset, text);
    qint64 typed = 0;
    ASSERT_TRUE(storePage(text, server.url("/b/2.htm"), QStringLiteral("t"), typed));
    // What a reader sees of the text: its line ends count nothing.
    EXPECT_EQ(length, 16);
    EXPECT_EQ(column(typed, "WordNums").toLongLong(), 16);
    EXPECT_TRUE(readGbk(chapterFile(typed)).contains(QStringLiteral("Start-->") + typeset + QStringLiteral("<!--")));
}

TEST_F(ChapterContentStoreTest, CuttingTable)
{
    struct Case
    {
        const char* page;
        const char* start;
        const char* end;
        const char* cut;
    };
    // With no start mark the text begins at the page's start and ends at the first end mark,
    // giving abc. With no end mark it begins after the last start mark, so 1S2S3 gives 3. Marks
    // match in either case, a start mark that is not found leaves the page whole, and one without
    // its end mark runs to the page's end, with outer spaces trimmed.
    const Case cases[] = {
        {"abcENDxyzEND", "", "END", "abc"},
        {"1S2S3", "S", "", "3"},
        {"<p>x</p>", "<div>", "</div>", "<p>x</p>"},
        {"a<DIV>in</div>b", "<div>", "</div>", "in"},
        {"plain", "", "", "plain"},
        {"a<div>rest ", "<div>", "</div>", "rest"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            ChapterPage::CutContent(QString::fromUtf8(c.page), QString::fromUtf8(c.start), QString::fromUtf8(c.end)),
            QString::fromUtf8(c.cut))
            << c.page;
}

TEST_F(ChapterContentStoreTest, TextsToDeleteArePatternsOrExactTexts)
{
    // Entries are separated by two bars. One in double brackets is a pattern, so both the run with
    // 12 and the one with 3 go; a plain entry is matched exactly, so the same address in capitals
    // stays.
    EXPECT_EQ(ChapterPage::DeleteTexts(QStringLiteral("A广告12B广告3Cwww.x.comWWW.X.COM"),
                                       QStringLiteral("[[广告\\d+]]||www.x.com")),
              QStringLiteral("ABCWWW.X.COM"));
    // A pattern that does not compile is passed over, as is the empty entry between the four bars,
    // and the entry after them still works: only the b goes.
    EXPECT_EQ(ChapterPage::DeleteTexts(QStringLiteral("a(b"), QStringLiteral("[[(]]||||b")), QStringLiteral("a("));
}

TEST_F(ChapterContentStoreTest, ScriptLoadedTextIsFetched)
{
    server.addBytes("/t/1.txt", core::charset::toGbk(QStringLiteral("document.write('第一章内容');")),
                    "text/plain; charset=GBK");
    // The page has no text of its own, only two scripts. The chapter is the string that the second
    // one, a text file, hands to document.write.
    const QString page = QStringLiteral("<html><body><script src=\"/t/0.js\"></script>"
                                        "<script src=\"/t/1.txt\"></script></body></html>");
    qint64 id = 0;
    ASSERT_TRUE(storePage(page, server.url("/b/c.htm"), QStringLiteral("t"), id));
    EXPECT_TRUE(readGbk(chapterFile(id)).contains(QStringLiteral("Start-->第一章内容<!--")));
    EXPECT_EQ(server.hits("/t/1.txt"), 1);

    // A script that cannot be fetched leaves nothing to store: the chapter failed.
    qint64 failed = 0;
    EXPECT_FALSE(storePage(QStringLiteral("<script src=\"gone.txt\"></script>"), server.url("/b/d.htm"),
                           QStringLiteral("t"), failed));
    // The flag lets the running download know that the chapter is missing, besides the false
    // result.
    EXPECT_TRUE(state.bIsGetFail);
    EXPECT_EQ(failed, 0);
}

// The page is kept as the site wrote it, with its style sheet made local; its scripts go, as from every stored page.
TEST_F(ChapterContentStoreTest, UncleanedPageGetsLocalStyleSheetAndLosesItsScripts)
{
    ctx->settings.bIsNovelSetGood = QStringLiteral("0");
    state.CurNovel.SiteRoot = QStringLiteral("http://h/");
    qint64 id = 0;
    ASSERT_TRUE(storePage(QStringLiteral("<html><link href=\"/s/site.css\" rel=stylesheet>"
                                         "<script src=\"/j/a.js\"></script>正文</html>"),
                          QStringLiteral("http://h/b/c.htm"), QStringLiteral("t"), id));
    // The stored file is the page itself and nothing around it: an uncleaned page is not put into
    // the article template. The style sheet's address is replaced by the local name, and the
    // script is gone with its tags.
    EXPECT_EQ(readGbk(chapterFile(id)), QStringLiteral("<html><link href=\"css.css\" rel=stylesheet>正文</html>"));
}

TEST_F(ChapterContentStoreTest, SubPagesAreCollectedOnlyAtLinkDepthTwo)
{
    const QString page =
        QStringLiteral("<div id=content>正文<a href=\"1_2.htm\">下一页</a><a href=\"#top\">顶</a></div>");
    state.bIsFollowLinks = true;
    // Set beforehand to show that at depth 1 the store leaves the flag as it finds it; before the
    // second part it is cleared, so that a true value there must come from the store.
    state.bIsHaveSubLinks = true;
    qint64 id = 0;
    ctx->settings.LinkDepth = QStringLiteral("1");
    ASSERT_TRUE(storePage(page, server.url("/b/1.htm"), QStringLiteral("t"), id));
    EXPECT_TRUE(state.bIsHaveSubLinks);
    EXPECT_TRUE(state.SubLinks.isEmpty());

    ctx->settings.LinkDepth = QStringLiteral("2");
    state.bIsHaveSubLinks = false;
    qint64 second = 0;
    ASSERT_TRUE(storePage(page, server.url("/b/1.htm"), QStringLiteral("t"), second));
    EXPECT_TRUE(state.bIsHaveSubLinks);
    // Only the link to another page counts; the one to a place within the same page is left out.
    ASSERT_EQ(state.SubLinks.size(), 1);
    EXPECT_EQ(state.SubLinks[0].Url, server.url("/b/1_2.htm"));
}

TEST_F(ChapterContentStoreTest, PopupOnlyForNewChaptersWhenAsked)
{
    int shown = 0;
    // The window is replaced by a counter, so the test sees each request to show it without
    // opening anything.
    store->showNewChapterMessage = [&shown] { ++shown; };
    qint64 id = 0;
    ASSERT_TRUE(storePage(QStringLiteral("x"), server.url("/b/1.htm"), QStringLiteral("t"), id));
    EXPECT_EQ(shown, 0);
    ctx->settings.bIsNewMessageView = QStringLiteral("1");
    qint64 second = 0;
    ASSERT_TRUE(storePage(QStringLiteral("x"), server.url("/b/2.htm"), QStringLiteral("t"), second));
    EXPECT_EQ(shown, 1);
    // While a message is on screen no second one opens, even though the next chapter is new. The
    // call after that passes the id it was given, so it is a download again and asks for none
    // either.
    ctx->bIsMessageVisible = true;
    qint64 third = 0;
    ASSERT_TRUE(storePage(QStringLiteral("x"), server.url("/b/3.htm"), QStringLiteral("t"), third));
    ASSERT_TRUE(storePage(QStringLiteral("y"), server.url("/b/3.htm"), QStringLiteral("t"), third));
    EXPECT_EQ(shown, 1);
}

TEST_F(ChapterContentStoreTest, SiteWorkaroundsCompleteTheText)
{
    // Each workaround is keyed to a host; the fixture server stands in for all of them.
    server.addBytes("/js/a.hl", core::charset::toGbk(QStringLiteral("document.write('甲站正文');")), "text/plain");
    server.addBytes("/bk/77.js", core::charset::toGbk(QStringLiteral("show(\"乙站正文\");")), "text/plain");
    // The odd path is the page's address with the refresh target put straight after it: /htm/1.htm
    // followed by next.htm.
    server.addBytes("/htm/1.htmnext.htm", core::charset::toGbk(QStringLiteral("丁站正文")), "text/html; charset=GBK");
    struct Case
    {
        // Points at one of the store's host names, so that a case can switch on its own workaround
        // alone.
        QString* host;
        const char* path;
        QString page;
        QString text;
    };
    // In the first two cases the text comes from the second script, and the first names a file the
    // server does not have, so picking the wrong one would fail. The third page has no script and
    // leads on by a refresh.
    const Case cases[] = {
        {&store->hosts.ScriptHlHost, "/readbook.asp?id=1",
         QStringLiteral("<script src=\"/js/a.txt\"></script><script src=\"/js/a.hl\"></script>"),
         QStringLiteral("甲站正文")},
        {&store->hosts.NumberScriptHost, "/bk/1.htm",
         QStringLiteral("<script type=\"text/javascript\" src=\"ad.js\"></script>"
                        "<script type=\"text/javascript\" src=\"77.js\"></script>"),
         QStringLiteral("乙站正文")},
        {&store->hosts.RefreshHost, "/htm/1.htm", QStringLiteral("<meta http-equiv=refresh content=0;url=next.htm>"),
         QStringLiteral("丁站正文")},
    };
    for (const Case& c : cases) {
        // The host is put back after each case; otherwise the workaround of an earlier case would
        // still answer to the server's address in the next.
        const QString saved = *c.host;
        *c.host = server.hostPort();
        qint64 id = 0;
        EXPECT_TRUE(storePage(c.page, server.url(QString::fromLatin1(c.path)), QStringLiteral("t"), id)) << c.path;
        EXPECT_TRUE(readGbk(chapterFile(id)).contains(QStringLiteral("Start-->") + c.text + QStringLiteral("<!--")))
            << c.path << " " << readGbk(chapterFile(id)).toStdString();
        *c.host = saved;
    }
    // Without "<script" a page is never completed from a script, whatever its address.
    store->hosts.ScriptHlHost = server.hostPort();
    qint64 plain = 0;
    // The text contains both endings that the script search looks for, and the host matches, yet
    // it must be stored unchanged.
    ASSERT_TRUE(storePage(QStringLiteral("正文.hl.txt"), server.url("/readbook.asp?id=2"), QStringLiteral("t"), plain));
    EXPECT_TRUE(readGbk(chapterFile(plain)).contains(QStringLiteral("Start-->正文.hl.txt<!--")));
}

// A stored page whose title, a textarea or a quoted value holds the body markers' text: only the markers the parser
// reads as comments bound the chapter, for the reader of stored pages, the cleaning of an own page and the start-up
// pass that finishes rows whose page was written; in every form a page is stored in.
TEST_F(ChapterContentStoreTest, MarkerTextInATitleTextareaOrValueIsNoBodyMarker)
{
    const struct
    {
        const char* name;
        QString head;
        QString body;
        // What the reader of stored pages must return. A page without a marked body is cleaned as
        // a whole instead, which is why cleaned holds text even where this is null.
        QString marked; // null: the page has no marked body
        QString cleaned;
    } pages[] = {
        {"title holds both markers", "<title><!--BookContent Start-->假<!--BookContent End--></title>", "<p>正文</p>",
         QString(), "<p>正文"},
        {"title holds the start marker", "<title><!--BookContent Start-->假</title>",
         "<h1>题</h1><!--BookContent Start-->正文<br>二<!--BookContent End-->", "正文<br>二", "正文<br>二"},
        {"textarea holds the end marker", "<title>题</title>",
         "<!--BookContent Start-->甲<textarea><!--BookContent End--></textarea>乙<!--BookContent End-->",
         "甲<textarea><!--BookContent End--></textarea>乙", "甲<textarea><!--BookContent End--></textarea>乙"},
        {"textarea holds both markers", "<title>题</title>",
         "<textarea><!--BookContent Start-->框<!--BookContent End--></textarea>", QString(),
         "&lt;!--BookContent Start--&gt;框&lt;!--BookContent End--&gt;"},
        {"a quoted value holds the start marker", "<title>题</title>",
         "<div title='<!--BookContent Start-->'><!--BookContent Start-->正文<!--BookContent End--></div>", "正文",
         "正文"},
    };
    const download::StoredChapterText reader{QStringList()};
    const download::ChapterCleaner cleaner;
    QList<std::pair<qint64, bool>> rows;
    int order = 0;
    for (const core::PageForm form : {core::PageForm::Gbk, core::PageForm::Utf8, core::PageForm::Utf16Le}) {
        for (const auto& p : pages) {
            SCOPED_TRACE(std::string(p.name) + " in form " + std::to_string(int(form)));
            // The title, the body and the markers vary, but the page always carries the program's
            // own mark, so the cleaner takes it for an own page and looks for the markers.
            const QString page = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">" +
                                 p.head + "</head><body><!--Pelvora样式-->" + p.body + "</body></html>";
            const QByteArray bytes = core::EncodePage(page, form);
            // The page goes through its stored bytes and back, so the checks see what a reader of
            // the file would see and not the string built above.
            const QString stored = core::DecodePage(bytes);
            EXPECT_EQ(reader.text(stored), p.marked);
            // A null and an empty string compare equal in Qt, so the text alone could not tell a
            // page without a body from one with an empty body; this flag does.
            EXPECT_EQ(reader.find(stored).marked, !p.marked.isNull());
            EXPECT_EQ(cleaner.HtmlToCleanText(stored).toStdString(), p.cleaned.toStdString());
            ++order;
            // The null word count marks a row whose page had not been recorded as finished, which
            // is what the start-up pass looks for.
            const qint64 id = insertRow(QStringLiteral("第%1章").arg(order), QString(), order, QVariant());
            data.write(chapterFile(id), bytes);
            rows.append({id, !p.marked.isNull()});
        }
    }
    // Runs once, after all fifteen rows and files are in place, so that one pass meets each page
    // in each form.
    download::StoreWaitingRowsWithPages(*ctx);
    // A row is given its count only if its page has a real marked body. One whose markers are
    // merely text in a title or textarea keeps its null and goes on waiting.
    for (const auto& [id, marked] : rows)
        EXPECT_EQ(column(id, "WordNums").isNull(), !marked) << id;
}
