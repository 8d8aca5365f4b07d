// A library on a temporary data folder for the kill tests: the shipped schema in write-ahead-log mode, chapters with
// pages (and pictures) as the program stores them, the child program that runs a job and kills itself, the start
// that follows, and the checks every library must pass after any kill.
#pragma once

#include "core/library/jobjournal.h"
#include "core/library/startupsweep.h"
#include "core/messagesink.h"
#include "core/programcontext.h"
#include "core/storage/chapterfiles.h"
#include "core/storage/fileroutines.h"
#include "core/storage/recordset.h"
#include "core/storage/storagefixture.h"
#include "support/tempdatadir.h"
#include "support/testfolders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

#include <memory>

class JobsFixture : public ::testing::Test
{
protected:
    void SetUp() override { open(true); }

    void open(bool create)
    {
        ctx.reset();
        ctx = std::make_unique<core::ProgramContext>(home.path());
        ctx->setMessageSink(&sink);
        if (create) {
            ASSERT_TRUE(ctx->DBConnection.create(ctx->DBPath));
            ASSERT_TRUE(ctx->DBConnection.execScript(storagetest::schemaText()));
            QDir().mkpath(home.file("chm"));
            QDir().mkpath(home.file("temp"));
        } else {
            ASSERT_TRUE(ctx->DBConnection.open(ctx->DBPath));
        }
        ASSERT_TRUE(ctx->DBConnection.useWriteAheadLog());
    }
    void exec(const QString& sql, const QVariantList& params = {})
    {
        ASSERT_TRUE(ctx->DBConnection.exec(sql, params)) << qPrintable(sql);
    }
    void novel(const QString& id, const QString& name)
    {
        exec("insert into book_novel(NovelID,NovelName,Displayorder,bIsEnd) values(?,?,1,'0')", {id, name});
        QDir().mkpath(home.file("chm/" + id));
    }
    // n chapters with pages naming their ids; every `pictureEvery`th one (0: none) with a picture.
    QList<qint64> chapters(const QString& novelId, int n, int pictureEvery = 0)
    {
        QList<qint64> ids;
        ctx->DBConnection.beginTransaction();
        for (int k = 1; k <= n; ++k) {
            const qint64 id = ctx->DBConnection
                                  .exec("insert into book_novelcontent(NovelID,Title,Displayorder,bIsRead) "
                                        "values(?,?,?,'0')",
                                        {novelId, QStringLiteral("第%1章").arg(k), k})
                                  .insertId;
            ids << id;
            home.write("chm/" + novelId + "/" + QString::number(id) + ".htm", pageOf(id));
            if (pictureEvery && k % pictureEvery == 0)
                home.write("chm/" + novelId + "/" + pictureOf(novelId, id), "GIF89a");
        }
        ctx->DBConnection.commit();
        return ids;
    }
    static QByteArray pageOf(qint64 id) { return "<html><body>chapter " + QByteArray::number(id) + "</body></html>"; }
    static QString pictureOf(const QString& novelId, qint64 id) { return novelId + "_" + QString::number(id) + "_0.gif"; }

    // Runs the child program on the data folder; true when it was killed (false: it ended by itself first).
    bool runChild(const QStringList& arguments)
    {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(testsupport::builtProgram(PELVORA_JOBCHILD), arguments);
        EXPECT_TRUE(child.waitForFinished(180000));
        EXPECT_TRUE(child.exitStatus() == QProcess::CrashExit || child.exitCode() == 0)
            << "exit code " << child.exitCode();
        return child.exitStatus() == QProcess::CrashExit;
    }

    // The start after the kill, as the program makes it: the jobs an earlier run left are finished or undone (and the
    // user told), then the start-up sweep runs. The start comes after the kill, so all the killed run wrote is older
    // than it.
    QStringList restart()
    {
        ctx->DBConnection.close();
        open(false);
        const QStringList words = core::RecoverInterruptedJobs(*ctx);
        core::JobReportsTold(*ctx);
        core::StartUpSweep sweep(home.path(), QDateTime::currentDateTime().addSecs(2));
        sweep.wait();
        return words;
    }

    QVariant value(const QString& sql, const QVariantList& params = {})
    {
        core::Recordset rs;
        if (!rs.open(ctx->DBConnection, sql, params) || rs.atEnd())
            return {};
        return rs.field(0);
    }

    // What every library is after any kill and the start that follows: the file passes SQLite's integrity check,
    // every chapter row has its page (whole, as it was written), every page of the chapter store has its row, and
    // no job is left to recover. Returns the rows by id with their NovelIDs.
    using PageCheck = std::function<bool(qint64 id, const QByteArray& bytes)>;
    QHash<qint64, QString> expectWhole(const PageCheck& whole = [](qint64 id, const QByteArray& b) {
        return b == pageOf(id);
    })
    {
        EXPECT_EQ(value("PRAGMA integrity_check").toString(), "ok");
        QHash<qint64, QString> rows;
        core::Recordset rs;
        EXPECT_TRUE(rs.open(ctx->DBConnection, "select ID, NovelID from book_novelcontent"));
        for (const auto& row : rs.rows())
            rows.insert(row[0].toLongLong(), row[1].toString());
        int missing = 0;
        for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
            const QString path = home.file("chm/" + it.value() + "/" + QString::number(it.key()) + ".htm");
            QFile f(path);
            if (!(f.open(QIODevice::ReadOnly) && whole(it.key(), f.readAll())) && ++missing <= 3)
                ADD_FAILURE() << "row without its page: " << qPrintable(path);
        }
        EXPECT_EQ(missing, 0);
        int orphans = 0;
        for (const QString& folder : QDir(home.file("chm")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            for (const QString& name : QDir(home.file("chm/" + folder)).entryList(QDir::Files)) {
                const qint64 id = core::ChapterPageId(name);
                if (id && rows.value(id) != folder && ++orphans <= 3)
                    ADD_FAILURE() << "page without its row: chm/" << qPrintable(folder + "/" + name);
            }
        }
        EXPECT_EQ(orphans, 0);
        EXPECT_TRUE(QDir(core::JobJournal::folder(home.path())).entryList(QDir::Files).isEmpty());
        return rows;
    }

    testsupport::TempDataDir home;
    core::RecordingMessageSink sink;
    std::unique_ptr<core::ProgramContext> ctx;
};
