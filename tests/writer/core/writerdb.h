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

class WriterDb : public ::testing::Test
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

    testsupport::TempDataDir home;
    core::RecordingMessageSink sink;
    std::unique_ptr<core::ProgramContext> ctx;
};
