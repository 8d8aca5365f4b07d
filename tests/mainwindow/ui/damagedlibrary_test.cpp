// A start on a library file that cannot be opened as one, with the dialogs a person sees: the word that names the
// file, the maintenance wizard on its restore page with the newest backup, and the start going on with the
// restored library; or, answered with 退出, the file left as it was.
#include "app/startup.h"
#include "core/messagesink.h"
#include "core/programcontext.h"
#include "core/storage/dbaccess.h"
#include "core/system/registry.h"
#include "mainwindow/ui/damagedlibrary.h"
#include "support/tempdatadir.h"
#include "support/testfolders.h"
#include "tools/ui/frmdbmaintain.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using app::Startup;

namespace {

// A backup file: the shipped empty library with one novel of the given name, last written at the given time.
void makeBackup(const QString& path, const QString& novel, const QDateTime& when)
{
    ASSERT_TRUE(QFile::copy(testsupport::shareDir() + QStringLiteral("/pim.dat"), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    {
        core::Database db;
        ASSERT_TRUE(db.open(path));
        ASSERT_TRUE(
            db.exec(QStringLiteral("INSERT INTO book_novel (NovelID, NovelName) VALUES ('000001', ?)"), {novel}).ok);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
}

class DamagedLibraryAtStart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ctx = std::make_unique<core::ProgramContext>(dir.path());
        ctx->setMessageSink(&sink);
        registry = std::make_unique<core::Registry>(dir.file("registry.ini"));
        const QDateTime now = QDateTime::currentDateTime();
        makeBackup(dir.file("backup20260101.mis"), QStringLiteral("旧备份里的书"), now.addDays(-30));
        makeBackup(dir.file("backup20260201.mis"), QStringLiteral("新备份里的书"), now.addDays(-1));
    }
    // Runs the start as the program does, answering the dialogs as a person would.
    Startup::Result start(bool restore)
    {
        QTimer person;
        QObject::connect(&person, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                if (!box->isVisible() || box->objectName() != QLatin1String("damagedLibrary"))
                    return;
                shown = box->text();
                box->button(restore ? QMessageBox::Yes : QMessageBox::No)->click();
            } else if (auto* wizard = qobject_cast<tools::frmDBMaintain*>(modal)) {
                if (!wizard->isVisible())
                    return;
                wizardStep = wizard->step();
                wizardPath = wizard->txtPath->text();
                wizard->cmdNext->click();
            }
        });
        person.start(50);
        return Startup::openLibrary(*ctx, *registry, [this](const QString& problem) {
            return mainwindow::DamagedLibrary::offerRestore(*ctx, problem);
        });
    }
    testsupport::TempDataDir dir;
    core::RecordingMessageSink sink;
    std::unique_ptr<core::ProgramContext> ctx;
    std::unique_ptr<core::Registry> registry;
    QString shown;
    int wizardStep = -1;
    QString wizardPath;
};

TEST_F(DamagedLibraryAtStart, AnEmptyDatabaseIsNamedAndRestoredFromTheNewestBackup)
{
    dir.write("pim.mdb", QByteArray());
    ASSERT_EQ(start(true), Startup::Result::Ok) << sink.messages.join('|').toStdString();
    EXPECT_TRUE(shown.contains(ctx->DBPath)) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("已损坏"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("0 字节"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(dir.file("backup20260201.mis"))) << shown.toStdString();
    EXPECT_EQ(wizardStep, int(tools::DatabaseMaintenance::Restore));
    EXPECT_EQ(wizardPath, dir.file("backup20260201.mis"));
    EXPECT_TRUE(sink.messages.contains(QStringLiteral("数据库已还原！")));
    core::Recordset rs;
    ASSERT_TRUE(rs.open(ctx->DBConnection, QStringLiteral("SELECT NovelName FROM book_novel")));
    EXPECT_EQ(rs.text(QStringLiteral("NovelName")), QStringLiteral("新备份里的书"));
    // The damaged file is kept beside the restored one.
    EXPECT_TRUE(QFileInfo(dir.file("pim.mdb.bak")).isFile());
    EXPECT_EQ(QFileInfo(dir.file("pim.mdb.bak")).size(), 0);
}

TEST_F(DamagedLibraryAtStart, AnsweredWithExitTheStartEndsAndTheFileStaysAsItWas)
{
    const QByteArray damaged = QByteArray("SQLite format 3") + QByteArray(5000, '\x55');
    dir.write("pim.mdb", damaged);
    EXPECT_EQ(start(false), Startup::Result::DatabaseDamaged);
    EXPECT_TRUE(shown.contains(ctx->DBPath));
    EXPECT_EQ(wizardStep, -1);
    EXPECT_FALSE(ctx->DBConnection.isOpen());
    EXPECT_EQ(dir.read("pim.mdb"), damaged);
    EXPECT_EQ(QDir(dir.path()).entryList({"pim.mdb*"}, QDir::Files), QStringList{"pim.mdb"});
}

} // namespace
