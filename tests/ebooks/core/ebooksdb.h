// The bookcase on a temporary data folder: the database made from the shipped schema and a context whose
// messages are recorded.
#pragma once

#include "core/messagesink.h"
#include "core/platform/recordset.h"
#include "core/programcontext.h"
#include "core/storage/storagefixture.h"
#include "support/tempdatadir.h"

#include <QFile>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>

class EbooksDb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ctx = std::make_unique<core::ProgramContext>(home.path());
        ctx->setMessageSink(&sink);
        ASSERT_TRUE(ctx->DBConnection.create(ctx->DBPath));
        ASSERT_TRUE(ctx->DBConnection.execScript(storagetest::schemaText()));
    }
    void exec(const QString& sql, const QVariantList& params = {})
    {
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

    testsupport::TempDataDir home;
    core::RecordingMessageSink sink;
    std::unique_ptr<core::ProgramContext> ctx;
};
