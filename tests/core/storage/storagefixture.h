// A program context on a fresh data folder with a database made from the shipped schema.
#pragma once

#include "core/messagesink.h"
#include "core/programcontext.h"
#include "core/storage/dbaccess.h"
#include "support/tempdatadir.h"
#include "support/testfolders.h"

#include <QFile>
#include <gtest/gtest.h>

#include <memory>

namespace storagetest {

inline QString schemaText()
{
    QFile f(testsupport::fixturesDir() + QStringLiteral("/../../model/schema.sql"));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// Creates a database file from SQL text (the shipped schema by default).
inline bool makeDatabase(const QString& path, const QString& sql = schemaText())
{
    core::Database db;
    return db.create(path) && db.execScript(sql).ok;
}

// Runs a query and returns field 0 of the first row.
inline QVariant scalar(core::Database& db, const QString& sql, const QVariantList& params = {})
{
    core::Recordset rs;
    if (!rs.open(db, sql, params) || rs.atEnd())
        return QVariant();
    return rs.field(0);
}

class StorageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ctx = std::make_unique<core::ProgramContext>(dir.path());
        ctx->setMessageSink(&sink);
        ASSERT_TRUE(makeDatabase(ctx->DBPath));
        QString connStr;
        ASSERT_TRUE(core::ConnectDatabase(ctx->DBConnection, ctx->DBPath, ctx->DBType, ctx->DBUser, ctx->DBPassword,
                                          ctx->DBServer, connStr));
    }
    void exec(const QString& sql, const QVariantList& params = {})
    {
        const core::SqlStatus st = ctx->DBConnection.exec(sql, params);
        ASSERT_TRUE(st.ok) << st.error.toStdString();
    }
    QVariant value(const QString& sql, const QVariantList& params = {})
    {
        return scalar(ctx->DBConnection, sql, params);
    }

    testsupport::TempDataDir dir;
    core::RecordingMessageSink sink;
    std::unique_ptr<core::ProgramContext> ctx;
};

} // namespace storagetest
