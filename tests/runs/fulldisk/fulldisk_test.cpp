// An update on a disk that runs out of room, with one slot and four: a picture not saved says the disk is full, a
// chapter not stored is named with its own reason, and a database that cannot write says so once in a run. The disk
// is a real file system of its own (support/fulldisk.h); where none can be mounted the tests skip and say why.
#include "core/storage/dbaccess.h"
#include "runs/runsfixture.h"
#include "support/fulldisk.h"
#include "support/nottext.h"

#include <QSet>

using namespace runstest;

extern "C" void pelvoraTestProcessSetup()
{
    testsupport::FullDisk::enterPrivateMounts();
}

namespace {

class FullDiskRunTest : public RunsTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        if (!disk.available())
            GTEST_SKIP() << "needs a file system of its own to fill (" << disk.why().toStdString() << ")";
        ASSERT_TRUE(QDir().mkpath(home()));
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        databaseOnDisk = name.find("ADatabase") != std::string::npos;
        RunsTest::SetUp();
        ctx->settings.MultGetNums = QString::number(GetParam());
        ctx->settings.bIsNovelPicDown = QStringLiteral("1");
    }
    QString home() const override { return disk.path() + QStringLiteral("/data"); }
    // The database on the full disk too, or beside it where it keeps its room.
    QString databasePath() const override
    {
        return databaseOnDisk ? home() + QStringLiteral("/pim.mdb") : data.file(QStringLiteral("pim.mdb"));
    }

    // A novel of three chapters, each showing a picture of `pictureBytes` bytes.
    void serveNovel(const QString& id, int pictureBytes)
    {
        QByteArray picture = testsupport::nottext::gif();
        picture.append(QByteArray(pictureBytes, '\x5A'));
        QString contents = "<html><body><!--LIST START-->";
        for (int i = 1; i <= 3; ++i) {
            const QString n = QString::number(i);
            server.addBytes("/fd/p" + n + ".gif", picture, "image/gif");
            server.addBytes("/fd/c" + n + ".htm",
                            ("<html><body><div id=content>第" + n + "章的正文。<img src=\"/fd/p" + n +
                             ".gif\"></div></body></html>")
                                .toUtf8(),
                            "text/html; charset=utf-8");
            contents += "<a href=\"/fd/c" + n + ".htm\">第" + n + "章</a><br>";
        }
        server.addBytes("/fd/list.htm", (contents + "<!--LIST END--></body></html>").toUtf8(),
                        "text/html; charset=utf-8");
        addNovel(id, url("/fd/list.htm"));
    }
    // Every failed chapter's reason, by its title, as the progress page lists them.
    QMap<QString, QString> failedChapters() const
    {
        QMap<QString, QString> out;
        const QString& page = state.DownListHtml;
        for (int i = 1; i <= 3; ++i) {
            const QString title = "第" + QString::number(i) + "章";
            const qsizetype at = page.indexOf("<tr><td>" + title + "</td><td>");
            if (at < 0)
                continue;
            const qsizetype from = at + title.size() + 17;
            out.insert(title, page.mid(from, page.indexOf("</td>", from) - from));
        }
        return out;
    }
    void expectNoUnknownError() const
    {
        for (const QString& text : sink.messages + view.statuses + QStringList{state.DownListHtml}) {
            EXPECT_FALSE(text.contains("未知错误")) << text.toStdString();
            EXPECT_FALSE(text.contains("Unknown error")) << text.toStdString();
        }
    }

    testsupport::FullDisk disk;
    bool databaseOnDisk = false;
};

// Room for the chapters' pages but not their pictures: the chapters are stored, each picture is named with the full
// disk as its reason.
TEST_P(FullDiskRunTest, APictureNotSavedSaysTheDiskIsFull)
{
    serveNovel("000901", 400 * 1024);
    ASSERT_TRUE(disk.fill(96 * 1024));
    update("000901");
    EXPECT_EQ(count("NovelID='000901' and WordNums>0"), 3) << state.DownListHtml.toStdString();
    const QString& page = state.DownListHtml;
    for (int i = 1; i <= 3; ++i) {
        const QString address = url("/fd/p" + QString::number(i) + ".gif");
        const qsizetype at = page.indexOf("<td>" + address.toHtmlEscaped() + "</td><td>");
        ASSERT_GE(at, 0) << page.toStdString();
        EXPECT_TRUE(page.mid(at, 400).contains("磁盘空间已满")) << page.mid(at, 400).toStdString();
    }
    expectNoUnknownError();
}

// No room for anything but the database: each chapter is named with a reason of its own, never the file of
// another, and the run says how many failed.
TEST_P(FullDiskRunTest, EachChapterNotStoredHasItsOwnReason)
{
    serveNovel("000902", 0);
    ASSERT_TRUE(disk.fill());
    update("000902");
    EXPECT_EQ(count("NovelID='000902' and WordNums>0"), 0);
    const QMap<QString, QString> failed = failedChapters();
    ASSERT_EQ(failed.size(), 3) << state.DownListHtml.toStdString();
    EXPECT_EQ(QSet<QString>(failed.begin(), failed.end()).size(), 3) << failed.values().join('|').toStdString();
    for (auto it = failed.begin(); it != failed.end(); ++it) {
        EXPECT_TRUE(it.value().contains("磁盘空间已满")) << it.value().toStdString();
        // A new chapter's file is named by its chapter; a waiting chapter's (four slots) by its own row's file.
        const qint64 id = idOf("000902", it.key());
        EXPECT_TRUE(it.value().contains(it.key()) || (id > 0 && it.value().contains("/" + QString::number(id) + ".htm")))
            << it.value().toStdString();
    }
    expectNoUnknownError();
}

// The database on the full disk: its fault is said once in a run, however many statements meet it, and again in the
// next run.
TEST_P(FullDiskRunTest, ADatabaseThatCannotWriteIsSaidOnceInARun)
{
    ASSERT_TRUE(databaseOnDisk);
    serveNovel("000903", 0);
    ASSERT_TRUE(disk.fill());
    const auto faults = [this] { return sink.messages.filter(core::kDbDiskFullReason).size(); };
    update("000903");
    EXPECT_EQ(faults(), 1) << sink.messages.join('|').toStdString();
    // Said as a full disk, naming the database's folder, never as a broken connection.
    EXPECT_TRUE(sink.messages.filter(core::kDbDiskFullReason).value(0).contains(disk.path()))
        << sink.messages.join('|').toStdString();
    EXPECT_TRUE(sink.messages.filter(core::kDbConnectionLost).isEmpty()) << sink.messages.join('|').toStdString();
    update("000903");
    EXPECT_EQ(faults(), 2) << sink.messages.join('|').toStdString();
    expectNoUnknownError();
}

// 分卷名称 when the database's commit finds no room: the list shows none of the names it rolled back, the rows keep
// theirs, and the status bar does not say they were taken.
TEST_P(FullDiskRunTest, ADatabaseThatCannotKeepVolumeNamesShowsNone)
{
    ASSERT_TRUE(databaseOnDisk);
    serve("/fv", chaptersOf("/fv", 1, 4, 2));
    addNovel("000904", url("/fv/list.htm"));
    update("000904");
    ASSERT_EQ(count("NovelID='000904' and WordNums>0"), 4) << state.DownListHtml.toStdString();
    exec("update book_novelcontent set Volume='旧卷' where NovelID='000904'");
    // The log is emptied into the library, so the commit must grow it on the disk that has no room.
    ASSERT_TRUE(ctx->DBConnection.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")).ok);
    view.volumes.clear();
    view.statuses.clear();
    sink.messages.clear();
    selectNovel("000904");
    ASSERT_TRUE(disk.fill());
    runner->UpdateSelectedNovel(update::VolumeNames);
    disk.release();
    EXPECT_TRUE(sink.messages.join('|').contains(core::kDbDiskFullReason)) << sink.messages.join('|').toStdString();
    EXPECT_EQ(count("NovelID='000904' and Volume='旧卷'"), 4);
    EXPECT_TRUE(view.volumes.isEmpty()) << view.volumes.keys().join('|').toStdString();
    EXPECT_FALSE(view.statuses.contains(QStringLiteral("分卷名已重新取得"))) << view.statuses.join('|').toStdString();

    // With room again the names are taken, and shown.
    runner->UpdateSelectedNovel(update::VolumeNames);
    EXPECT_EQ(count("NovelID='000904' and Volume='第2卷'"), 2);
    EXPECT_EQ(view.volumes.value(url("/fv/c3.htm")), QStringLiteral("第2卷"));
    EXPECT_TRUE(view.statuses.contains(QStringLiteral("分卷名已重新取得"))) << view.statuses.join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Slots, FullDiskRunTest, ::testing::Values(1, 4),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 1 ? std::string("OneSlot") : std::string("FourSlots");
                         });

} // namespace
