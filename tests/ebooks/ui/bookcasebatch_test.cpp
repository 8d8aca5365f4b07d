// The bookcase's batch-add dialog and its category dialog, driven through their buttons.
#include "ebooks/ui/frmbookcase.h"
#include "ebooks/ui/frmbookcasebatchadd.h"
#include "ebooks/ui/frmbookcaseedit.h"
#include "ebooks/ui/frmbookcasetype.h"

#include "../core/ebooksdb.h"
#include "support/modaldialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

using namespace ebooks;

class BookcaseBatchTest : public EbooksDb
{
protected:
    void SetUp() override
    {
        EbooksDb::SetUp();
        category("01", "玄幻");
        category("02", "武侠");
        window = std::make_unique<frmBookCase>(*ctx);
    }
    // Acts on the dialog of type T once it is the active modal one. A busy machine may show it late, so the check
    // repeats; a dialog that never comes fails the test and whatever modal is open is closed, so nothing hangs.
    template <typename T> testsupport::ModalAnswer onDialog(std::function<void(T&)> act)
    {
        auto* poll = new QTimer;
        poll->setInterval(10);
        auto tries = std::make_shared<int>(0);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, tries, act] {
            if (auto* d = qobject_cast<T*>(QApplication::activeModalWidget())) {
                poll->deleteLater();
                poll->stop();
                act(*d);
            } else if (++*tries > 3000) {
                poll->stop();
                poll->deleteLater();
                ADD_FAILURE() << "the dialog never showed";
                if (auto* open = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                    open->reject();
            }
        });
        poll->start();
        return testsupport::ModalAnswer(poll);
    }
    std::unique_ptr<frmBookCase> window;
};

TEST_F(BookcaseBatchTest, FiftyFilesAreAddedAtOnceWithTheirCategory)
{
    QStringList names;
    for (int i = 1; i <= 50; ++i) {
        names << QStringLiteral("书%1.part.txt").arg(i);
        home.write("many/" + names.last(), "x");
    }
    home.write("many/noext", "x");
    book("旧", "01", home.file("many/书1.part.txt"));
    window->tvwBar->setCurrentItem(window->tvwBar->topLevelItem(0)->child(0)); // 玄幻
    const int listedBefore = window->ListView1->topLevelItemCount();

    frmBookCaseBatchAdd dialog(*window);
    EXPECT_EQ(dialog.cboLB->currentText(), "玄幻");
    dialog.cmdOK->click();
    EXPECT_EQ(sink.messages, QStringList{"没有新增的图书。"});

    QString start;
    dialog.chooseFiles = [&](const QString& from) {
        start = from;
        QStringList paths;
        for (const QString& name : names + QStringList{"noext"})
            paths << home.file("many/" + name);
        return paths;
    };
    dialog.cmdPath->click();
    dialog.cmdPath->click(); // the same files again: listed once
    EXPECT_EQ(start, home.file("many"));
    ASSERT_EQ(dialog.Fg->rowCount(), 51);
    EXPECT_EQ(dialog.Fg->item(0, 0)->text(), "noext"); // from the last name to the first
    EXPECT_EQ(dialog.Fg->item(0, 1)->text(), "noext");
    EXPECT_EQ(dialog.Fg->item(50, 1)->text(), "书1");
    EXPECT_EQ(dialog.Fg->item(50, 2)->text(), "玄幻");

    // One category for all rows overrides a single one edited by hand.
    dialog.Fg->item(3, 2)->setText("");
    dialog.cboLB->setCurrentIndex(2);
    emit dialog.cboLB->activated(2);
    EXPECT_EQ(dialog.Fg->item(3, 2)->text(), "武侠");
    dialog.Fg->item(0, 2)->setText(""); // this one without a category

    dialog.Fg->item(5, 1)->setText("  ");
    sink.messages.clear();
    dialog.cmdOK->click();
    EXPECT_EQ(sink.messages, QStringList{"图书名称不能为空。"});
    EXPECT_EQ(dialog.Fg->currentRow(), 5);
    dialog.Fg->item(5, 1)->setText(" 改名 ");

    dialog.cmdOK->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // 书1 was in the bookcase already: 50 new rows, listed at the end of the window's list.
    EXPECT_EQ(column("select count(*) from pri_mynovel"), QStringList{"51"});
    EXPECT_EQ(column("select ifnull(LB,'') from pri_mynovel where MC='noext'"), QStringList{""});
    EXPECT_EQ(column("select LB from pri_mynovel where MC='改名'"), QStringList{"02"});
    EXPECT_EQ(column("select WJLJ from pri_mynovel where MC='书50'"), QStringList{home.file("many/书50.part.txt")});
    EXPECT_EQ(window->ListView1->topLevelItemCount(), listedBefore + 50);
}

TEST_F(BookcaseBatchTest, RemovingTheOnlyRowLeavesAnEmptyOne)
{
    frmBookCaseBatchAdd dialog(*window);
    dialog.AddFiles({home.file("x/a.txt")});
    dialog.Fg->setCurrentCell(0, 0);
    dialog.cmdDel->click();
    EXPECT_EQ(sink.questions, QStringList{"你确定要移除选中的项吗"});
    EXPECT_EQ(dialog.Fg->rowCount(), 1);
    EXPECT_TRUE(dialog.Fg->item(0, 0)->text().isEmpty());
}

TEST_F(BookcaseBatchTest, BookDialogHandsOverToTheBatchDialog)
{
    bool batchShown = false;
    testsupport::ModalAnswer batchAnswer; // the batch dialog shows once the book dialog has closed
    const auto answer = onDialog<frmBookCaseEdit>([&](frmBookCaseEdit& d) {
        ASSERT_TRUE(d.cmdBatch->isVisible());
        batchAnswer = onDialog<frmBookCaseBatchAdd>([&](frmBookCaseBatchAdd& batch) {
            batchShown = true;
            // It opens on an empty row that waits for files, nothing chosen in it.
            EXPECT_EQ(batch.Fg->rowCount(), 1);
            EXPECT_TRUE(batch.Fg->selectedItems().isEmpty());
            EXPECT_FALSE(batch.Fg->currentIndex().isValid());
            batch.cmdCancel->click();
        });
        d.cmdBatch->click();
    });
    window->mnuAddBook->trigger();
    EXPECT_TRUE(batchShown);
}

TEST_F(BookcaseBatchTest, CategoryDialogAddsAndRenamesAndTheTreeFollows)
{
    int changed = 0;
    window->categoriesChanged = [&] { ++changed; };
    ASSERT_TRUE(window->mnuAdd->isEnabled());
    EXPECT_FALSE(window->mnuEdit->isEnabled()); // the root is selected

    auto answer = onDialog<frmBookCaseType>([](frmBookCaseType& d) {
        d.txtTitle->setText("玄幻");
        d.cmdOK->click(); // a name another category has: refused, stays open
        d.txtTitle->setText("都市");
        d.cmdOK->click();
    });
    window->mnuAdd->trigger();
    EXPECT_EQ(sink.messages, QStringList{"已有同名的分类名称，请重新输入"});
    EXPECT_EQ(column("select MC from dic_noveltype order by DM"), QStringList({"玄幻", "武侠", "都市"}));
    EXPECT_EQ(window->tvwBar->topLevelItem(0)->childCount(), 3);

    window->tvwBar_NodeClick(window->tvwBar->topLevelItem(0)->child(1));
    ASSERT_TRUE(window->mnuEdit->isEnabled());
    answer = onDialog<frmBookCaseType>([](frmBookCaseType& d) {
        EXPECT_EQ(d.txtTitle->text(), "武侠");
        d.txtTitle->setText("仙侠");
        d.cmdOK->click();
    });
    window->mnuEdit->trigger();
    EXPECT_EQ(column("select MC from dic_noveltype where DM='02'"), QStringList{"仙侠"});
    EXPECT_EQ(window->tvwBar->topLevelItem(0)->child(1)->text(0), "仙侠");
    EXPECT_EQ(changed, 2);
}

// 批量新增 from the bookcase's menu: the status bar counts the books the list shows once they are added.
TEST_F(BookcaseBatchTest, TheCountFollowsTheBooksAdded)
{
    home.write("b/旧.txt", "x");
    book("旧", "01", home.file("b/旧.txt"));
    window = std::make_unique<frmBookCase>(*ctx);
    ASSERT_EQ(window->countPanel->text(), "全部：1本");
    for (const char* name : {"甲.txt", "乙.txt", "丙.txt"})
        home.write(QStringLiteral("new/") + QString::fromUtf8(name), "x");
    const auto answer = onDialog<frmBookCaseBatchAdd>([&](frmBookCaseBatchAdd& batch) {
        batch.chooseFiles = [&](const QString&) {
            return QStringList{home.file("new/甲.txt"), home.file("new/乙.txt"), home.file("new/丙.txt")};
        };
        batch.cmdPath->click();
        batch.cmdOK->click();
    });
    window->mnuBatchAddBook->trigger();
    ASSERT_TRUE(answer.answered());
    EXPECT_EQ(window->ListView1->topLevelItemCount(), 4);
    EXPECT_EQ(window->countPanel->text(), "全部：4本");
}
