// A data folder with the program's database made from the shipped schema and opened as the program opens it, and a
// context that records what it tells the user.
#pragma once

#include "core/dbaccess.h"
#include "core/messagesink.h"
#include "core/platform/recordset.h"
#include "core/programcontext.h"
#include "support/tempdatadir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>

class WriterDb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ctx = std::make_unique<core::ProgramContext>(home.path());
        ctx->setMessageSink(&sink);
        {
            core::Database maker;
            ASSERT_TRUE(maker.create(ctx->DBPath));
            QFile schema(QStringLiteral(PELVORA_FIXTURES_DIR "/../../model/schema.sql"));
            ASSERT_TRUE(schema.open(QIODevice::ReadOnly));
            ASSERT_TRUE(maker.execScript(QString::fromUtf8(schema.readAll())));
        }
        QString connStr;
        ASSERT_TRUE(core::ConnectDatabase(ctx->DBConnection, ctx->DBPath, ctx->DBType, ctx->DBUser, ctx->DBPassword,
                                          ctx->DBServer, connStr));
    }

    testsupport::TempDataDir home;
    core::RecordingMessageSink sink;
    std::unique_ptr<core::ProgramContext> ctx;
};
