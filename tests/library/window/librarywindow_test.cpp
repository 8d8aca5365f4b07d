#include "libraryfixture.h"

#include "mainwindow/ui/frmbook.h"

#include <QAction>
#include <QTest>

using mainwindow::frmBook;

class LibraryInWindow : public testsupport::LibraryFixture
{
protected:
    void open()
    {
        form = std::make_unique<frmBook>(*ctx, *registry);
        form->Form_Load();
        form->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->book().bIsLoading; }, 30000));
    }
    std::unique_ptr<frmBook> form;
};

TEST_F(LibraryInWindow, MenuEntriesRunTheLibraryCommands)
{
    addCategory("01", "玄幻");
    addCategory("02", "武侠");
    addNovel("000001", "星辰变", "01");
    open();
    for (const char* name : {"mnuBookOrderByTitle", "mnuNovelFolder", "mnuLBAdd", "mnuLBUp", "mnuLBMoveTo",
                             "mnuBatchNotReNew", "mnuBatchDelete", "mnuBookFind"})
        EXPECT_TRUE(form->command(name) && form->command(name)->isEnabled()) << name;

    // 分类向下移动 on the first category: the codes change in every table and the moved category stays selected.
    form->book().selectAndShowNode(form->book().tree().indexOfKey("组别01"));
    form->command("mnuLBDown")->trigger();
    EXPECT_EQ(form->book().tree().selectedKey(), "组别02");
    EXPECT_EQ(form->book().tree().node(form->book().tree().indexOfKey("组别02")).text, "玄幻");

    // 设为不再更新 on the novel rows selected in the list of the category.
    ASSERT_EQ(form->book().list().count(), 1);
    form->book().selectRow(1, true);
    form->command("mnuBatchNotReNew")->trigger();
    EXPECT_EQ(form->book().list().row(1).cells[4], "是");
}
