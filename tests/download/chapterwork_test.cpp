#include "core/html/chaptermarkup.h"
#include "core/html/htmltree.h"
#include "core/storage/fileroutines.h"
#include "download/downloadqueue.h"
#include "download/pagetemplates.h"
#include "storefixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using download::DownloadQueue;

class ChapterWorkTest : public downloadtest::StoreFixture
{
protected:
    DownloadQueue::ChapterJob job(const QString& path, const QString& text)
    {
        DownloadQueue::ChapterJob j;
        j.entry = 0;
        j.url = server.url(QStringLiteral("/b/1.htm"));
        j.title = QStringLiteral("第一章");
        j.rules = store->rulesFor(QStringLiteral("<!--S-->"), QStringLiteral("<!--E-->"));
        j.chapterTemplate = download::PageTemplates::chapterTemplate(*ctx);
        j.filePath = path;
        j.answer.bytes = (QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body><!--S-->") + text +
                          QStringLiteral("<!--E--></body></html>"))
                             .toUtf8();
        j.answer.charset = QStringLiteral("utf-8");
        return j;
    }
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// A new chapter's page is put in place by the chapter work itself; a page already there is replaced only when the
// window thread applies its row, so a run stopped before that keeps the old page.
TEST_F(ChapterWorkTest, ANewPageGoesInPlaceAtOnceAnExistingOneWaitsForItsRow)
{
    const QString path = data.file(QStringLiteral("chm/%1/1.htm").arg(downloadtest::kNovel));
    QDir().mkpath(QFileInfo(path).absolutePath());

    const DownloadQueue::ChapterOutcome fresh = DownloadQueue::work(job(path, QStringLiteral("新的正文内容")));
    ASSERT_EQ(fresh.kind, DownloadQueue::ChapterOutcome::Stored) << fresh.failure.toStdString();
    EXPECT_EQ(fresh.inPlace, path);
    EXPECT_TRUE(fresh.staged.isEmpty());
    const QByteArray first = read(path);
    EXPECT_FALSE(first.isEmpty());

    const DownloadQueue::ChapterOutcome again = DownloadQueue::work(job(path, QStringLiteral("改过的正文")));
    ASSERT_EQ(again.kind, DownloadQueue::ChapterOutcome::Stored) << again.failure.toStdString();
    EXPECT_TRUE(again.inPlace.isEmpty());
    EXPECT_FALSE(again.staged.isEmpty());
    EXPECT_EQ(read(path), first);
    QFile::remove(again.staged);
}

// The parser reads a chapter's page once: the cleaning walks its tree, and the count of the text it made (no-break
// spaces, "&", "<" written as references, as on most sites) needs no second reading. Where the cleaned text holds a
// picture, the check for active content reads that text, and the count takes the same tree. What is stored is what
// reading the text again gives.
TEST_F(ChapterWorkTest, EachChapterIsReadByTheParserOnce)
{
    const QString folder = data.file(QStringLiteral("chm/%1").arg(downloadtest::kNovel));
    QDir().mkpath(folder);
    struct Case
    {
        const char* text;
        quint64 parses;
        qint64 length;
    };
    const Case cases[] = {
        {"<p>&nbsp;&nbsp;&nbsp;&nbsp;天地玄黄宇宙洪荒</p>\r\n<p>&nbsp;&nbsp;A &amp; B &lt;C&gt;</p>", 1, 20},
        {"<div id=nav><a href=/b/>目录</a></div>天地<br />玄黄<script>var x=1;</script>", 1, 6},
        {"天地<img src=\"/p/1.gif\" alt=\"图\">玄黄&nbsp;<PRE>宇 宙</PRE>", 2, 8},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString path = folder + QStringLiteral("/%1.htm").arg(++n);
        DownloadQueue::ChapterJob j = job(path, QString::fromUtf8(c.text));
        j.rules.picturesDown = false; // pictures stay on the site: the page is written at once
        const quint64 before = core::HtmlTree::parsedOnThisThread();
        const DownloadQueue::ChapterOutcome o = DownloadQueue::work(j);
        const quint64 parses = core::HtmlTree::parsedOnThisThread() - before;
        ASSERT_EQ(o.kind, DownloadQueue::ChapterOutcome::Stored) << o.failure.toStdString();
        EXPECT_EQ(parses, c.parses);
        EXPECT_EQ(o.length, c.length);
        EXPECT_EQ(o.length, core::ShownLength(core::ReadTextFile(path)));
    }
}
