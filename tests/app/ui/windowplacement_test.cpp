// Every window inside the screen's free area, and file dialogs that open where the user keeps files, not in the data
// folder, with the filters installed as the program installs them.
#include "app/filedialogstart.h"
#include "app/screenfit.h"
#include "app/windowcare.h"
#include "support/focus.h"
#include "support/modaldialog.h"
#include "support/tempdatadir.h"
#include "support/waitfor.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

using app::FileDialogStart;
using app::ScreenFit;

TEST(ScreenFit, WindowsAreMadeToFitTheFreeArea)
{
    const QRect free(0, 30, 1280, 970); // a panel across the top of a screen 1000 pixels high
    const QMargins frame(4, 24, 4, 4);
    struct Case
    {
        QRect asked, placed;
    } cases[] = {
        {{100, 100, 900, 640}, {100, 100, 900, 640}}, // fits: stays
        {{100, 600, 900, 640}, {100, 356, 900, 640}}, // bottom off the screen: moved up
        {{-50, 10, 900, 640}, {4, 54, 900, 640}},     // left and top off: moved in
        {{100, 100, 900, 1000}, {100, 54, 900, 942}}, // taller than the free area: as tall as it allows
        {{900, 500, 1400, 600}, {4, 396, 1272, 600}}, // wider than the screen
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScreenFit::fitted(c.asked, frame, free), c.placed) << c.asked.y() << "," << c.asked.height();
}

TEST(ScreenFit, AShownWindowStandsInsideItsScreen)
{
    app::WindowCare fit;
    qApp->installEventFilter(&fit);
    QWidget window;
    window.setWindowTitle("Pelvora 帮助");
    const QRect free = window.screen()->availableGeometry();
    window.resize(900, free.height() + 300);
    window.move(free.left() + 100, free.bottom() - 200);
    window.show();
    ASSERT_TRUE(testsupport::waitFor([&] { return window.isVisible(); }, 30000));
    EXPECT_TRUE(free.contains(window.frameGeometry())) << window.frameGeometry().y() << " " << window.height();
    EXPECT_EQ(window.width(), 900);
    // Shown again after the user or the program moved it off: in again.
    window.hide();
    window.move(free.right() - 100, free.top());
    window.show();
    EXPECT_TRUE(free.contains(window.frameGeometry()));
    qApp->removeEventFilter(&fit);
}

TEST(ScreenFit, AWindowThatGrowsWhileShownIsBroughtBackInside)
{
    app::WindowCare fit;
    qApp->installEventFilter(&fit);
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* more = new QWidget(&dialog);
    more->setMinimumHeight(300);
    more->hide();
    layout->addWidget(new QLineEdit(&dialog));
    layout->addWidget(more);
    auto* ok = new QPushButton(QStringLiteral("确定"), &dialog);
    layout->addWidget(ok);
    const QRect free = dialog.screen()->availableGeometry();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, 30000));
    // Placed low on the screen, it then opens a part of itself (as 新增小说 opens its markers) and grows.
    dialog.move(dialog.x(), free.bottom() - dialog.frameGeometry().height() - 10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.frameGeometry().bottom() < free.bottom(); }, 30000));
    more->show();
    dialog.adjustSize();
    EXPECT_TRUE(QTest::qWaitFor([&] { return free.contains(dialog.frameGeometry()); }, 30000))
        << dialog.frameGeometry().y() << " " << dialog.height();
    EXPECT_GE(dialog.height(), 300);
    qApp->removeEventFilter(&fit);
}

TEST(ScreenFit, AWindowTallerThanTheScreenScrollsItsFieldsAndKeepsItsButtonsInView)
{
    app::WindowCare fit;
    qApp->installEventFilter(&fit);
    const QRect free = QApplication::primaryScreen()->availableGeometry();
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    QList<QLineEdit*> fields;
    for (int i = 0; i < 12; ++i) {
        auto* box = new QGroupBox(QStringLiteral("第%1组").arg(i), &dialog);
        auto* inner = new QVBoxLayout(box);
        fields << new QLineEdit(box);
        inner->addWidget(fields.last());
        box->setMinimumHeight(free.height() / 8);
        layout->addWidget(box);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(QStringLiteral("确定"), &dialog);
    auto* cancel = new QPushButton(QStringLiteral("取消"), &dialog);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    ASSERT_GT(dialog.minimumSizeHint().height(), free.height());

    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, 30000));
    EXPECT_TRUE(free.contains(dialog.frameGeometry())) << dialog.height();
    auto* area = dialog.findChild<QScrollArea*>();
    ASSERT_TRUE(area);
    EXPECT_TRUE(area->widget()->isAncestorOf(fields.last()));
    for (QPushButton* b : {ok, cancel}) {
        EXPECT_FALSE(area->isAncestorOf(b));
        EXPECT_TRUE(dialog.rect().contains(QRect(b->mapTo(&dialog, QPoint()), b->size())));
        EXPECT_TRUE(b->isVisible());
    }
    // Tab into the last field brings it into view.
    ASSERT_TRUE(testsupport::activate(&dialog));
    ASSERT_TRUE(testsupport::focusOn(fields.at(fields.size() - 2), Qt::TabFocusReason));
    QTest::keyClick(fields.at(fields.size() - 2), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), fields.last());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !fields.last()->visibleRegion().isEmpty(); }, 30000));
    qApp->removeEventFilter(&fit);
}

class FileDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        QStandardPaths::setTestModeEnabled(false);
        ASSERT_TRUE(QDir().mkpath(home.file("Documents")));
        ASSERT_TRUE(QDir().mkpath(home.file("data/chm/000001")));
        ASSERT_TRUE(QDir().mkpath(home.file("novels")));
        qApp->installEventFilter(&start);
    }
    void TearDown() override
    {
        qApp->removeEventFilter(&start);
        qputenv("HOME", savedHome);
    }
    // Runs a file dialog as a command does, answers it with `act`, and returns where it had opened.
    QString openedIn(const std::function<QString()>& command, const std::function<void(QFileDialog&)>& act = {})
    {
        QString folder;
        const auto answer = testsupport::onModalDialog<QFileDialog>(qApp, [&](QFileDialog& d) {
            folder = d.directory().absolutePath();
            fileName = d.findChild<QLineEdit*>("fileNameEdit") ? d.findChild<QLineEdit*>("fileNameEdit")->text() : "";
            if (act)
                act(d);
            else
                d.reject();
        });
        chosen = command();
        return folder;
    }

    testsupport::TempDataDir home;
    QByteArray savedHome;
    FileDialogStart start{home.file("data")};
    QString fileName;
    QString chosen;
};

TEST_F(FileDialogs, OpenInTheDocumentsOrTheLastFolderUsedNotTheDataFolder)
{
    const QString documents = home.file("Documents");
    // The chapter store, the data folder: the documents folder; a save keeps the name it proposes.
    EXPECT_EQ(openedIn([&] { return QFileDialog::getOpenFileName(nullptr, {}, home.file("data/chm"), "*.jpg"); }),
              documents);
    EXPECT_EQ(openedIn([&] { return QFileDialog::getSaveFileName(nullptr, {}, home.file("data/书.lst"), "*.lst"); }),
              documents);
    EXPECT_EQ(fileName, "书.lst");
    EXPECT_EQ(openedIn([&] { return QFileDialog::getExistingDirectory(nullptr, {}, home.file("data")); }), documents);
    // A folder the user chose stays; database backups are looked for in the data folder, so theirs stays too.
    EXPECT_EQ(openedIn([&] { return QFileDialog::getOpenFileName(nullptr, {}, home.file("novels"), "*.txt"); }),
              home.file("novels"));
    EXPECT_EQ(openedIn([&] {
                  return QFileDialog::getOpenFileName(nullptr, {}, home.file("data/backup.mis"), "备份文件(*.mis)");
              }),
              home.file("data"));

    // Given no folder, a dialog would open in the working folder: it opens in the documents folder too.
    const QString working = QDir::currentPath();
    ASSERT_TRUE(QDir().mkpath(home.file("work")));
    QDir::setCurrent(home.file("work"));
    EXPECT_EQ(openedIn([&] { return QFileDialog::getOpenFileName(nullptr, {}, QString(), "*.jpg"); }), documents);
    QDir::setCurrent(working);

    // A folder chosen in one dialog is where the next one that would open in the data folder opens.
    openedIn([&] { return QFileDialog::getExistingDirectory(nullptr, {}, home.file("novels")); },
             [](QFileDialog& d) { QMetaObject::invokeMethod(&d, "accept"); });
    EXPECT_EQ(chosen, home.file("novels"));
    EXPECT_EQ(openedIn([&] { return QFileDialog::getOpenFileName(nullptr, {}, home.file("data/chm/000001")); }),
              home.file("novels"));
}

TEST(WindowCare, AMenuOpensWithAKeyOnEachEntryAndTheKeyRunsIt)
{
    app::WindowCare care;
    qApp->installEventFilter(&care);
    QWidget window;
    window.resize(300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));
    QMenu menu(&window);
    QAction* copy = menu.addAction(QStringLiteral("复制"));
    QAction* paste = menu.addAction(QStringLiteral("粘贴"));
    QAction* remove = menu.addAction(QStringLiteral("删除(&D)"));
    menu.addSeparator();
    QMenu* order = menu.addMenu(QStringLiteral("排序"));
    order->addAction(QStringLiteral("按标题"));
    QSignalSpy pasted(paste, &QAction::triggered);

    menu.popup(window.mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu, 30000));
    EXPECT_EQ(copy->text(), QStringLiteral("复制(&C)"));
    EXPECT_EQ(paste->text(), QStringLiteral("粘贴(&P)"));
    EXPECT_EQ(remove->text(), QStringLiteral("删除(&D)"));
    EXPECT_EQ(order->menuAction()->text(), QStringLiteral("排序(&O)"));
    // The menu is as wide as its longer captions need.
    EXPECT_GE(menu.width(), menu.sizeHint().width());
    QTest::keyClick(&menu, Qt::Key_P);
    EXPECT_EQ(pasted.count(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !menu.isVisible(); }, 30000));

    // A caption changed while the menu was closed gets its key when it opens again.
    copy->setText(QStringLiteral("暂停"));
    menu.popup(window.mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu, 30000));
    EXPECT_EQ(copy->text(), QStringLiteral("暂停(&A)"));
    menu.close();
    qApp->removeEventFilter(&care);
}
