// Access keys: which letter a caption gets, where it goes, what is left alone, and a window's buttons answering
// their Alt keys with one letter each.
#include "core/widgets/mnemonics.h"
#include "support/focus.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace core::widgets;

TEST(Mnemonics, EachCaptionGetsTheLetterOfItsMeaningOnceInItsList)
{
    struct Case
    {
        const char* what;
        QStringList captions;
        QString taken;
        QStringList expected;
    };
    const Case cases[] = {
        {"dialog buttons", {"确定", "取消", "浏览..."}, {}, {"确定(&O)", "取消(&C)", "浏览(&B)..."}},
        {"a key given by its caption is kept and not given again",
         {"下移", "删除(&D)"},
         {},
         {"下移(&W)", "删除(&D)"}},
        {"a bracketed letter without its mark is marked", {"批量(B)", "批量删除"}, {}, {"批量(&B)", "批量删除(&D)"}},
        {"a modifier lends its letter after the verb", {"批量删除", "全部替换"}, {}, {"批量删除(&D)", "全部替换(&R)"}},
        {"the caption's own Latin letters before any letter",
         {"导入chm文件"},
         "IF",
         {"导入chm文件(&C)"}},
        {"letters of other keys of the window are not given", {"确定", "取消"}, "oc", {"确定(&A)", "取消(&B)"}},
        {"a colon and an ellipsis stay at the end", {"查找内容：", "替换为…"}, {}, {"查找内容(&F)：", "替换为(&R)…"}},
        {"empty captions and escaped ampersands", {"", "A && B"}, {}, {"", "A && B(&A)"}},
        {"the longest word wins", {"文件夹", "文件"}, {}, {"文件夹(&D)", "文件(&F)"}},
        {"a browse button of dots alone shows no key; 批量新增 is B wherever it stands",
         {"...", "批量新增"},
         {},
         {"...", "批量新增(&B)"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GiveMnemonics(c.captions, c.taken), c.expected) << c.what;

    // Past the last letter and digit, captions stay without a key rather than share one; 0 and 1, which read as O and
    // I, are never given.
    const QStringList many(40, QStringLiteral("项"));
    const QStringList given = GiveMnemonics(many);
    QString letters;
    for (const QString& g : given)
        if (const QChar key = MnemonicOf(g); !key.isNull())
            letters += key;
    EXPECT_EQ(letters, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ23456789"));
    EXPECT_EQ(given.last(), QStringLiteral("项"));
}

// A menu's hidden entries have keys too, from the letters its shown entries leave: an entry that shows later has one,
// and takes none from an entry shown now.
TEST(Mnemonics, AMenusHiddenEntriesTakeTheLettersItsShownOnesLeave)
{
    QMenu menu;
    QAction* hidden = menu.addAction(QStringLiteral("删除全部"));
    hidden->setVisible(false);
    menu.addAction(QStringLiteral("删除"));
    menu.addAction(QStringLiteral("全部选择"));
    GiveMenuMnemonics(&menu);
    const QList<QAction*> entries = menu.actions();
    EXPECT_EQ(entries[1]->text(), "删除(&D)");
    EXPECT_EQ(entries[2]->text(), "全部选择(&A)");
    const QChar key = MnemonicOf(entries[0]->text());
    EXPECT_FALSE(key.isNull()) << qPrintable(entries[0]->text());
    EXPECT_NE(key, QChar('D'));
    EXPECT_NE(key, QChar('A'));
}

TEST(Mnemonics, ACaptionReadsTheSameWithoutItsKey)
{
    const std::pair<const char*, const char*> plain[] = {
        {"删除(&D)...", "删除..."}, {"&Open", "Open"}, {"A && B", "A & B"}, {"确定", "确定"}, {"批量(B)", "批量(B)"}};
    for (const auto& [caption, expected] : plain)
        EXPECT_EQ(PlainCaption(QString::fromUtf8(caption)), QString::fromUtf8(expected)) << caption;
    EXPECT_EQ(MnemonicOf("删除(&d)"), QChar('D'));
    EXPECT_TRUE(MnemonicOf("A && B").isNull());
    EXPECT_EQ(PlainCaption(WithMnemonic("浏览...", 'b')), QStringLiteral("浏览..."));
}

TEST(Mnemonics, AWindowsButtonsAnswerTheirAltKeysOneLetterEach)
{
    QDialog window;
    auto* layout = new QVBoxLayout(&window);
    auto* bar = new QMenuBar(&window);
    bar->addMenu(QStringLiteral("文件(&F)"));
    bar->addMenu(QStringLiteral("查看"))->addAction(QStringLiteral("状态栏"));
    layout->setMenuBar(bar);
    auto* label = new QLabel(QStringLiteral("名称(&O)"), &window);
    auto* field = new QLineEdit(&window);
    label->setBuddy(field);
    auto* find = new QToolButton(&window);
    find->setText(QStringLiteral("搜索"));
    auto* check = new QCheckBox(QStringLiteral("全字匹配"), &window);
    auto* more = new QPushButton(QStringLiteral("更多选项"), &window);
    auto* ok = new QPushButton(QStringLiteral("确定"), &window);
    auto* cancel = new QPushButton(QStringLiteral("取消"), &window);
    for (QWidget* w : QList<QWidget*>{label, field, find, check, more, ok, cancel})
        layout->addWidget(w);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));
    GiveWindowMnemonics(&window);

    // 确定 would take O, which the label's field has: it takes the next free letter.
    EXPECT_EQ(bar->actions()[1]->text(), QStringLiteral("查看(&V)"));
    EXPECT_EQ(more->text(), QStringLiteral("更多选项(&M)"));
    EXPECT_EQ(cancel->text(), QStringLiteral("取消(&C)"));
    EXPECT_EQ(find->text(), QStringLiteral("搜索(&S)"));
    EXPECT_EQ(check->text(), QStringLiteral("全字匹配(&W)"));
    const QString okKey = MnemonicOf(ok->text());
    ASSERT_FALSE(okKey.isEmpty());
    EXPECT_FALSE(QStringLiteral("FVOMCSW").contains(okKey)) << qPrintable(ok->text());

    QSignalSpy clicked(more, &QPushButton::clicked);
    ASSERT_TRUE(testsupport::activate(&window));
    ASSERT_TRUE(testsupport::focusOn(field));
    QTest::keyClick(field, Qt::Key_M, Qt::AltModifier);
    // The key presses the button as a click would, after the moment it shows pressed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return clicked.count() == 1; }, 30000));

    QTest::keyClick(field, Qt::Key_V, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->actions()[1]->menu()->isVisible(); }, 30000));
    bar->actions()[1]->menu()->hide();
    // A caption the window sets later keeps the button's key, also when the window is shown again.
    SetCaption(more, QStringLiteral("简略模式"));
    EXPECT_EQ(more->text(), QStringLiteral("简略模式(&M)"));
    more->setText(QStringLiteral("更多选项"));
    window.hide();
    window.show();
    GiveWindowMnemonics(&window);
    EXPECT_EQ(more->text(), QStringLiteral("更多选项(&M)"));
    EXPECT_EQ(PlainCaption(ok->text()), QStringLiteral("确定"));
}

// A window of many pages, as 参数设置: each page's check boxes take the letters the window's buttons leave, so no
// page runs out of letters into digits, and a key pressed works the box of the page that shows.
TEST(Mnemonics, EachPageOfATabControlHasTheLettersTheWindowLeaves)
{
    QDialog window;
    auto* layout = new QVBoxLayout(&window);
    auto* tabs = new QTabWidget(&window);
    QList<QList<QCheckBox*>> boxes;
    for (int p = 0; p < 3; ++p) {
        auto* page = new QWidget;
        auto* pageLayout = new QVBoxLayout(page);
        boxes.append(QList<QCheckBox*>());
        for (int i = 0; i < 12; ++i) {
            auto* box = new QCheckBox(QStringLiteral("选项") + QChar(0x4E00 + p * 12 + i), page);
            pageLayout->addWidget(box);
            boxes.last() << box;
        }
        tabs->addTab(page, QStringLiteral("页%1").arg(p));
    }
    auto* ok = new QPushButton(QStringLiteral("确定"), &window);
    layout->addWidget(tabs);
    layout->addWidget(ok);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));
    GiveWindowMnemonics(&window);

    EXPECT_EQ(ok->text(), QStringLiteral("确定(&O)"));
    for (const QList<QCheckBox*>& page : boxes) {
        QString keys;
        for (QCheckBox* box : page)
            keys += MnemonicOf(box->text());
        EXPECT_EQ(keys, QStringLiteral("ABCDEFGHIJKL")) << "every page: letters, none of them O or a digit";
    }
    EXPECT_FALSE(core::widgets::ShowTogether(boxes[0][0], boxes[1][0]));
    EXPECT_TRUE(core::widgets::ShowTogether(boxes[1][0], ok));

    ASSERT_TRUE(testsupport::activate(&window));
    tabs->setCurrentIndex(1);
    ASSERT_TRUE(testsupport::focusOn(boxes[1][5]));
    QTest::keyClick(boxes[1][5], Qt::Key_A, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return boxes[1][0]->isChecked(); }, 30000));
    EXPECT_FALSE(boxes[0][0]->isChecked());
    EXPECT_FALSE(boxes[2][0]->isChecked());
}
