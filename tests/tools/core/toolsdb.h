// A data folder with the program's database made from the shipped schema and opened as the program opens it, and a
// context that records what it tells the user.
#pragma once

#include "core/storage/dbaccess.h"
#include "core/messagesink.h"
#include "core/storage/recordset.h"
#include "core/programcontext.h"
#include "core/storage/storagefixture.h"
#include "support/tempdatadir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>

class ToolsDb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ctx = std::make_unique<core::ProgramContext>(home.path());
        ctx->setMessageSink(&sink);
        ASSERT_TRUE(storagetest::makeDatabase(ctx->DBPath));
        QString connStr;
        ASSERT_TRUE(core::ConnectDatabase(ctx->DBConnection, ctx->DBPath, ctx->DBType, ctx->DBUser, ctx->DBPassword,
                                          ctx->DBServer, connStr));
    }

    void addCategory(const QString& code, const QString& name)
    {
        ASSERT_TRUE(
            ctx->DBConnection.exec(QStringLiteral("insert into dic_noveltype(DM,MC) values(?,?)"), {code, name}));
    }
    QStringList categories()
    {
        QStringList out;
        core::Recordset rs;
        if (!rs.open(ctx->DBConnection, QStringLiteral("select MC from dic_noveltype order by DM")))
            return out;
        for (; !rs.atEnd(); rs.MoveNext())
            out << rs.field(0).toString();
        return out;
    }

    testsupport::TempDataDir home;
    core::RecordingMessageSink sink;
    std::unique_ptr<core::ProgramContext> ctx;
};
