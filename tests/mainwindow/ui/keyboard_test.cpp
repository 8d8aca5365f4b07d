// The running window as a keyboard and screen-reader user meets it: Tab through the dialogs in reading order, the
// names a screen reader says, the help window as a window, the window's keys after a message box, the menu entries
// of the full-screen layout, the name a chosen search result hands over, and the access keys of every menu entry and
// dialog button.
#include "libraryfixture.h"
#include "support/focus.h"
#include "support/modaldialog.h"
#include "support/panegesture.h"

#include "app/assembly.h"
#include "app/messageboxsink.h"
#include "app/windowcare.h"
#include "chapters/ui/frmaddbatchcontent.h"
#include "core/commands/chapternames.h"
#include "core/commands/chromenames.h"
#include "core/commands/ebooksnames.h"
#include "core/commands/librarynames.h"
#include "core/commands/readingnames.h"
#include "core/commands/runnames.h"
#include "core/commands/sitesnames.h"
#include "core/commands/toolsnames.h"
#include "core/commands/windownames.h"
#include "core/widgets/keyboardaccess.h"
#include "core/widgets/mnemonics.h"
#include "core/widgets/updown.h"
#include "ebooks/ui/frmbookcase.h"
#include "ebooks/ui/frmhelp.h"
#include "editor/ui/frmhtmledit.h"
#include "editor/ui/frmtableinsert.h"
#include "library/ui/frmaddnovel.h"
#include "mainwindow/ui/frmbook.h"
#include "sites/ui/frmaddsitesign.h"
#include "sites/ui/frmsitesign.h"
#include "sites/ui/frmurlselect.h"
#include "tools/ui/frmbookset.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QWebEngineView>
#include <QWindow>

namespace cmd = core::cmd;

using library::frmAddNovel;
using mainwindow::frmBook;
using testsupport::LibraryFixture;

namespace {

// What a screen reader says a control is: its name, for a list box on Linux the label it is labelled by (its
// name there is the chosen entry).
QString accessibleName(QWidget* w)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    if (!iface)
        return QString();
    if (qobject_cast<QComboBox*>(w))
        for (const auto& [label, relation] : iface->relations(QAccessible::Label))
            return label->text(QAccessible::Name);
    return iface->text(QAccessible::Name);
}

bool isField(QWidget* w)
{
    return qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
           qobject_cast<QAbstractItemView*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w);
}

// The fields of a window a screen reader cannot name, or names by a group's title: "objectName=said".
QStringList unnamedFields(QWidget* window)
{
    QStringList out;
    for (QWidget* w : core::widgets::ReadingOrder(window)) {
        if (!isField(w))
            continue;
        const QString name = accessibleName(w);
        bool groupTitle = false;
        for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
            if (auto* group = qobject_cast<QGroupBox*>(p))
                groupTitle = groupTitle || name == group->title();
        if (name.isEmpty() || groupTitle)
            out << QStringLiteral("%1(%2)=%3").arg(w->objectName(), w->metaObject()->className(), name);
    }
    return out;
}

class Keyboard : public LibraryFixture
{
protected:
    void open()
    {
        form = std::make_unique<frmBook>(*ctx, *registry, app::Assembly::assemble);
        form->Form_Load();
        form->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->book().bIsLoading; }, 30000));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), 30000));
    }
    void select(const QString& key) { form->book().selectAndShowNode(form->book().tree().indexOfKey(key)); }
    // Runs the command and hands the modal dialog of type T it opens to `act`, which closes it.
    template <typename T> void withDialog(core::CommandName command, std::function<void(T&)> act)
    {
        bool seen = false;
        const auto answer = testsupport::onModalDialog<T>(form.get(), [&](T& d) {
            seen = true;
            act(d);
        });
        ASSERT_TRUE(form->command(command));
        form->command(command)->trigger();
        EXPECT_TRUE(seen);
    }
    // A novel of two stored chapters, shown in the window, whose message boxes are the program's own.
    void openOnTwoChapters()
    {
        addNovel("000001", "星辰变", QVariant());
        for (int i = 1; i <= 2; ++i) {
            const qint64 id = addChapter("000001", QStringLiteral("第%1章").arg(i), "0");
            dir.write(QStringLiteral("chm/000001/%1.htm").arg(id),
                      "<html><head><title>章</title></head><body><!--BookContent Start-->正文"
                      "<!--BookContent End--></body></html>");
        }
        open();
        boxes.setParent(form.get());
        ctx->setMessageSink(&boxes);
        select("栏目000001");
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->book().list().count() == 2; }, 30000));
    }
    app::MessageBoxSink boxes{QStringLiteral("Pelvora")}; // outlives the window
    std::unique_ptr<frmBook> form;
};

// Presses Tab from the first control until the focus comes back to it; the controls reached on the way.
QList<QWidget*> tabRound(QWidget* first)
{
    QList<QWidget*> seen;
    QWidget* window = first->window();
    EXPECT_TRUE(testsupport::focusOn(first, Qt::TabFocusReason));
    for (int i = 0; i < 60; ++i) {
        QWidget* at = window->focusWidget();
        if (!at || (i > 0 && at == first))
            break;
        seen << at;
        QTest::keyClick(at, Qt::Key_Tab);
    }
    return seen;
}

} // namespace

TEST_F(Keyboard, TheNovelDialogsAreCrossedByTabInReadingOrderAndEachFieldSaysItsLabel)
{
    addCategory("01", "玄幻");
    addNovel("000001", "星辰变", "01", "0", 1, QString(), "https://example.invalid/list.htm");
    open();
    ctx->settings.bIsAddMore = "1";
    for (const bool adding : {true, false}) {
        SCOPED_TRACE(adding ? "新增小说" : "小说属性");
        select(adding ? QStringLiteral("栏目") : QStringLiteral("栏目000001"));
        withDialog<frmAddNovel>(adding ? cmd::mnuNew : cmd::mnuEdit, [&](frmAddNovel& d) {
            ASSERT_TRUE(d.isVisible());
            ASSERT_FALSE(d.fraRule->isHidden());
            QList<QWidget*> expected{d.txtNovelName, d.cmdFind, d.txtListUrl};
            if (adding)
                expected << d.cboLB; // the category is chosen when adding only
            expected << QList<QWidget*>{d.txtListStart,   d.txtListEnd,   d.txtContentStart, d.txtContentEnd,
                                        d.txtVolumeStart, d.txtVolumeEnd, d.txtNeedDelStr};
            if (!adding)
                expected << d.cmdNeedDelUrl;
            expected << QList<QWidget*>{d.cmdSiteSign, d.cmdSiteSignGet, d.cmdSiteSignSave, d.txtAuthor,
                                        d.txtBrief,    d.txtBookImg,     d.cmdBookImage,    d.chkbIsEnd,
                                        d.chkAutoRead, d.cmdMoreSet,     d.cmdOK,           d.cmdCancel};
            const QList<QWidget*> round = tabRound(d.txtNovelName);
            QStringList names;
            for (QWidget* w : round)
                names << accessibleName(w);
            EXPECT_EQ(round, expected) << qPrintable(names.join("|"));
            EXPECT_FALSE(d.txtBrief->toPlainText().contains('\t'));

            const std::pair<QWidget*, const char*> labelled[] = {{d.txtNovelName, "小说名称"},
                                                                 {d.txtListUrl, "目录页网址"},
                                                                 {d.cboLB, "选择分类"},
                                                                 {d.txtListStart, "目录开始标志"},
                                                                 {d.txtListEnd, "目录结束标志"},
                                                                 {d.txtContentStart, "章节开始标志"},
                                                                 {d.txtContentEnd, "章节结束标志"},
                                                                 {d.txtVolumeStart, "分卷开始标志"},
                                                                 {d.txtVolumeEnd, "分卷结束标志"},
                                                                 {d.txtNeedDelStr, "需去除的字符"},
                                                                 {d.txtAuthor, "作者姓名"},
                                                                 {d.txtBrief, "内容简介"},
                                                                 {d.txtBookImg, "封面图片"}};
            for (const auto& [field, label] : labelled)
                EXPECT_EQ(accessibleName(field), QString::fromUtf8(label));
            d.cmdCancel->click();
        });
    }
}

TEST_F(Keyboard, TheWindowsFieldsAreNamedAndTheHelpWindowIsAWindowThatEscCloses)
{
    open();
    withDialog<tools::frmBookSet>(cmd::mnuProp, [&](tools::frmBookSet& d) {
        EXPECT_EQ(unnamedFields(&d), QStringList());
        d.reject();
    });
    withDialog<sites::frmSiteSign>(cmd::mnuSiteSignSet, [&](sites::frmSiteSign& d) {
        EXPECT_EQ(unnamedFields(&d), QStringList());
        // Its rule editor: the "从" box too.
        bool editorSeen = false;
        const auto answer = testsupport::onModalDialog<sites::frmAddSiteSign>(&d, [&](sites::frmAddSiteSign& editor) {
            editorSeen = true;
            EXPECT_EQ(unnamedFields(&editor), QStringList());
            editor.reject();
        });
        QTimer::singleShot(0, d.cmdAdd, &QPushButton::click);
        EXPECT_TRUE(QTest::qWaitFor([&] { return editorSeen; }, 30000)) << "no rule editor showed";
        d.reject();
    });

    withDialog<ebooks::frmBookCase>(cmd::mnuMyBooks, [&](ebooks::frmBookCase& d) {
        EXPECT_EQ(unnamedFields(&d), QStringList());
        d.reject();
    });

    form->command(cmd::mnuHelp)->trigger();
    auto* help = form->findChild<ebooks::frmHelp*>();
    if (!help)
        GTEST_SKIP() << "no help file was built (chmcmd missing)";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help, 30000));
    EXPECT_EQ(unnamedFields(help), QStringList());
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(help);
    ASSERT_TRUE(iface);
    EXPECT_EQ(iface->role(), QAccessible::Window);
    ASSERT_TRUE(testsupport::activate(help));
    QPointer<ebooks::frmHelp> alive(help);
    QTest::keyClick(help->tvwContents, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !alive || !alive->isVisible(); }, 30000));
}

TEST_F(Keyboard, TheListIsNamedForWhatItShows)
{
    addNovel("000001", "星辰变", QVariant());
    addChapter("000001", "第一章", "0");
    open();
    select("栏目");
    EXPECT_EQ(accessibleName(form->ListView1), "小说列表");
    select("栏目000001");
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->book().list().count() == 1; }, 30000));
    EXPECT_EQ(accessibleName(form->ListView1), "章节列表")
        << qPrintable(form->ListView1->accessibleName() + "|" + form->book().list().columns()[1].caption);
}

TEST_F(Keyboard, TheFullScreenLayoutLeavesTheBarEntriesInPlaceUnchecked)
{
    openOnTwoChapters();
    ctx->setMessageSink(&sink);
    const core::CommandName bars[] = {cmd::mnuToolbar, cmd::mnuStatusBar, cmd::mnuNav};
    QMenu* view = form->menu(cmd::mnuView);
    ASSERT_TRUE(view);
    const QList<QAction*> before = view->actions();
    for (core::CommandName bar : bars)
        ASSERT_TRUE(form->command(bar)->isChecked());
    form->command(cmd::mnuAllScreen)->trigger();
    ASSERT_TRUE(form->isFullScreenLayout());
    EXPECT_EQ(view->actions(), before);
    for (core::CommandName bar : bars) {
        QAction* entry = form->command(bar);
        EXPECT_TRUE(entry->isVisible()) << qPrintable(entry->text());
        EXPECT_FALSE(entry->isChecked()) << qPrintable(entry->text());
    }
    form->command(cmd::mnuAllScreen)->trigger();
    ASSERT_FALSE(form->isFullScreenLayout());
    for (core::CommandName bar : bars) {
        QAction* entry = form->command(bar);
        EXPECT_TRUE(entry->isChecked() && entry->isEnabled()) << qPrintable(entry->text());
    }
    EXPECT_TRUE(form->Toolbar1->isVisible());
}

// Ctrl+Tab and Ctrl+Shift+Tab move on from the tree and the chapter list as Tab and Shift+Tab do (and leave the reading
// pane, where Tab walks the page's links): each pane answers both, pressed as the X server delivers them (xdotool), not
// only as a test makes up a key.
TEST_F(Keyboard, CtrlTabAndCtrlShiftTabMoveOnFromEveryPane)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") || QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "needs an X display and xdotool";
    openOnTwoChapters();
    ASSERT_TRUE(testsupport::activate(form.get()));
    const auto inPane = [&] {
        QWidget* f = QApplication::focusWidget();
        return f && (f == form->Web1 || form->Web1->isAncestorOf(f));
    };
    const auto press = [&](const char* keys) {
        QProcess::execute("xdotool", {"windowfocus", "--sync", QString::number(form->winId())});
        QProcess::execute("xdotool", {"key", QString::fromLatin1(keys)});
    };
    for (QWidget* from : QList<QWidget*>{form->tvwBar, form->ListView1}) {
        for (const bool forward : {true, false}) {
            SCOPED_TRACE(std::string(from == form->tvwBar ? "tree" : "list") +
                         (forward ? " Ctrl+Tab" : " Ctrl+Shift+Tab"));
            // Where Tab and Shift+Tab lead from here.
            ASSERT_TRUE(testsupport::focusOn(from));
            press(forward ? "Tab" : "shift+Tab");
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() != from; }, 10000));
            QWidget* expected = inPane() ? form->Web1 : QApplication::focusWidget();
            ASSERT_TRUE(testsupport::focusOn(from));
            press(forward ? "ctrl+Tab" : "ctrl+shift+Tab");
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return expected == form->Web1 ? inPane() : QApplication::focusWidget() == expected; }, 10000))
                << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
        }
    }
    // Out of the reading pane: Ctrl+Tab forwards (round to the tree), Ctrl+Shift+Tab back to the list.
    for (const bool forward : {true, false}) {
        SCOPED_TRACE(forward ? "pane Ctrl+Tab" : "pane Ctrl+Shift+Tab");
        ASSERT_TRUE(testsupport::focusOn(form->ListView1));
        press("Tab");
        ASSERT_TRUE(QTest::qWaitFor(inPane, 10000));
        QWidget* expected = forward ? static_cast<QWidget*>(form->tvwBar) : static_cast<QWidget*>(form->ListView1);
        EXPECT_TRUE(testsupport::sendToPane(
            *form->Web1, [&](QWidget&) { press(forward ? "ctrl+Tab" : "ctrl+shift+Tab"); },
            [&] { return QApplication::focusWidget() == expected; }));
    }
}

TEST_F(Keyboard, TheLastSearchHandsOverTheNameWithItsSite)
{
    open();
    ctx->SearchNovelNames = {"斗破苍穹-甲站"};
    ctx->SearchListUrls = {"https://a.example/1/"};
    ctx->SearchNewestChapters = {"第一章"};
    ctx->bIsSearchResultEmpty = false;
    QString handed;
    testsupport::ModalAnswer addAnswer; // the add dialog may come once the chooser has closed
    const auto answer = testsupport::onModalDialog<sites::frmUrlSelect>(form.get(), [&](sites::frmUrlSelect& chooser) {
        chooser.ListView1->topLevelItem(0)->setSelected(true);
        addAnswer = testsupport::onModalDialog<frmAddNovel>(form.get(), [&](frmAddNovel& d) {
            handed = d.txtNovelName->text();
            d.cmdCancel->click();
        });
        chooser.cmdOK->click();
    });
    form->command(cmd::mnuLastSearch)->trigger();
    EXPECT_EQ(handed, "斗破苍穹-甲站");
}

TEST_F(Keyboard, DeleteMergeAndTheVolumePageAskWithOkAndCancel)
{
    openOnTwoChapters();
    form->book().selectRow(1, true);
    form->book().selectRow(2, true);

    QStringList asked;
    const auto answerCancel = [&] {
        return testsupport::onModalDialog<QMessageBox>(form.get(), [&](QMessageBox& box) {
            asked << box.text() +
                         (box.standardButtons() == (QMessageBox::Ok | QMessageBox::Cancel) ? "|OK/Cancel" : "|other");
            box.button(QMessageBox::Cancel) ? box.button(QMessageBox::Cancel)->click() : box.reject();
        });
    };
    {
        const auto answer = answerCancel();
        form->command(cmd::extTitleDel)->trigger();
    }
    {
        const auto answer = answerCancel();
        form->command(cmd::mnuContentTogether)->trigger();
    }
    const auto answer = answerCancel();
    EXPECT_TRUE(form->book().Web1_BeforeNavigate2(QUrl::fromLocalFile(dir.file("chm/000001/vol1.htm"))));
    ctx->setMessageSink(&sink);
    EXPECT_EQ(asked, (QStringList{"您是否确定删除选中的章节吗?|OK/Cancel", "您是否确定合并选中的章节吗?|OK/Cancel",
                                  "分卷阅读页尚未生成，是否现在生成？|OK/Cancel"}));
    EXPECT_EQ(form->book().list().count(), 2); // Cancel changed nothing
}

TEST_F(Keyboard, TheWindowsKeysWorkRightAfterAMessageBoxWhereverTheFocusReturns)
{
    openOnTwoChapters();
    ASSERT_TRUE(testsupport::activate(form.get()));
    // The chapter shows in the pane: its place is what a bookmark keeps.
    form->command(cmd::mnuSelectLast)->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Web1->url().query() == QLatin1String("op=read"); }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Web1->page()->isLoading(); }, 30000));

    QStringList said;
    int pending = 0;
    const auto answerOk = [&] {
        ++pending;
        return testsupport::onModalDialog<QMessageBox>(form.get(), [&](QMessageBox& box) {
            said << box.text();
            --pending;
            box.button(QMessageBox::Ok)->click();
        });
    };
    // Ctrl+K from wherever the focus is: the list, the pane, the tree; each right after the box of the one before.
    for (QWidget* place : {static_cast<QWidget*>(form->ListView1), static_cast<QWidget*>(form->Web1),
                           static_cast<QWidget*>(form->tvwBar)}) {
        ASSERT_TRUE(testsupport::focusOn(place, Qt::OtherFocusReason));
        for (int round = 0; round < 2; ++round) {
            const qsizetype before = said.size();
            const auto answer = answerOk();
            const auto boxSaid = [&] { return said.size() > before; };
            if (place == form->Web1)
                EXPECT_TRUE(testsupport::sendToPane(
                    *form->Web1, [](QWidget& input) { QTest::keyClick(&input, Qt::Key_K, Qt::ControlModifier); },
                    boxSaid));
            else
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form.get(), Qt::Key_K,
                                Qt::ControlModifier);
            EXPECT_TRUE(QTest::qWaitFor(boxSaid, 30000))
                << place->metaObject()->className() << " round " << round << " focus "
                << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
            // A moment later, as a user presses the next key: the window is active again.
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return !QApplication::activeModalWidget() && QApplication::activeWindow() == form.get(); },
                5000));
        }
    }
    ctx->setMessageSink(&sink);
    EXPECT_EQ(pending, 0);
}

namespace {

// The faults of a set of captions as keys: captions without a key, keys that two captions share.
// Captions with the control that shows each (none for a menu's entries, which show together).
using Captions = QList<std::pair<QString, const QWidget*>>;

// Every caption has a key, and captions that show together have one each; buttons on different pages of a tab
// control never show together and may share a letter.
QStringList keyFaults(const Captions& captions)
{
    QStringList out;
    for (qsizetype i = 0; i < captions.size(); ++i) {
        const QChar key = core::widgets::MnemonicOf(captions[i].first);
        if (key.isNull()) {
            out << QStringLiteral("no key: ") + captions[i].first;
            continue;
        }
        for (qsizetype j = 0; j < i; ++j)
            if (core::widgets::MnemonicOf(captions[j].first) == key &&
                core::widgets::ShowTogether(captions[i].second, captions[j].second))
                out << QStringLiteral("%1 and %2 share %3").arg(captions[j].first, captions[i].first, key);
    }
    return out;
}

// The captions a window's Alt keys may belong to: its menu bar's titles and its captioned buttons.
Captions windowCaptions(QWidget* window)
{
    Captions out;
    for (QMenuBar* bar : window->findChildren<QMenuBar*>())
        for (QAction* a : bar->actions())
            if (!a->isSeparator() && a->isVisible())
                out.append({a->text(), bar});
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        auto* tool = qobject_cast<QToolButton*>(b);
        if (b->window() != window || b->text().isEmpty() || (tool && (tool->defaultAction() || !tool->icon().isNull())))
            continue;
        out.append({b->text(), b});
    }
    return out;
}

} // namespace

TEST_F(Keyboard, EveryMenuEntryAndDialogButtonAnswersAKeyOfItsOwn)
{
    app::WindowCare care;
    qApp->installEventFilter(&care);
    addNovel("000001", "星辰变", QVariant());
    open();
    EXPECT_EQ(keyFaults(windowCaptions(form.get())), QStringList());

    // Every menu and popup of the window, as it opens; each closed with Esc, as a user closes it.
    int menus = 0;
    for (QMenu* menu : form->findChildren<QMenu*>()) {
        if (menu->actions().isEmpty())
            continue;
        menu->popup(form->mapToGlobal(QPoint(40, 40)));
        const auto exposed = [menu] { return menu->windowHandle() && menu->windowHandle()->isExposed(); };
        if (!QTest::qWaitFor([&] { return !menu->isVisible() || exposed(); }, 30000) || !exposed())
            continue; // a menu the window keeps closed now
        ++menus;
        Captions captions;
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && a->isVisible())
                captions.append({a->text(), nullptr});
        EXPECT_EQ(keyFaults(captions), QStringList()) << qPrintable(menu->objectName() + " " + menu->title());
        QTest::keyClick(menu, Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); }, 30000));
    }
    EXPECT_GT(menus, 10);

    // Alt and the title's key open a menu of the bar; the entry's key runs it.
    ASSERT_TRUE(testsupport::activate(form.get()));
    QMenu* view = form->findChild<QMenu*>(cmd::mnuView.toString());
    ASSERT_TRUE(view);
    const QChar viewKey = core::widgets::MnemonicOf(view->title());
    ASSERT_FALSE(viewKey.isNull());
    ASSERT_TRUE(testsupport::focusOn(form->ListView1));
    QTest::keyClick(form->ListView1, Qt::Key(viewKey.unicode()), Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->isVisible(); }, 30000)) << qPrintable(view->title());
    QAction* statusBar = form->command(cmd::mnuStatusBar);
    ASSERT_TRUE(statusBar);
    const bool shown = form->statusBar()->isVisible();
    QTest::keyClick(view, Qt::Key(core::widgets::MnemonicOf(statusBar->text()).unicode()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->statusBar()->isVisible() != shown; }, 30000));

    // The dialogs, each with one key per button; in 新增小说 the key of 更多选项 opens the markers and stays
    // with the button when its caption turns to 简略模式.
    const std::pair<core::CommandName, const char*> dialogs[] = {{cmd::mnuProp, "参数设置"},
                                                                 {cmd::mnuSiteSignSet, "小说正文标志设置"},
                                                                 {cmd::mnuMyBooks, "我的书柜"},
                                                                 {cmd::mnuToolbarDefine, "自定义工具栏"}};
    for (const auto& [command, title] : dialogs) {
        SCOPED_TRACE(title);
        bool seen = false;
        const auto answer = testsupport::onModalDialog<QDialog>(form.get(), [&](QDialog& d) {
            seen = true;
            EXPECT_EQ(keyFaults(windowCaptions(&d)), QStringList()) << d.metaObject()->className();
            d.reject();
        });
        ASSERT_TRUE(form->command(command));
        form->command(command)->trigger();
        EXPECT_TRUE(seen);
    }
    ctx->settings.bIsAddMore = "0";
    // The dialog takes an address from the clipboard (and opens in full for a site without rules): this one is about
    // its keys, whatever another test, or another program on the display, left there.
    QApplication::clipboard()->clear();
    select("栏目");
    withDialog<frmAddNovel>(cmd::mnuNew, [&](frmAddNovel& d) {
        EXPECT_EQ(keyFaults(windowCaptions(&d)), QStringList());
        ASSERT_TRUE(d.fraRule->isHidden());
        const QChar more = core::widgets::MnemonicOf(d.cmdMoreSet->text());
        ASSERT_TRUE(testsupport::activate(&d));
        QTest::keyClick(d.txtNovelName, Qt::Key(more.unicode()), Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !d.fraRule->isHidden(); }, 30000));
        EXPECT_EQ(core::widgets::MnemonicOf(d.cmdMoreSet->text()), more) << qPrintable(d.cmdMoreSet->text());
        EXPECT_EQ(core::widgets::PlainCaption(d.cmdMoreSet->text()), "简略模式");
        d.cmdCancel->click();
    });
    qApp->removeEventFilter(&care);
}

namespace {

// Presses a key where a user's key goes: into the widget that has the focus.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* at = QApplication::focusWidget();
    ASSERT_TRUE(at);
    QTest::keyClick(at, key, modifiers);
}

// In every number field of the dialog, Tab and Backtab move on as from any field, digits are typed and letters are
// not; the tab page that holds a field is shown first.
void numberFieldsLetTabThrough(QDialog& d)
{
    ASSERT_TRUE(testsupport::activate(&d));
    const QList<core::widgets::UpDown*> boxes = d.findChildren<core::widgets::UpDown*>();
    ASSERT_FALSE(boxes.isEmpty());
    for (core::widgets::UpDown* box : boxes) {
        for (QTabWidget* tabs : d.findChildren<QTabWidget*>())
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->widget(i)->isAncestorOf(box))
                    tabs->setCurrentIndex(i);
        QLineEdit* text = box->textBox();
        SCOPED_TRACE(qPrintable(box->objectName() + " " + text->accessibleName()));
        for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            ASSERT_TRUE(testsupport::focusOn(text, Qt::MouseFocusReason));
            press(key);
            EXPECT_NE(QApplication::focusWidget(), text) << (key == Qt::Key_Tab ? "Tab" : "Backtab");
        }
        ASSERT_TRUE(testsupport::focusOn(text, Qt::MouseFocusReason));
        text->clear();
        QTest::keyClicks(text, QStringLiteral("1x2"));
        EXPECT_EQ(text->text(), QStringLiteral("12"));
    }
}

} // namespace

TEST_F(Keyboard, NumberFieldsPassTabEnterAndEscAsAnyFieldDoes)
{
    addNovel("000001", "星辰变", QVariant());
    const qint64 id = addChapter("000001", QStringLiteral("第1章"), "0");
    dir.write(QStringLiteral("chm/000001/%1.htm").arg(id),
              "<html><head><title>章</title></head><body><!--BookContent Start-->正文<!--BookContent End-->"
              "</body></html>");
    open();
    // 参数设置: click 连接超时, Tab three times and type 7; the 7 lands where the focus went, not in 连接超时.
    withDialog<tools::frmBookSet>(cmd::mnuProp, [&](tools::frmBookSet& d) {
        numberFieldsLetTabThrough(d);
        QLineEdit* timeout = d.findChild<core::widgets::UpDown*>("updNovelConnTimeOut")->textBox();
        for (int i = 0; i < d.SSTab1->count(); ++i)
            if (d.SSTab1->widget(i)->isAncestorOf(timeout))
                d.SSTab1->setCurrentIndex(i);
        const QString before = timeout->text();
        ASSERT_TRUE(testsupport::focusOn(timeout, Qt::MouseFocusReason));
        for (int i = 0; i < 3; ++i)
            press(Qt::Key_Tab);
        QWidget* reached = QApplication::focusWidget();
        press(Qt::Key_7);
        EXPECT_EQ(timeout->text(), before);
        EXPECT_NE(reached, timeout);
        // Esc in a number field cancels the dialog, as in any field.
        ASSERT_TRUE(testsupport::focusOn(timeout, Qt::MouseFocusReason));
        press(Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !d.isVisible(); }, 30000));
        EXPECT_EQ(d.result(), QDialog::Rejected);
    });
    // Enter in a number field takes the dialog's default button.
    withDialog<tools::frmBookSet>(cmd::mnuProp, [&](tools::frmBookSet& d) {
        ASSERT_TRUE(testsupport::activate(&d));
        QLineEdit* timeout = d.findChild<core::widgets::UpDown*>("updNovelConnTimeOut")->textBox();
        for (int i = 0; i < d.SSTab1->count(); ++i)
            if (d.SSTab1->widget(i)->isAncestorOf(timeout))
                d.SSTab1->setCurrentIndex(i);
        ASSERT_TRUE(testsupport::focusOn(timeout, Qt::MouseFocusReason));
        press(Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !d.isVisible(); }, 30000));
        EXPECT_EQ(d.result(), QDialog::Accepted);
    });
    // 添加成批章节: Esc from its number field.
    select("栏目000001");
    withDialog<chapters::frmAddBatchContent>(cmd::mnuBatchContent, [&](chapters::frmAddBatchContent& d) {
        numberFieldsLetTabThrough(d);
        ASSERT_TRUE(testsupport::focusOn(d.updLong->textBox(), Qt::MouseFocusReason));
        press(Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !d.isVisible(); }, 30000));
    });
    // The editor's 插入表格: Enter in 行数 inserts the table.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->book().list().count() == 1; }, 30000));
    form->book().selectRow(1, true);
    bool tableSeen = false;
    withDialog<editor::frmHtmlEdit>(cmd::extContentEdit, [&](editor::frmHtmlEdit& e) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return e.isIdle(); }, 30000));
        const auto answer = testsupport::onModalDialog<editor::frmTableInsert>(&e, [&](editor::frmTableInsert& t) {
            tableSeen = true;
            numberFieldsLetTabThrough(t);
            ASSERT_TRUE(testsupport::focusOn(t.txtRows, Qt::MouseFocusReason));
            press(Qt::Key_Return);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !t.isVisible(); }, 30000));
            EXPECT_EQ(t.result(), QDialog::Accepted);
        });
        e.command("mnuInsertTable")->trigger();
        e.askSave = [] { return int(QMessageBox::No); };
        e.reject();
    });
    EXPECT_TRUE(tableSeen);
}

TEST_F(Keyboard, AHiddenButtonsKeyDoesNothingAndNoKeyDependsOnHowTheDialogOpened)
{
    app::WindowCare care;
    qApp->installEventFilter(&care);
    addNovel("000001", "星辰变", QVariant(), "0", 1, QString(), "https://example.invalid/list.htm");
    open();
    select("栏目000001");
    // Each button's key, opened in the short and in the full layout.
    QStringList keys[2];
    for (const bool full : {false, true}) {
        ctx->settings.bIsAddMore = full ? "1" : "0";
        withDialog<frmAddNovel>(cmd::mnuEdit, [&](frmAddNovel& d) {
            for (QAbstractButton* b : d.findChildren<QAbstractButton*>())
                keys[full] << core::widgets::MnemonicOf(b->text());
            if (!full) {
                // The key of 过滤链接管理, hidden in the short layout, pressed in the name field: nothing is typed
                // and nothing opens.
                ASSERT_FALSE(d.cmdNeedDelUrl->isVisible());
                const QChar hidden = core::widgets::MnemonicOf(d.cmdNeedDelUrl->text());
                ASSERT_FALSE(hidden.isNull()) << qPrintable(d.cmdNeedDelUrl->text());
                ASSERT_TRUE(testsupport::activate(&d));
                ASSERT_TRUE(testsupport::focusOn(d.txtNovelName));
                const QString name = d.txtNovelName->text();
                QTest::keyClick(d.txtNovelName, hidden.toLower().toLatin1(), Qt::AltModifier);
                QTest::qWait(100);
                EXPECT_EQ(d.txtNovelName->text(), name);
                EXPECT_EQ(QApplication::activeModalWidget(), &d);
            }
            d.cmdCancel->click();
        });
    }
    EXPECT_EQ(keys[0], keys[1]);
    qApp->removeEventFilter(&care);
}
