// The program's database, made from the shipped schema, in a test's data folder.
#pragma once

#include "core/programcontext.h"
#include "support/testfolders.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

inline void createSchemaDatabase(core::ProgramContext& ctx)
{
    ASSERT_TRUE(ctx.DBConnection.create(ctx.DBPath));
    QFile schema(testsupport::fixturesDir() + QStringLiteral("/../../model/schema.sql"));
    ASSERT_TRUE(schema.open(QIODevice::ReadOnly));
    ASSERT_TRUE(ctx.DBConnection.execScript(QString::fromUtf8(schema.readAll())));
    QDir(ctx.ProgramFolder).mkpath(QStringLiteral("chm"));
}
