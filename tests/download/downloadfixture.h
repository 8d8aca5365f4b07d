// A data folder with an empty library database and a novel folder, a program context on it, and helpers to read
// back what the chapter store wrote.
#pragma once

#include "core/messagesink.h"
#include "core/programcontext.h"
#include "core/text/charset.h"
#include "support/tempdatadir.h"
#include "support/testfolders.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>

namespace downloadtest {

inline const QString kNovel = QStringLiteral("000003");

class DownloadFixture : public ::testing::Test
{
protected:
    // The context comes first because the database is opened through its own connection. A failed
    // ASSERT ends the setup and gtest then skips the test body, so a test can rely on an open
    // database and an existing novel folder.
    void SetUp() override
    {
        ctx = std::make_unique<core::ProgramContext>(data.path());
        ctx->setMessageSink(&sink);
        const QString dbPath = data.file(QStringLiteral("pim.mdb"));
        ASSERT_TRUE(QFile::copy(testsupport::shareDir() + QStringLiteral("/pim.dat"), dbPath));
        // A copy takes over its source's permissions, so a read-only shared file would otherwise
        // give a database that can't be written.
        QFile::setPermissions(dbPath, QFile::ReadOwner | QFile::WriteOwner);
        ASSERT_TRUE(ctx->DBConnection.open(dbPath)) << ctx->DBConnection.error().toStdString();
        ASSERT_TRUE(QDir().mkpath(novelFolder()));
        ctx->ArticleTemplate = QStringLiteral("<meta content=\"text/html; charset=gb2312\"><!--Pelvora样式-->[[title]]"
                                              "<!--BookContent Start-->[[Content]]<!--BookContent End-->"
                                              "<a href=Prior.htm>");
    }

    QString novelFolder(const QString& novel = kNovel) const { return data.file(QStringLiteral("chm/") + novel); }
    QByteArray readBytes(const QString& relative) const { return data.read(relative); }
    QString readGbk(const QString& relative) const { return core::charset::fromGbk(data.read(relative)); }
    bool exists(const QString& relative) const { return QFile::exists(data.file(relative)); }

    // Destruction runs in reverse order: ctx goes first, while the sink it was given and the
    // folder holding its open database still exist. Keep ctx last.
    testsupport::TempDataDir data;
    core::RecordingMessageSink sink;
    std::unique_ptr<core::ProgramContext> ctx;
};

} // namespace downloadtest
