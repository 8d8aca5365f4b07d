#include "../core/toolsdb.h"

#include "core/storage/inifile.h"
#include "core/data/readingdata.h"
#include "core/widgets/accessiblenames.h"
#include "core/widgets/updown.h"
#include "support/focus.h"
#include "support/modaldialog.h"
#include "tools/ui/frmbookset.h"
#include "tools/ui/frmdbmaintain.h"
#include "tools/ui/frmplaylist.h"
#include "update/chapterfailures.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

using Dialogs = ToolsDb;

namespace {

// A task of the maintenance wizard as a person runs it: its option, 下一步, the path, then 下一步 again.
void runWizard(tools::frmDBMaintain& wizard, QRadioButton* option, const QString& path)
{
    option->setChecked(true);
    wizard.cmdNext->click();
    wizard.txtPath->setText(path);
    wizard.cmdNext->click();
}

} // namespace

TEST_F(Dialogs, OptionsDialogChecksAndStores)
{
    QDir(home.path()).mkpath(QStringLiteral("out"));
    ctx->settings.NovelChmPath = home.file(QStringLiteral("out"));
    tools::OptionsModel model(*ctx);
    {
        tools::frmBookSet dialog(*ctx, model);
        EXPECT_EQ(dialog.SSTab1->count(), 5);
        EXPECT_EQ(dialog.SSTab1->currentIndex(), 0);
        EXPECT_FALSE(dialog.cmdFilter->isEnabled()) << "no filter dialog joined";
        EXPECT_TRUE(
            dialog.checks.value(QStringLiteral("bIsIERButton"))->text().startsWith(QStringLiteral("浏览器右键菜单")));
        QCheckBox* setGood = dialog.checks.value(QStringLiteral("bIsNovelSetGood"));
        ASSERT_TRUE(setGood->isChecked());
        setGood->setChecked(false);
        EXPECT_FALSE(dialog.cboArticleStyle->isEnabled());
        EXPECT_EQ(dialog.cboArticleStyle->currentText(), QStringLiteral("普通样式")) << "the selection stays";

        dialog.checks.value(QStringLiteral("bIsOtherEditor"))->setChecked(true);
        dialog.cmdOK->click();
        EXPECT_EQ(dialog.SSTab1->currentIndex(), 4);
        EXPECT_EQ(sink.messages.last(), QStringLiteral("请选择具体的外部编辑器文件。"));
        EXPECT_EQ(dialog.result(), QDialog::Rejected);

        dialog.txtOtherEditor->setText(QStringLiteral(" /usr/bin/editor "));
        dialog.spins.value(QStringLiteral("NovelConnTimeOut"))->textBox()->setText(QStringLiteral("201"));
        dialog.cmdOK->click();
        EXPECT_EQ(sink.messages.last(), QStringLiteral("连接超时数应该在5与200之间"));

        dialog.spins.value(QStringLiteral("NovelConnTimeOut"))->textBox()->setText(QStringLiteral("200"));
        dialog.cboInterval->setCurrentIndex(3);
        dialog.cmdOK->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    core::IniFile ini;
    ASSERT_TRUE(ini.load(ctx->IniFilePath));
    EXPECT_EQ(ini.value(QStringLiteral("Main"), QStringLiteral("NovelConnTimeOut")), QStringLiteral("200"));
    EXPECT_EQ(ini.value(QStringLiteral("Main"), QStringLiteral("IntervalTime")), QStringLiteral("120"));
    EXPECT_EQ(ini.value(QStringLiteral("Main"), QStringLiteral("bIsNovelSetGood")), QStringLiteral("0"));
    EXPECT_EQ(ini.value(QStringLiteral("Main"), QStringLiteral("OtherEditor")), QStringLiteral("/usr/bin/editor"));

    tools::frmBookSet again(*ctx, model);
    EXPECT_FALSE(again.cboArticleStyle->isEnabled());
    EXPECT_EQ(again.cboInterval->currentIndex(), 3);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&again, &escape);
    EXPECT_EQ(again.result(), QDialog::Rejected);
}

TEST_F(Dialogs, WizardStepsAndBackup)
{
    addCategory(QStringLiteral("01"), QStringLiteral("武侠"));
    tools::frmDBMaintain wizard(*ctx);
    EXPECT_EQ(wizard.lblOp->text(), QStringLiteral("数据维护"));
    EXPECT_FALSE(wizard.cmdPrior->isEnabled());
    wizard.optRestore->setChecked(true);
    wizard.cmdNext->click();
    EXPECT_EQ(wizard.step(), 2);
    EXPECT_EQ(wizard.lblOp->text(), QStringLiteral("还原数据库"));
    EXPECT_EQ(wizard.cmdNext->text(), QStringLiteral("开始(&S)"));
    EXPECT_FALSE(wizard.fraBackup->isHidden());
    wizard.txtPath->setText(QStringLiteral("x"));
    wizard.cmdPrior->click();
    EXPECT_EQ(wizard.step(), 0);
    EXPECT_TRUE(wizard.txtPath->text().isEmpty());
    EXPECT_TRUE(wizard.optRestore->isChecked());

    wizard.optBackup->setChecked(true);
    wizard.cmdNext->click();
    wizard.cmdNext->click();
    EXPECT_EQ(sink.messages.last(), QStringLiteral("请选择具体的文件路径"));
    const QString backup = home.file(QStringLiteral("b.mis"));
    wizard.txtPath->setText(backup);
    wizard.cmdNext->click();
    EXPECT_EQ(sink.messages.last(), QStringLiteral("数据库已备份到") + backup + QStringLiteral("中！"));
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
    EXPECT_TRUE(QFileInfo(backup).size() > 0);
}

TEST_F(Dialogs, WizardCompacts)
{
    tools::frmDBMaintain wizard(*ctx);
    wizard.optRepair->setChecked(true);
    wizard.cmdNext->click();
    EXPECT_EQ(wizard.lblBackup->text(), QStringLiteral("建议您在开始前先备份数据库。"));
    wizard.cmdNext->click();
    EXPECT_TRUE(sink.messages.last().startsWith(QStringLiteral("压缩数据库成功！")));
    EXPECT_EQ(wizard.lblBackup->text(), QStringLiteral("压缩完成"));
    EXPECT_TRUE(wizard.maintenance().fileReplaced);
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
}

// The wizard's answer to the backup command, from the real window: only a replaced database file asks for a new
// connection; a backup or the close box does not.
TEST_F(Dialogs, WizardAnswersWhetherTheFileWasReplaced)
{
    const auto drive = [](std::function<void(tools::frmDBMaintain&)> act) {
        auto* timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
            if (auto* wizard = qobject_cast<tools::frmDBMaintain*>(QApplication::activeModalWidget())) {
                timer->deleteLater();
                timer->stop();
                act(*wizard);
            }
        });
        timer->start();
        return testsupport::ModalAnswer(timer);
    };
    auto answer = drive([](tools::frmDBMaintain& w) { w.close(); });
    EXPECT_FALSE(tools::frmDBMaintain::ask(*ctx));

    const QString backup = home.file(QStringLiteral("answer.mis"));
    answer = drive([backup](tools::frmDBMaintain& w) {
        w.optBackup->setChecked(true);
        w.cmdNext->click();
        w.txtPath->setText(backup);
        w.cmdNext->click();
    });
    EXPECT_FALSE(tools::frmDBMaintain::ask(*ctx));
    EXPECT_TRUE(QFileInfo(backup).size() > 0);

    answer = drive([](tools::frmDBMaintain& w) {
        w.optRepair->setChecked(true);
        w.cmdNext->click();
        w.cmdNext->click();
    });
    EXPECT_TRUE(tools::frmDBMaintain::ask(*ctx));
    EXPECT_TRUE(sink.messages.last().startsWith(QStringLiteral("压缩数据库成功！")));
}

// 还原数据库 compares each table and index of a backup with the program's own definitions, not only their names: a
// chapter id that is no key (an update would store rows with id NULL), an index made unique or filtering otherwise
// under the program's own name, a CHECK no new row meets, a column of another type or collation, a table without
// rowids. Each is refused naming what differs, the live library stays; a backup of an older library (columns the
// upgrade adds missing, or added as the upgrade adds them, indexes not yet made) restores.
TEST_F(Dialogs, WizardRestoreComparesDefinitionsWithTheProgramsSchema)
{
    addCategory(QStringLiteral("01"), QStringLiteral("武侠"));
    const QString good = home.file(QStringLiteral("good.mis"));
    {
        tools::frmDBMaintain wizard(*ctx);
        runWizard(wizard, wizard.optBackup, good);
        ASSERT_TRUE(QFileInfo(good).size() > 0);
    }
    // book_novelcontent made again from a definition, its rows and indexes with it.
    const auto chapters = [](const QString& definition) {
        return QStringLiteral("ALTER TABLE book_novelcontent RENAME TO old; CREATE TABLE book_novelcontent (%1); "
                              "INSERT INTO book_novelcontent SELECT * FROM old; DROP TABLE old;")
            .arg(definition);
    };
    const QString columns =
        QStringLiteral("id INTEGER PRIMARY KEY AUTOINCREMENT, NovelID TEXT COLLATE NOCASE, Title TEXT COLLATE "
                       "NOCASE, ComeFrom TEXT COLLATE NOCASE, DownDate TEXT, DownTime TEXT, bIsRead TEXT, "
                       "displayorder int, Volume varchar(250) COLLATE NOCASE");
    const struct
    {
        QString script;
        QString named; // "" restores
    } cases[] = {
        {chapters("id INTEGER, NovelID TEXT COLLATE NOCASE, Title TEXT COLLATE NOCASE, ComeFrom TEXT COLLATE NOCASE, "
                  "DownDate TEXT, DownTime TEXT, bIsRead TEXT, displayorder int, Volume varchar(250) COLLATE NOCASE, "
                  "WordNums int"),
         "字段 book_novelcontent.id"},
        {"DROP INDEX book_novelcontent_novel; "
         "CREATE UNIQUE INDEX book_novelcontent_novel ON book_novelcontent (NovelID, displayorder);",
         "索引 book_novelcontent_novel"},
        {"DROP INDEX book_novelcontent_unread; "
         "CREATE INDEX book_novelcontent_unread ON book_novelcontent (NovelID, bIsRead) WHERE bIsRead = '9';",
         "索引 book_novelcontent_unread"},
        {chapters(columns + ", WordNums int, CHECK (DownDate < '2000-01-01')"), "数据表 book_novelcontent"},
        {chapters(columns + ", WordNums TEXT"), "字段 book_novelcontent.WordNums"},
        {"ALTER TABLE dic_noveltype RENAME TO old; CREATE TABLE dic_noveltype (DM TEXT PRIMARY KEY, MC TEXT COLLATE "
         "NOCASE); INSERT INTO dic_noveltype SELECT * FROM old; DROP TABLE old;",
         "字段 dic_noveltype.DM"},
        {"ALTER TABLE dic_noveltype RENAME TO old; CREATE TABLE dic_noveltype (DM TEXT COLLATE NOCASE PRIMARY KEY, MC "
         "TEXT COLLATE NOCASE) WITHOUT ROWID; INSERT INTO dic_noveltype SELECT * FROM old; DROP TABLE old;",
         "数据表 dic_noveltype"},
        // An older library: no Volume or WordNums yet, no indexes.
        {chapters("id INTEGER PRIMARY KEY AUTOINCREMENT, NovelID TEXT COLLATE NOCASE, Title TEXT COLLATE NOCASE, "
                  "ComeFrom TEXT COLLATE NOCASE, DownDate TEXT, DownTime TEXT, bIsRead TEXT, displayorder int")
             .replace(QStringLiteral("SELECT *"),
                      QStringLiteral("SELECT id, NovelID, Title, ComeFrom, DownDate, DownTime, bIsRead, displayorder")),
         QString()},
        // An older library the upgrade brought up: its Volume as the upgrade adds it.
        {chapters("id INTEGER PRIMARY KEY AUTOINCREMENT, NovelID TEXT COLLATE NOCASE, Title TEXT COLLATE NOCASE, "
                  "ComeFrom TEXT COLLATE NOCASE, DownDate TEXT, DownTime TEXT, bIsRead TEXT, displayorder int, "
                  "Volume varchar(250), WordNums int"),
         QString()},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script.toStdString());
        const QString backup = home.file(QStringLiteral("redefined%1.mis").arg(++n));
        ASSERT_TRUE(QFile::copy(good, backup));
        {
            core::Database db;
            ASSERT_TRUE(db.open(backup));
            ASSERT_TRUE(db.execScript(c.script).ok);
        }
        addCategory(QStringLiteral("02"), QStringLiteral("言情"));
        sink.messages.clear();
        tools::frmDBMaintain wizard(*ctx);
        runWizard(wizard, wizard.optRestore, backup);
        if (c.named.isEmpty()) {
            EXPECT_EQ(sink.messages.value(0), QStringLiteral("数据库已还原！"));
            // The main window connects to the restored library again.
            ctx->bIsDBRestored = false;
            ASSERT_TRUE(ctx->DBConnection.open(ctx->DBPath));
            EXPECT_EQ(categories().size(), 1);
            continue;
        }
        ASSERT_TRUE(ctx->DBConnection.isOpen());
        EXPECT_EQ(
            sink.messages,
            QStringList{QStringLiteral("此备份文件含有不属于本程序的内容（%1），不能还原，请重新选择").arg(c.named)});
        EXPECT_FALSE(wizard.maintenance().fileReplaced);
        EXPECT_EQ(categories().size(), 2);
        ASSERT_TRUE(ctx->DBConnection.exec(QStringLiteral("DELETE FROM dic_noveltype WHERE DM='02'")).ok);
    }
}

TEST_F(Dialogs, PlayListDialogConfirmsOrDrops)
{
    const QString a = home.file("m/a.mp3"), b = home.file("m/b.mp3");
    home.write("m/a.mp3", "ID3");
    home.write("m/b.mp3", "ID3");
    QString lastFolder;
    {
        tools::frmPlayList dialog(*ctx, lastFolder);
        dialog.chooseFiles = [&] { return QStringList{a, b}; };
        dialog.cmdAdd->click();
        EXPECT_EQ(dialog.ListView1->topLevelItemCount(), 2);
        EXPECT_EQ(lastFolder, home.file("m"));
        dialog.cmdDelete->click();
        EXPECT_EQ(sink.messages.last(), QStringLiteral("请点选具体项进行移除"));
        dialog.cmdCancel->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    EXPECT_TRUE(ctx->arrays.MusicListEmpty);
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("musiclist.dat"))));

    tools::frmPlayList dialog(*ctx, lastFolder);
    dialog.chooseFiles = [&] { return QStringList{a, b}; };
    dialog.cmdAdd->click();
    dialog.chkbIsRndPlay->setChecked(true);
    dialog.ListView1->topLevelItem(0)->setSelected(true);
    dialog.ListView1_DblClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(ctx->arrays.MusicList, (QStringList{b, a}));
    EXPECT_EQ(ctx->arrays.MusicIndex, 0);
    EXPECT_EQ(ctx->settings.bIsRndPlay, QStringLiteral("1"));
}

// 播放列表 › 新增, names typed whole in the file dialog: a typed name passes the dialog's filter as a listed one does,
// so a text file typed beside the songs is not listed but named, as is a name that is not there.
TEST_F(Dialogs, PlayListTypedNamesPassItsFilter)
{
    for (const char* name : {"歌/甲.mp3", "歌/乙.WMA", "歌/笔记.txt"})
        home.write(QString::fromUtf8(name), "x");
    QString typed;
    for (const char* name : {"歌/甲.mp3", "歌/笔记.txt", "歌/乙.WMA", "歌/无.mp3"})
        typed += "\"" + home.file(QString::fromUtf8(name)) + "\" ";
    QString lastFolder;
    tools::frmPlayList dialog(*ctx, lastFolder);
    const auto answer = testsupport::onModalDialog<QFileDialog>(&dialog, [&](QFileDialog& d) {
        auto* field = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(testsupport::focusOn(field));
        QInputMethodEvent input;
        input.setCommitString(typed.trimmed());
        QApplication::sendEvent(field, &input);
        QTest::keyClick(field, Qt::Key_Return);
        if (d.isVisible())
            d.reject();
    });
    dialog.cmdAdd->click();
    QStringList listed;
    for (int i = 0; i < dialog.ListView1->topLevelItemCount(); ++i)
        listed << dialog.ListView1->topLevelItem(i)->text(1);
    EXPECT_EQ(listed, (QStringList{home.file("歌/乙.WMA"), home.file("歌/甲.mp3")}));
    EXPECT_EQ(sink.messages, QStringList{"以下文件没有加入播放列表：\n" + home.file("歌/笔记.txt") +
                                         "（不是音乐文件）\n" + home.file("歌/无.mp3") + "（文件不存在）"});
}

// 播放列表's OK keeps a name GBK cannot hold: after a restart (the list read again) it is the same name.
TEST_F(Dialogs, PlayListKeepsEveryNameAcrossARestart)
{
    const QString song = home.file("m/노래.mp3"), world = home.file("m/天下.mp3");
    home.write("m/노래.mp3", "ID3");
    home.write("m/天下.mp3", "ID3");
    QString lastFolder;
    tools::frmPlayList dialog(*ctx, lastFolder);
    dialog.chooseFiles = [&] { return QStringList{song, world}; };
    dialog.cmdAdd->click();
    dialog.cmdOK->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    core::RecordArrays restarted;
    core::LoadMusicList(restarted, home.path());
    EXPECT_EQ(restarted.MusicList, (QStringList{world, song}));
}

// 还原数据库 in the wizard refuses a backup that holds anything but the program's own tables, indexes and columns:
// a trigger that would empty the chapters at the next update, a view, a foreign table or column. The live library
// stays as it was; the sound backup restores.
TEST_F(Dialogs, WizardRestoreRefusesABackupHoldingTriggersViewsOrForeignObjects)
{
    addCategory(QStringLiteral("01"), QStringLiteral("武侠"));
    // The record of failed chapters is the program's own table too, made at the first failure.
    ASSERT_EQ(update::ChapterFailures::record(ctx->DBConnection, QStringLiteral("000001"), QStringLiteral("http://a/1"),
                                              QStringLiteral("第一章"), QStringLiteral("网页不存在（HTTP 404）")),
              1);
    const QString good = home.file(QStringLiteral("good.mis"));
    {
        tools::frmDBMaintain wizard(*ctx);
        runWizard(wizard, wizard.optBackup, good);
        ASSERT_TRUE(QFileInfo(good).size() > 0);
    }
    const struct
    {
        const char* sql;
        const char* named;
    } cases[] = {
        {"CREATE TRIGGER wipe AFTER UPDATE ON book_novel BEGIN DELETE FROM book_novelcontent; END", "触发器 wipe"},
        {"CREATE VIEW v AS SELECT * FROM book_novel", "视图 v"},
        {"CREATE TABLE extra (x)", "数据表 extra"},
        {"ALTER TABLE book_novel ADD COLUMN evil TEXT", "字段 book_novel.evil"},
        {"CREATE INDEX odd ON book_novel (Author)", "索引 odd"},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString hostile = home.file(QStringLiteral("hostile%1.mis").arg(++n));
        ASSERT_TRUE(QFile::copy(good, hostile));
        {
            core::Database db;
            ASSERT_TRUE(db.open(hostile));
            ASSERT_TRUE(db.exec(QString::fromLatin1(c.sql))) << c.sql;
        }
        addCategory(QStringLiteral("02"), QStringLiteral("言情"));
        tools::frmDBMaintain wizard(*ctx);
        runWizard(wizard, wizard.optRestore, hostile);
        EXPECT_EQ(sink.messages.last(), QStringLiteral("此备份文件含有不属于本程序的内容（%1），不能还原，请重新选择")
                                            .arg(QString::fromUtf8(c.named)))
            << c.sql;
        EXPECT_FALSE(wizard.maintenance().fileReplaced);
        EXPECT_FALSE(ctx->bIsDBRestored);
        ASSERT_TRUE(ctx->DBConnection.isOpen());
        EXPECT_EQ(categories().size(), 2) << c.sql;
        ASSERT_TRUE(ctx->DBConnection.exec(QStringLiteral("DELETE FROM dic_noveltype WHERE DM='02'")).ok);
    }
    tools::frmDBMaintain wizard(*ctx);
    runWizard(wizard, wizard.optRestore, good);
    EXPECT_EQ(sink.messages.last(), QStringLiteral("数据库已还原！"));
}

// 参数设置 by the keyboard: a number field is one Tab stop (its arrows are not one; Up and Down step it), and every
// field is named by its own label, never by the check box above it; buttons keep their captions.
TEST_F(Dialogs, OptionsFieldsAreOneStopEachAndNamedByTheirLabels)
{
    // As the program sets up the application: list boxes named as every other field.
    core::widgets::NameComboBoxesByTheirLabels();
    QDir(home.path()).mkpath(QStringLiteral("out"));
    ctx->settings.NovelChmPath = home.file(QStringLiteral("out"));
    tools::OptionsModel model(*ctx);
    tools::frmBookSet dialog(*ctx, model);
    dialog.show();
    ASSERT_TRUE(testsupport::activate(&dialog));
    QLineEdit* timeout = dialog.spins.value(QStringLiteral("NovelConnTimeOut"))->textBox();
    QLineEdit* tasks = dialog.spins.value(QStringLiteral("MultGetNums"))->textBox();
    QTest::mouseClick(timeout, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), timeout);
    QTest::keyClick(timeout, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), tasks);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("7"));
    EXPECT_EQ(tasks->text(), QStringLiteral("7"));
    EXPECT_EQ(timeout->text(), QStringLiteral("30"));
    QTest::keyClick(tasks, Qt::Key_Up);
    EXPECT_EQ(tasks->text(), QStringLiteral("8"));

    const auto name = [](QWidget* w) { return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name); };
    EXPECT_EQ(name(timeout), QStringLiteral("连接超时"));
    EXPECT_EQ(name(dialog.cboCharSet), QStringLiteral("选择语言"));
    EXPECT_EQ(name(dialog.spins.value(QStringLiteral("DelayTime"))->textBox()), QStringLiteral("每章下载后等待"));
    EXPECT_EQ(name(dialog.txtPath), QStringLiteral("电子书存放目录"));
    EXPECT_EQ(name(dialog.cmdBrowse), QStringLiteral("浏览"));
    EXPECT_EQ(name(dialog.spins.value(QStringLiteral("ListPerLineNums"))->textBox()), QStringLiteral("目录页每行"));
    EXPECT_EQ(name(dialog.txtChmAuthor), QStringLiteral("制作人"));
    EXPECT_EQ(name(dialog.cboArticleStyle), QStringLiteral("章节显示样式"));
    EXPECT_EQ(name(dialog.cmdSelect), QStringLiteral("选择"));
    EXPECT_EQ(name(dialog.txtOtherEditor), QStringLiteral("外部编辑器"));
}
