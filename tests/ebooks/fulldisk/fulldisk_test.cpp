// The long write paths on a disk that runs out of room: each says the disk is full and names the folder, and leaves
// no partial e-book, staging folder, half-written file or backup behind. The disk is a real file system of its own
// (support/fulldisk.h); where none can be mounted the tests skip and say why.
#include "../awaitoutcome.h"
#include "core/storage/fileroutines.h"
#include "core/storage/filesafety.h"
#include "core/library/jobjournal.h"
#include "core/messagesink.h"
#include "core/storage/recordset.h"
#include "core/programcontext.h"
#include "core/library/startupsweep.h"
#include "core/storage/storagefixture.h"
#include "editor/chaptertexttool.h"
#include "ebooks/chmcollection.h"
#include "ebooks/chmfixture.h"
#include "ebooks/novelchm.h"
#include "ebooks/novelimporter.h"
#include "ebooks/textbookmaker.h"
#include "support/fulldisk.h"
#include "tools/databasemaintenance.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

extern "C" void pelvoraTestProcessSetup()
{
    testsupport::FullDisk::enterPrivateMounts();
}

namespace {

class FullDiskWrites : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!disk.available())
            GTEST_SKIP() << "needs a file system of its own to fill (" << disk.why().toStdString() << ")";
        home = disk.path() + "/data";
        out = disk.path() + "/out";
        for (const QString& folder : {home + "/chm/000001", home + "/temp", out})
            ASSERT_TRUE(QDir().mkpath(folder));
        ctx = std::make_unique<core::ProgramContext>(home);
        ctx->setMessageSink(&sink);
        ASSERT_TRUE(ctx->DBConnection.create(ctx->DBPath));
        ASSERT_TRUE(ctx->DBConnection.execScript(storagetest::schemaText()).ok);
        ctx->settings.NovelChmPath = out;
        exec("insert into book_novel(NovelID,NovelName,Author,Displayorder,bIsEnd) "
             "values('000001','星辰变','我吃',1,'0')");
        // Pages of some size, so a copy of them fills the room a full disk has left.
        const QString text = QStringLiteral("正文一行。").repeated(4000);
        for (int i = 1; i <= 30; ++i) {
            const qint64 id = ctx->DBConnection
                                  .exec("insert into book_novelcontent(NovelID,Title,Displayorder,bIsRead,Volume) "
                                        "values('000001',?,?,'0',?)",
                                        {QStringLiteral("第%1章").arg(i), i, i <= 15 ? "上卷" : "下卷"})
                                  .insertId;
            ASSERT_GT(id, 0);
            ASSERT_TRUE(core::WriteTextFile(QStringLiteral("<html><body><!--BookContent Start-->") + text +
                                                QStringLiteral("<!--BookContent End--></body></html>"),
                                            home + "/chm/000001/" + QString::number(id) + ".htm"));
        }
        ASSERT_TRUE(core::WriteTextFile("<html><body>目录</body></html>", home + "/chm/000001/List.htm"));
    }
    void TearDown() override { ctx.reset(); }
    void exec(const QString& sql, const QVariantList& params = {})
    {
        ASSERT_TRUE(ctx->DBConnection.exec(sql, params).ok) << sql.toStdString();
    }
    // True when one message says the disk is full and names the folder.
    bool saidFull(const QString& folder) const
    {
        for (const QString& m : sink.messages) {
            if (core::IsDiskFullText(m) && m.contains(QDir::toNativeSeparators(folder)))
                return true;
        }
        return false;
    }
    // Files and folders a failed write may have left: anything in out/ and temp/, and half-written files anywhere.
    QStringList leftovers() const
    {
        QStringList found;
        for (const QString& folder : {out, home + "/temp"})
            for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
                found << folder + "/" + name;
        QDirIterator it(disk.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.contains(".pvtmp-") || path.contains(".part"))
                found << path;
        }
        return found;
    }
    QString messages() const { return sink.messages.join(" | "); }
    qint64 rows(const QString& sql)
    {
        core::Recordset rs;
        return rs.open(ctx->DBConnection, sql) && !rs.atEnd() ? rs.field(0).toLongLong() : -1;
    }
    // The next start, as the program makes it: jobs an earlier run left are finished or undone, then the sweep runs.
    void restart()
    {
        disk.release();
        ctx->DBConnection.close();
        ctx = std::make_unique<core::ProgramContext>(home);
        ctx->setMessageSink(&sink);
        ASSERT_TRUE(ctx->DBConnection.open(ctx->DBPath));
        core::RecoverInterruptedJobs(*ctx);
        core::JobReportsTold(*ctx);
        core::StartUpSweep sweep(home, QDateTime::currentDateTime().addSecs(2));
        sweep.wait();
    }
    // After a failed import and the next start: no novel but the one the test made, none of its rows, no folder of
    // it, no job left and nothing left over.
    void expectNothingOfTheImport()
    {
        EXPECT_EQ(rows("select count(*) from book_novel"), 1);
        EXPECT_EQ(rows("select count(*) from book_novelcontent where NovelID<>'000001'"), 0);
        EXPECT_EQ(QDir(home + "/chm").entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"000001"});
        EXPECT_TRUE(QDir(core::JobJournal::folder(home)).entryList(QDir::Files).isEmpty());
        EXPECT_EQ(leftovers(), QStringList());
    }

    testsupport::FullDisk disk;
    core::RecordingMessageSink sink;
    std::unique_ptr<core::ProgramContext> ctx;
    QString home;
    QString out;
};

TEST_F(FullDiskWrites, AnEbookSaysTheDiskIsFullAndLeavesNoBookNorStagingFolder)
{
    // Room for a few of the staged pages, not for the book.
    ASSERT_TRUE(disk.fill(150 * 1024));
    ebooks::NovelChm novel(*ctx, {}, {});
    EXPECT_EQ(ebookstest::awaitOutcome([&](auto done) {
                  novel.BuildChm("000001", "星辰变", "我吃", QString(), out + "/星辰变.chm", QString(), done);
              }),
              ebooks::ChmBuild::Outcome::Failed);
    EXPECT_TRUE(saidFull(home + "/temp")) << messages().toStdString();
    EXPECT_EQ(leftovers(), QStringList());

    sink.messages.clear();
    ebooks::ChmCollection collection(*ctx, {}, {});
    EXPECT_EQ(ebookstest::awaitOutcome(
                  [&](auto done) { collection.Build("合集", QString(), false, {"000001"}, out + "/合集.chm", done); }),
              ebooks::ChmBuild::Outcome::Failed);
    EXPECT_TRUE(saidFull(home + "/temp")) << messages().toStdString();
    EXPECT_EQ(leftovers(), QStringList());
}

TEST_F(FullDiskWrites, TextExportsSayTheDiskIsFullAndLeaveNoHalfFile)
{
    using Mode = ebooks::TextBookMaker::Mode;
    ASSERT_TRUE(disk.fill(150 * 1024));
    const struct
    {
        const char* name;
        Mode mode;
        bool volumes;
    } cases[] = {
        {"txt", Mode::Text, false},
        {"doc", Mode::Document, false},
        {"a file per chapter", Mode::Chapters, false},
        {"a file per volume", Mode::Text, true},
    };
    for (const auto& c : cases) {
        sink.messages.clear();
        ebooks::TextBookMaker maker(*ctx, {}, {});
        const auto result =
            c.volumes ? maker.MakeVolumeTexts("000001", out) : maker.MakeTextBook("000001", c.mode, QString(), out);
        EXPECT_FALSE(result.done) << c.name;
        EXPECT_TRUE(saidFull(out) || saidFull(home + "/chm/000001")) << c.name << ": " << messages().toStdString();
        // A file per chapter keeps the chapters written before the disk filled; nothing is ever half written.
        for (const QString& left : leftovers())
            EXPECT_TRUE(c.mode == Mode::Chapters && !c.volumes && left.endsWith(".txt") && !left.contains(".pvtmp-"))
                << c.name << ": " << left.toStdString();
        for (const QString& name : QDir(out).entryList(QDir::Files))
            QFile::remove(out + "/" + name);
    }
}

// 替换 over every chapter on a disk that fills: each page is either as it was or wholly replaced (the longer page is
// written aside and renamed into place only once all of it is there), no temporary file is left, and the disk is
// said to be full, naming the novel's folder.
TEST_F(FullDiskWrites, AReplaceOnAFullDiskLeavesEveryPageWholeAndSaysSo)
{
    const QString folder = home + "/chm/000001";
    QMap<qint64, QByteArray> before;
    QList<editor::ChapterRow> rows;
    core::Recordset rs;
    ASSERT_TRUE(rs.open(ctx->DBConnection, "select id from book_novelcontent where NovelID='000001' order by id"));
    for (; !rs.atEnd(); rs.MoveNext()) {
        const qint64 id = rs.field(0).toLongLong();
        rows.append({id, {}, {}, {}, true});
        QFile f(folder + "/" + QString::number(id) + ".htm");
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        before[id] = f.readAll();
    }
    ASSERT_EQ(rows.size(), 30);
    ASSERT_TRUE(disk.fill(30 * 1024));
    editor::ChapterTextTool tool(*ctx);
    tool.inputs.all = true;
    tool.inputs.findText = QStringLiteral("正文");
    tool.inputs.replaceText = QStringLiteral("正文正文");
    EXPECT_TRUE(tool.ReplaceTextInChapters(rows, "000001", 0));
    int replaced = 0;
    for (const editor::ChapterRow& row : std::as_const(rows)) {
        const QString page = core::ReadPageFile(folder + "/" + QString::number(row.id) + ".htm");
        if (page.contains(QStringLiteral("正文正文一行。"))) {
            ++replaced;
            EXPECT_EQ(page.count(QStringLiteral("正文正文一行。")), 4000) << row.id;
        } else {
            EXPECT_EQ(page, core::DecodePage(before[row.id])) << row.id;
        }
    }
    EXPECT_LT(replaced, 30);
    EXPECT_TRUE(saidFull(folder)) << messages().toStdString();
    EXPECT_EQ(leftovers(), QStringList());
}

TEST_F(FullDiskWrites, AFolderImportThatFillsTheDiskIsUndone)
{
    QTemporaryDir source;
    for (int i = 1; i <= 4; ++i) {
        QFile f(source.filePath(QStringLiteral("第%1章.txt").arg(i)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(400 * 1024, 'a'));
    }
    // Room for the novel's row, not for its chapters.
    ASSERT_TRUE(disk.fill(120 * 1024));
    ebooks::NovelImporter importer(*ctx, {});
    const ebooks::NovelImporter::Result r = importer.ImportFolder(source.path(), QString());
    EXPECT_FALSE(r.done);
    EXPECT_TRUE(core::IsDiskFullText(r.error)) << r.error.toStdString() << " " << messages().toStdString();
    EXPECT_TRUE(r.error.contains(home + "/chm/")) << r.error.toStdString();
    EXPECT_TRUE(r.error.contains("导入《" + QFileInfo(source.path()).fileName() + "》失败，未完成的导入"))
        << r.error.toStdString();
    EXPECT_EQ(r.chapters, 0);
    restart();
    expectNothingOfTheImport();
}

// A help-file import that meets a full disk halfway says so, once, and is undone at once (its pages go first, which
// gives the database the room its delete needs): no novel of 0 chapters and no pages stay, the write-ahead log the
// undone rows filled gives its room back, and the next start finds nothing. The disk fills with the pages, or with
// the rows' log before any page is written (many chapters with long titles).
TEST_F(FullDiskWrites, AHelpFileImportThatFillsTheDiskIsUndone)
{
    if (QStandardPaths::findExecutable(QStringLiteral("chmcmd")).isEmpty())
        GTEST_SKIP() << "chmcmd (fp-utils) is not installed";
    const struct
    {
        const char* what;
        int chapters;
        int pageBytes;
        int titleLength;
        qint64 room; // left on the disk
    } cases[] = {
        {"the pages fill it", 120, 16 * 1024, 0, 600 * 1024},
        {"the rows' log fills it", 300, 10, 240, 150 * 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The library as the program opens it.
        ASSERT_TRUE(ctx->DBConnection.useWriteAheadLog());
        QTemporaryDir source;
        QList<chmtest::Page> pages;
        QList<chmtest::Entry> contents;
        for (int i = 1; i <= c.chapters; ++i) {
            const QString name = QStringLiteral("c%1.htm").arg(i);
            pages.append(
                {name, "<html><body>" + QByteArray::number(i) + QByteArray(c.pageBytes, 'x') + "</body></html>"});
            contents.append({QStringLiteral("第%1章").arg(i) + QStringLiteral("长").repeated(c.titleLength), name});
        }
        const QString chm = chmtest::build(source.filePath("proj"), "bigbook", pages, chmtest::contentsFile(contents));
        ASSERT_FALSE(chm.isEmpty());
        ASSERT_TRUE(disk.fill(c.room));
        ebooks::NovelImporter importer(*ctx, {});
        const ebooks::NovelImporter::Result r = importer.ImportChm(chm, QString());
        EXPECT_FALSE(r.done);
        EXPECT_TRUE(core::IsDiskFullText(r.error)) << r.error.toStdString() << " " << messages().toStdString();
        EXPECT_TRUE(r.error.contains("导入《bigbook》失败，未完成的导入已撤销")) << r.error.toStdString();
        // The import's word is its result, which the command shows: nothing was said before it.
        EXPECT_TRUE(sink.messages.isEmpty()) << messages().toStdString();
        EXPECT_EQ(QFileInfo(ctx->DBPath + "-wal").size(), 0);
        EXPECT_TRUE(r.undone);
        EXPECT_TRUE(r.NovelID.isEmpty());
        EXPECT_EQ(rows("select count(*) from book_novel"), 1);
        EXPECT_EQ(rows("select count(*) from book_novelcontent where NovelID<>'000001'"), 0);
        restart();
        expectNothingOfTheImport();
        sink.messages.clear();
    }
}

TEST_F(FullDiskWrites, ABackupSaysTheDiskIsFullAndLeavesNoPartialBackup)
{
    ASSERT_TRUE(disk.fill());
    tools::DatabaseMaintenance maintenance(*ctx);
    EXPECT_FALSE(maintenance.BackUp(out + "/backup.mis"));
    ASSERT_FALSE(sink.messages.isEmpty());
    EXPECT_TRUE(sink.messages.last().startsWith(QStringLiteral("数据库备份出错！"))) << messages().toStdString();
    EXPECT_TRUE(saidFull(out)) << messages().toStdString();
    EXPECT_EQ(leftovers(), QStringList());
}

} // namespace
