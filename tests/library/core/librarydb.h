// A library on a temporary data folder: the database made from the shipped schema, a context that records what
// it tells the user, and small helpers to put rows in and read them back.
#pragma once

#include "core/messagesink.h"
#include "core/storage/recordset.h"
#include "core/programcontext.h"
#include "core/storage/storagefixture.h"
#include "support/tempdatadir.h"

#include <QDir>
#include <QFile>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>

// Fixture for tests that need a real database. SetUp attaches the sink, creates the database and
// runs the schema; the row helpers write through ctx, so a derived fixture must call
// LibraryDb::SetUp() before using them.
class LibraryDb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ctx = std::make_unique<core::ProgramContext>(home.path());
        ctx->setMessageSink(&sink);
        // A failed ASSERT leaves only this function, so the SetUp of a derived fixture still goes
        // on to its own next line.
        ASSERT_TRUE(ctx->DBConnection.create(ctx->DBPath)) << qPrintable(ctx->DBConnection.error());
        ASSERT_TRUE(ctx->DBConnection.execScript(storagetest::schemaText()));
        QDir(home.path()).mkpath(QStringLiteral("chm"));
        QDir(home.path()).mkpath(QStringLiteral("temp"));
    }

    void category(const QString& code, const QString& name)
    {
        ASSERT_TRUE(
            ctx->DBConnection.exec(QStringLiteral("insert into dic_noveltype(DM,MC) values(?,?)"), {code, name}));
    }
    // Leaving lb out stores null, while "" stores an empty string. Both stand for no category, and
    // tests use both on purpose.
    void novel(const QString& id, const QString& name, const QVariant& lb = QVariant(), int order = 0,
               const QString& url = QString())
    {
        ASSERT_TRUE(ctx->DBConnection.exec(
            QStringLiteral(
                "insert into book_novel(NovelID,NovelName,LB,Displayorder,ListUrl,bIsEnd) values(?,?,?,?,?,'0')"),
            {id, name, lb, order, url}));
    }
    void bookcase(const QString& novelId, const QVariant& lb)
    {
        // The path must match the one NovelFolder::bookcasePath gives, since tests look the entry
        // up by it.
        ASSERT_TRUE(ctx->DBConnection.exec(QStringLiteral("insert into pri_mynovel(MC,LB,WJLJ) values(?,?,?)"),
                                           {novelId, lb, ctx->theDir + "chm/" + novelId + "/list.htm"}));
    }
    void chapter(const QString& novelId, const QString& title)
    {
        ASSERT_TRUE(ctx->DBConnection.exec(
            QStringLiteral("insert into book_novelcontent(NovelID,Title,Displayorder) values(?,?,1)"),
            {novelId, title}));
    }
    QVariant value(const QString& sql, const QVariantList& params = {})
    {
        core::Recordset rs;
        // A failed statement, an empty result and a null field all read as null here. column()
        // keeps a null field apart from a missing row.
        if (!rs.open(ctx->DBConnection, sql, params) || rs.atEnd())
            return QVariant();
        return rs.field(0);
    }
    QStringList column(const QString& sql, const QVariantList& params = {})
    {
        QStringList out;
        core::Recordset rs;
        if (!rs.open(ctx->DBConnection, sql, params))
            return out;
        // Null becomes the text <null>, so that it differs from a stored empty string.
        for (; !rs.atEnd(); rs.MoveNext())
            out << (rs.field(0).isNull() ? QStringLiteral("<null>") : rs.field(0).toString());
        return out;
    }

    // Members are destroyed in reverse order: ctx goes first, while the sink it points to and the
    // folder with its database still exist.
    testsupport::TempDataDir home;
    core::RecordingMessageSink sink;
    std::unique_ptr<core::ProgramContext> ctx;
};
