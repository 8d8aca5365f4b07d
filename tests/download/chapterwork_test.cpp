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
