// The new-chapter popup: placed bottom-right, following the newest chapter, opening it on a click.
#include "core/programcontext.h"
#include "mainwindow/chrome/frmmessage.h"
#include "support/tempdatadir.h"

#include "waituntil.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

using namespace mainwindow;
using testsupport::waitUntil;

namespace {

// Sets just the two context fields and signals nobody, so a popup already on screen learns of the
// chapter at its next timer tick.
void storeChapter(core::ProgramContext& ctx, const QString& title, int id)
{
    ctx.MessageTitle = "《书》出新章节\"" + title + "\"了，点此看看。";
    ctx.MessageText = ctx.ProgramFolder + "/chm/000001/" + QString::number(id) + ".htm";
}

} // namespace

TEST(Popup, SitsBottomRight)
{
    // 28 pixels stay free below the popup: x is 1024 - 260 = 764, y is 768 - 130 - 28 = 610.
    EXPECT_EQ(frmMessage::cornerPosition(QRect(0, 0, 1024, 768), QSize(260, 130)), QPoint(764, 610));
    // The origin of the area counts too: x is 100 + 800 - 200 = 700, y is 50 + 600 - 100 - 28 =
    // 522.
    EXPECT_EQ(frmMessage::cornerPosition(QRect(100, 50, 800, 600), QSize(200, 100)), QPoint(700, 522));
}

TEST(Popup, FollowsTheNewestChapterAndOpensItOnClick)
{
    testsupport::TempDataDir dir;
    core::ProgramContext ctx(dir.path());
    storeChapter(ctx, "第一章", 1);
    auto* popup = new frmMessage(ctx);
    // Closing deletes the popup, so it has to live on the heap; the popup on the stack in the next
    // test leaves this attribute unset.
    popup->setAttribute(Qt::WA_DeleteOnClose);
    QString opened;
    int forward = 0;
    popup->openPage = [&](const QString& page) { opened = page; };
    popup->bringMainWindowForward = [&] { ++forward; };
    popup->Form_Load();
    EXPECT_TRUE(ctx.bIsMessageVisible);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->lblMessage->text(), "《书》出新章节\"第一章\"了，点此看看。");
    EXPECT_EQ(popup->Timer1.interval(), 2000);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // QRect::bottom() is top + height - 1 on both sides, so the odd pixel cancels out and the gap
    // is exactly 28.
    EXPECT_EQ(popup->frameGeometry().bottom(), screen.bottom() - 28);

    storeChapter(ctx, "第二章", 2);
    // Stored before the event loop turns again, so chapter 2 is overwritten unseen and both the
    // text and the click must follow chapter 3.
    storeChapter(ctx, "第三章 <b>", 3);
    popup->Timer1.setInterval(50); // the refresh's own pace, shortened for the test
    ASSERT_TRUE(waitUntil([&] { return popup->lblMessage->text().contains("第三章"); }));
    EXPECT_EQ(popup->lblMessage->text(), "《书》出新章节\"第三章 <b>\"了，点此看看。");

    // The click leads to deletion, so from here on the popup is watched through a QPointer, which
    // turns null once the object is gone.
    QPointer<frmMessage> alive(popup);
    QTest::mouseClick(popup->lblMessage, Qt::LeftButton);
    EXPECT_EQ(opened, dir.path() + "/chm/000001/3.htm");
    EXPECT_EQ(forward, 1);
    EXPECT_FALSE(ctx.bIsMessageVisible);
    ASSERT_TRUE(waitUntil([&] { return alive.isNull(); }));
}

TEST(Popup, TheLinkShowsTheRecentLog)
{
    testsupport::TempDataDir dir;
    core::ProgramContext ctx(dir.path());
    frmMessage popup(ctx);
    int logs = 0;
    popup.viewRecentDown = [&] { ++logs; };
    popup.Form_Load();
    QTest::mouseClick(popup.Label1, Qt::LeftButton);
    EXPECT_EQ(logs, 1);
    EXPECT_FALSE(popup.isVisible());
    EXPECT_FALSE(ctx.bIsMessageVisible);
}
