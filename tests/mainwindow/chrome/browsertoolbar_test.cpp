// The browser toolbar rebuilt from tbrWebKey, and its customisation dialog, offscreen.
#include "core/programcontext.h"
#include "core/library/settingsstore.h"
#include "mainwindow/chrome/browsertoolbar.h"
#include "mainwindow/chrome/frmtoolbar.h"
#include "support/tempdatadir.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace mainwindow;

namespace {

// Each test gets a toolbar built on a temporary data directory, with a factory that records every
// action requested. Layouts travel as comma-separated keys: SettbrWeb takes such a string, and
// shown() reads the visible result back from the QToolBar in the same form, so a test can compare
// the two directly. The dialog tests go further and follow a layout from the dialog's list into
// the settings, the ini value and the live toolbar.
class BrowserToolbarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ctx = std::make_unique<core::ProgramContext>(dir.path());
        ctx->setMessageSink(&sink);
        bar = std::make_unique<QToolBar>();
        toolbar = new BrowserToolbar(bar.get(),
                                     [this](QMenu* menu, const QString& name, const QString& caption, bool checkable) {
                                         // The bar is the parent of every action, including
                                         // drop-down entries, because QMenu::addAction does not
                                         // take ownership of an action passed to it.
                                         auto* a = new QAction(caption, bar.get());
                                         a->setCheckable(checkable);
                                         if (menu)
                                             menu->addAction(a);
                                         // Records buttons and drop-down entries alike, so the
                                         // count covers everything requested and not just what the
                                         // current layout shows.
                                         made << name;
                                         return a;
                                     });
    }
    // The keys on the toolbar, separators by their key.
    QStringList shown() const
    {
        QStringList keys;
        for (QAction* a : bar->actions()) {
            // Actions left out of the layout may still sit on the bar hidden, so only visible ones
            // count. A separator carries its key in objectName, a button in data().
            if (a->isVisible())
                keys << (a->isSeparator() ? a->objectName() : a->data().toString());
        }
        return keys;
    }
    void click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    testsupport::TempDataDir dir;
    core::RecordingMessageSink sink;
    // Declared after dir and sink, so it is destroyed before the directory and the message sink it
    // uses.
    std::unique_ptr<core::ProgramContext> ctx;
    std::unique_ptr<QToolBar> bar;
    BrowserToolbar* toolbar = nullptr;
    QStringList made;
};

// 26 entries: 18 buttons and the 8 separators NN1 to NN8. The counts and row numbers in the dialog
// tests follow from this.
const QString kDesigned = "Back,Forward,Stop,Refresh,NN1,Goto,Up,Down,NN2,ContentReNew,NN3,AddContent,Edit,"
                          "ContentProp,Find,NN4,ListHtm,NN5,Bookmarks,Bookmark,NN6,ContentSet,NN7,AllScreen,NN8,IEOpen";

} // namespace

TEST_F(BrowserToolbarTest, DesignedAndSavedLayouts)
{
    EXPECT_EQ(made.count(), 31 + 17); // 31 buttons, 17 drop-down items that are no line
    // TotalView is not in the designed layout, yet its action already exists: a layout chooses
    // among actions made beforehand.
    EXPECT_TRUE(made.contains("tbrWeb.TotalView"));
    EXPECT_TRUE(made.contains("tbrWeb.menu.GetLocalFile"));
    EXPECT_EQ(shown().join(','), kDesigned);

    // The unknown key Bogus and the second TotalView are dropped; the remaining four keep their
    // order.
    toolbar->SettbrWeb("ContentReNew,NN1,AllScreen,TotalView,Bogus,TotalView");
    EXPECT_EQ(shown().join(','), "ContentReNew,NN1,AllScreen,TotalView");
    QAction* renew = toolbar->action("ContentReNew");
    ASSERT_TRUE(renew->menu());
    EXPECT_EQ(renew->menu()->actions().size(), 9);
    EXPECT_TRUE(renew->menu()->actions()[4]->isSeparator());
    auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(renew));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->popupMode(), QToolButton::MenuButtonPopup);
    EXPECT_TRUE(toolbar->action("AllScreen")->isCheckable());
    EXPECT_EQ(toolbar->action("TotalView")->toolTip(), "小说总览");

    // An empty layout string falls back to the designed one instead of clearing the bar.
    toolbar->SettbrWeb(QString());
    EXPECT_EQ(shown().join(','), kDesigned);
}

TEST_F(BrowserToolbarTest, DialogAddsAButtonAndOkSavesAndRebuilds)
{
    frmToolBar dialog(*ctx, *toolbar);
    EXPECT_EQ(dialog.tvwBar->count(), 26);
    EXPECT_EQ(dialog.tvwAllBar->count(), 22);
    EXPECT_EQ(dialog.tvwBar->item(4)->text(), "分隔符");

    const auto found = dialog.tvwAllBar->findItems("小说总览", Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    dialog.tvwAllBar->setCurrentItem(found[0]);
    click(dialog.cmdAdd);
    // The 26 designed entries fill rows 0 to 25, so the added button lands in row 26.
    EXPECT_EQ(dialog.tvwBar->item(26)->text(), "小说总览");
    dialog.tvwBar->setCurrentRow(26);
    // Moving up swaps TotalView with IEOpen, and the selection follows it to row 25.
    click(dialog.cmdUp);
    EXPECT_EQ(dialog.tvwBar->currentRow(), 25);
    click(dialog.cmdLine);
    // The new separator goes to the end, not beside the selected row 25, and takes the next number
    // after NN8.
    EXPECT_EQ(dialog.tvwBar->item(27)->data(Qt::UserRole).toString(), "NN9");
    click(dialog.cmdOK);

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const QString expected = QString(kDesigned).replace(",IEOpen", ",TotalView,IEOpen") + ",NN9";
    EXPECT_EQ(ctx->settings.tbrWebKey, expected);
    EXPECT_EQ(core::GetIniString(*ctx, "Main", "tbrWebKey"), expected);
    EXPECT_EQ(shown().join(','), expected);

    // The next start shows the same toolbar.
    QToolBar again;
    // This factory ignores menus and captions because only layout() is read from the restarted
    // toolbar.
    BrowserToolbar restarted(&again, [&](QMenu*, const QString&, const QString&, bool) { return new QAction(&again); });
    restarted.SettbrWeb(core::GetIniString(*ctx, "Main", "tbrWebKey"));
    EXPECT_EQ(restarted.layout().size(), 28);
    EXPECT_EQ(restarted.layout()[25].key, "TotalView");
}

TEST_F(BrowserToolbarTest, DialogRefusesAnEmptyToolbarAndCancelKeepsAll)
{
    ctx->settings.tbrWebKey = "Back,Up";
    toolbar->SettbrWeb(ctx->settings.tbrWebKey);
    {
        frmToolBar dialog(*ctx, *toolbar);
        // Shown so that isVisible() can tell whether the refused OK left the dialog open.
        dialog.show();
        click(dialog.cmdAllNot);
        EXPECT_EQ(dialog.tvwBar->count(), 0);
        click(dialog.cmdOK);
        EXPECT_EQ(sink.messages, QStringList{"当前工具栏按钮不能为空项，请添加"});
        EXPECT_TRUE(dialog.isVisible());
        click(dialog.cmdReset);
        EXPECT_EQ(dialog.tvwBar->count(), 26);
        click(dialog.cmdCancel);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    EXPECT_EQ(ctx->settings.tbrWebKey, "Back,Up");
    // The starting layout was set only in memory, so an empty ini value proves Cancel wrote
    // nothing.
    EXPECT_EQ(core::GetIniString(*ctx, "Main", "tbrWebKey"), "");
    EXPECT_EQ(shown().join(','), "Back,Up");

    // 默认 then 确定 writes the designed list.
    frmToolBar dialog(*ctx, *toolbar);
    click(dialog.cmdReset);
    click(dialog.cmdOK);
    EXPECT_EQ(core::GetIniString(*ctx, "Main", "tbrWebKey"), kDesigned);
}
