// A form readied for the keyboard: fields named by their labels (not by their group), Tab in reading order through
// grids, boxes, groups, pages and number boxes, and multi-line boxes that let Tab go on.
#include "core/widgets/keyboardaccess.h"
#include "core/widgets/updown.h"
#include "support/focus.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using core::widgets::PrepareForKeyboard;
using core::widgets::ReadingOrder;

namespace {

QString nameOf(QWidget* w)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->text(QAccessible::Name) : QString();
}

} // namespace

TEST(KeyboardAccess, FieldsTakeTheirLabelsNamesAndTabFollowsTheReadingOrder)
{
    QDialog form;
    auto* group = new QGroupBox("正文标志", &form);
    auto* grid = new QGridLayout(group);
    // Created in another order than they are read: right column first, bottom row first.
    auto* d = new QLineEdit(group);
    auto* b = new QLineEdit(group);
    auto* c = new QLineEdit(group);
    auto* a = new QLineEdit(group);
    grid->addWidget(new QLabel("目录开始标志", group), 0, 0);
    grid->addWidget(a, 0, 1);
    grid->addWidget(new QLabel("目录结束标志：", group), 0, 2);
    grid->addWidget(b, 0, 3);
    grid->addWidget(new QLabel("章节开始标志", group), 1, 0);
    grid->addWidget(c, 1, 1);
    grid->addWidget(new QLabel("&章节结束标志", group), 1, 2);
    grid->addWidget(d, 1, 3);
    // A label at a row's end names nothing in the next row.
    grid->addWidget(new QLabel("秒", group), 2, 0);
    auto* lone = new QLineEdit(group);
    grid->addWidget(lone, 3, 0);

    auto* brief = new QPlainTextEdit(&form);
    auto* spin = new core::widgets::UpDown(&form);
    auto* pages = new QTabWidget(&form);
    auto* page = new QWidget;
    auto* pageBox = new QHBoxLayout(page);
    auto* onPage = new QLineEdit(page);
    pageBox->addWidget(new QLabel("查找：", page));
    pageBox->addWidget(onPage);
    pages->addTab(page, "一");
    auto* ok = new QPushButton("确定", &form);
    auto* named = new QLineEdit(&form);
    named->setAccessibleName("自有名称");

    auto* top = new QVBoxLayout(&form);
    auto* ruleRow = new QHBoxLayout;
    ruleRow->addWidget(new QLabel("内容简介", &form));
    ruleRow->addWidget(brief);
    ruleRow->addWidget(new QLabel("连接超时", &form));
    ruleRow->addWidget(spin);
    ruleRow->addWidget(new QLabel("另一名称", &form));
    ruleRow->addWidget(named);
    top->addWidget(ok); // the button row stands first here, so it is read first
    top->addWidget(group);
    top->addLayout(ruleRow);
    top->addWidget(pages);

    PrepareForKeyboard(&form);

    EXPECT_EQ(nameOf(a), "目录开始标志");
    EXPECT_EQ(nameOf(b), "目录结束标志");
    EXPECT_EQ(nameOf(c), "章节开始标志");
    EXPECT_EQ(nameOf(d), "章节结束标志");
    EXPECT_EQ(nameOf(lone), "正文标志"); // left to Qt: no label of its own
    EXPECT_EQ(nameOf(brief), "内容简介");
    EXPECT_EQ(nameOf(spin->textBox()), "连接超时");
    EXPECT_EQ(nameOf(onPage), "查找");
    EXPECT_EQ(nameOf(named), "自有名称");
    EXPECT_TRUE(brief->tabChangesFocus());

    const QList<QWidget*> order = ReadingOrder(&form);
    const qsizetype start = order.indexOf(ok);
    ASSERT_EQ(start, 0);
    const QList<QWidget*> head = order.mid(0, 6);
    EXPECT_EQ(head, (QList<QWidget*>{ok, a, b, c, d, lone}));
    EXPECT_EQ(order.indexOf(brief), 6);
    EXPECT_EQ(order.indexOf(spin->textBox()), 7);
    EXPECT_GT(order.indexOf(onPage), order.indexOf(named));
    // The chain Tab follows is that order.
    for (qsizetype i = 0; i + 1 < head.size(); ++i) {
        QWidget* next = head[i]->nextInFocusChain();
        while (next && !(next->focusPolicy() & Qt::TabFocus))
            next = next->nextInFocusChain();
        EXPECT_EQ(next, head[i + 1]) << i;
    }
}

// A page of check boxes with labelled rows between them, as an options page is built: each field is named by its own
// label (padded labels read without their padding), never by the check box above it; a check box names only itself,
// a button keeps its caption, and a number box is one Tab stop.
TEST(KeyboardAccess, ACheckBoxNamesOnlyItselfAndANumberBoxIsOneStop)
{
    QDialog form;
    auto* top = new QVBoxLayout(&form);
    const auto row = [&](const QList<QWidget*>& widgets) {
        auto* box = new QWidget(&form);
        auto* layout = new QHBoxLayout(box);
        for (QWidget* w : widgets)
            layout->addWidget(w);
        top->addWidget(box);
    };
    auto* autostart = new QCheckBox("开机后自动启动", &form);
    auto* language = new QLineEdit(&form);
    auto* volumes = new QCheckBox("加入分卷阅读", &form);
    auto* path = new QLineEdit(&form);
    auto* browse = new QPushButton("浏览", &form);
    auto* cover = new QCheckBox("自定义封面", &form);
    auto* spin = new core::widgets::UpDown(&form);
    auto* font = new QLineEdit(&form);
    top->addWidget(autostart);
    row({new QLabel("选择语言"), language});
    top->addWidget(volumes);
    row({new QLabel("电子书存放目录："), path, browse});
    top->addWidget(cover);
    row({new QLabel("目录页每行"), spin, new QLabel("个章节标题")});
    row({new QLabel("字        体："), font});

    PrepareForKeyboard(&form);

    EXPECT_EQ(nameOf(language), "选择语言");
    EXPECT_EQ(nameOf(path), "电子书存放目录");
    EXPECT_EQ(nameOf(browse), "浏览");
    EXPECT_EQ(nameOf(spin->textBox()), "目录页每行");
    EXPECT_EQ(nameOf(font), "字体");
    for (QCheckBox* box : {autostart, volumes, cover})
        EXPECT_EQ(nameOf(box), box->text());
    EXPECT_EQ(ReadingOrder(&form),
              (QList<QWidget*>{autostart, language, volumes, path, browse, cover, spin->textBox(), font}));
    // Tab as a user presses it: from the number field straight on to the next field, and back.
    form.show();
    ASSERT_TRUE(testsupport::activate(&form));
    ASSERT_TRUE(testsupport::focusOn(spin->textBox()));
    QTest::keyClick(spin->textBox(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), font);
    QTest::keyClick(font, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), spin->textBox());
}
