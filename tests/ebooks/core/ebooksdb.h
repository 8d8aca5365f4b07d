// The bookcase on a temporary data folder: the database made from the shipped schema and a context whose
// messages are recorded.
#pragma once

#include "core/storage/fileroutines.h"
#include "core/messagesink.h"
#include "core/library/novelqueries.h"
#include "core/storage/novelrecord.h"
#include "core/storage/recordset.h"
#include "core/programcontext.h"
#include "core/storage/storagefixture.h"
#include "support/tempdatadir.h"

#include <QDir>
#include <QFile>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>

// Gives each test a bookcase of its own: a temporary data folder, a new database and a program
// context that uses both. SetUp creates the database and runs the schema script, so the insert
// helpers work only after it. The novel and chapter helpers write a row and then its folder or
// page below chm/ under the same id, which keeps database and disk in step. Messages sent through
// the context land in sink, where a test reads or clears them.
class EbooksDb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ctx = std::make_unique<core::ProgramContext>(home.path());
        ctx->setMessageSink(&sink);
        // A fatal failure here makes the test framework skip the test body, so no test runs on a
        // half-made database.
        ASSERT_TRUE(ctx->DBConnection.create(ctx->DBPath));
        ASSERT_TRUE(ctx->DBConnection.execScript(storagetest::schemaText()));
    }
    void exec(const QString& sql, const QVariantList& params = {})
    {
        // The assertion returns from this helper only: the test counts as failed, but the caller
        // goes on with its next line.
        ASSERT_TRUE(ctx->DBConnection.exec(sql, params)) << qPrintable(sql);
    }
    void category(const QString& code, const QString& name)
    {
        exec(QStringLiteral("insert into dic_noveltype(DM,MC) values(?,?)"), {code, name});
    }
    qint64 book(const QString& title, const QVariant& lb, const QString& path)
    {
        return ctx->DBConnection
            .exec(QStringLiteral("insert into pri_mynovel(MC,LB,WJLJ) values(?,?,?)"), {title, lb, path})
            .insertId;
    }
    // A novel row and its chapter folder.
    void novel(const QString& id, const QString& name, const QVariant& lb = QVariant(), const QString& author = {},
               const QString& brief = {}, const QString& bookImg = {})
    {
        exec(QStringLiteral("insert into book_novel(NovelID,NovelName,LB,Author,Brief,BookImg,Displayorder,bIsEnd) "
                            "values(?,?,?,?,?,?,1,'0')"),
             {id, name, lb, author, brief, bookImg});
        QDir().mkpath(home.file("chm/" + id));
    }
    // A chapter row and its stored page, linked to its neighbours through "Prior.htm" and "Next.htm".
    qint64 chapter(const QString& novelId, const QString& title, int order, const QString& volume = {},
                   const QString& read = QStringLiteral("0"))
    {
        // The row goes in first because the page is named after the id the insert hands back: id 7
        // of novel 000001 becomes chm/000001/7.htm. The id also stands in the body text, so two
        // chapters with one title still have different pages.
        const qint64 id = ctx->DBConnection
                              .exec(QStringLiteral("insert into book_novelcontent(NovelID,Title,Displayorder,bIsRead,"
                                                   "Volume) values(?,?,?,?,?)"),
                                    {novelId, title, order, read, volume})
                              .insertId;
        const QString page = QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                                            "charset=gb2312\"><title>") +
                             title.toHtmlEscaped() +
                             QStringLiteral("</title></head><body><a href=\"Prior.htm\">上一章</a> "
                                            "<a href=\"List.htm\">目录</a> <a href=\"Next.htm\">下一章</a>"
                                            "<!--BookContent Start-->正文") +
                             QString::number(id) + QStringLiteral("<!--BookContent End--></body></html>");
        core::WriteTextFile(page, home.file("chm/" + novelId + "/" + QString::number(id) + ".htm"));
        return id;
    }
    // E-books go to out/, of every chapter, without the cover.
    void ebooksIntoOut()
    {
        QDir().mkpath(home.file("out"));
        ctx->settings.NovelChmPath = home.file("out");
        ctx->settings.bIsChmDefine = "0";
        ctx->settings.bIsNotReadChm = "0";
    }
    // The file's bytes, for comparing a stored page before and after.
    QByteArray bytes(const QString& relative) const { return home.read(relative); }
    // Gives the first field of each row as text. NULL becomes "<null>", which keeps it apart from
    // an empty string. A query that cannot be opened gives an empty list, just as one without rows
    // does.
    QStringList column(const QString& sql, const QVariantList& params = {})
    {
        QStringList out;
        core::Recordset rs;
        if (!rs.open(ctx->DBConnection, sql, params))
            return out;
        for (; !rs.atEnd(); rs.MoveNext())
            out << (rs.field(0).isNull() ? QStringLiteral("<null>") : rs.field(0).toString());
        return out;
    }

    // Members are destroyed in reverse order, so the context goes before the sink it points to and
    // before the folder that holds its database. Keep ctx last.
    testsupport::TempDataDir home;
    core::RecordingMessageSink sink;
    std::unique_ptr<core::ProgramContext> ctx;
};
