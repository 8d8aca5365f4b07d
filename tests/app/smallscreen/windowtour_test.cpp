// Every window and dialog of the program, opened from the real window on a 1024×600 screen (and again on 1280×1024)
// under LANG=C.UTF-8 with the application set up as the program sets it up: each fits the screen with its buttons in
// reach, also after it grows; Tab and Shift+Tab, pressed as a user presses them, go round every enabled shown control
// of the window and of each page once and come back round; each stop has a name for a screen reader
// that its own label gives (not its value, its group's title or a neighbouring check box); the access keys of
// buttons, menu titles, menu entries and popups are one letter each among what shows together, the same letter for
// the same command in every window, dialog, popup and file dialog (one table over all the tours), and no toolbar
// button shows a key; Qt's file dialog shows its sizes and dates in Chinese,
// its date column wide enough for them.
#include "libraryfixture.h"
#include "smallscreen.h"
#include "support/testfolders.h"

#include "app/assembly.h"
#include "app/messageboxsink.h"
#include "app/qttranslations.h"
#include "app/screenfit.h"
#include "app/windowcare.h"
#include "core/commands/chapternames.h"
#include "core/commands/chromenames.h"
#include "core/commands/ebooksnames.h"
#include "core/commands/editornames.h"
#include "core/commands/librarynames.h"
#include "core/commands/readingnames.h"
#include "core/commands/runnames.h"
#include "core/commands/sitesnames.h"
#include "core/commands/toolsnames.h"
#include "core/commands/windownames.h"
#include "core/commands/writernames.h"
#include "core/widgets/accessiblenames.h"
#include "core/widgets/keyboardaccess.h"
#include "core/widgets/mnemonics.h"
#include "core/widgets/updown.h"
#include "ebooks/helpbook.h"
#include "ebooks/ui/frmbookcase.h"
#include "ebooks/ui/frmchm2htm.h"
#include "editor/ui/frmhtmledit.h"
#include "library/ui/frmaddnovel.h"
#include "reading/ui/frmview.h"
#include "mainwindow/ui/frmbook.h"
#include "sites/ui/frmsitesign.h"
#include "support/browserprobe.h"
#include "support/fixtureserver.h"
#include "support/focus.h"
#include "support/panegesture.h"
#include "support/runend.h"
#include "support/shownlabel.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QSet>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QWebEngineView>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <set>

namespace cmd = core::cmd;
using core::widgets::MnemonicOf;
using core::widgets::PlainCaption;
using mainwindow::frmBook;

namespace {

QString titleOf(const QWidget* window)
{
    return QStringLiteral("%1「%2」")
        .arg(QString::fromLatin1(window->metaObject()->className()), window->windowTitle());
}

// The caption a user reads, without its key and trailing ellipsis.
QString coreCaption(const QString& caption)
{
    QString text = PlainCaption(caption).trimmed();
    if (text.endsWith(QStringLiteral("...")) && text.size() > 3)
        text.chop(3);
    return text;
}

bool insideScrollArea(const QWidget* w, const QWidget* window)
{
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(p))
            return true;
    return false;
}

// The window against the screen: inside its free area, small enough to stay so under a desktop's title bar, and
// every push button it shows outside a scroll area inside the window.
QStringList fitFaults(QWidget* window)
{
    QStringList out;
    const QRect free = window->screen()->availableGeometry();
    if (!free.contains(window->frameGeometry()))
        out << QStringLiteral("stands outside the screen: %1,%2 %3×%4")
                   .arg(window->frameGeometry().x())
                   .arg(window->frameGeometry().y())
                   .arg(window->frameGeometry().width())
                   .arg(window->frameGeometry().height());
    QSize minimum = window->minimumSize();
    if (window->layout())
        minimum = minimum.expandedTo(window->layout()->totalMinimumSize());
    const QMargins frame = app::ScreenFit::frameOf(window);
    if (minimum.height() + frame.top() + frame.bottom() > free.height() ||
        minimum.width() + frame.left() + frame.right() > free.width())
        out << QStringLiteral("needs %1×%2 at least").arg(minimum.width()).arg(minimum.height());
    for (QPushButton* b : window->findChildren<QPushButton*>()) {
        if (b->window() != window || !b->isVisible() || insideScrollArea(b, window))
            continue;
        const QRect at(b->mapTo(window, QPoint(0, 0)), b->size());
        if (!window->rect().contains(at))
            out << QStringLiteral("button %1 out of the window").arg(PlainCaption(b->text()));
    }
    return out;
}

// The parts of a browser pane: the pane's page says what it shows, through the web engine's own interfaces.
bool insideWebView(const QWidget* w, const QWidget* window)
{
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (qobject_cast<const QWebEngineView*>(p))
            return true;
    return false;
}

bool isField(const QWidget* w)
{
    return !qobject_cast<const QAbstractButton*>(w) && !qobject_cast<const QTabBar*>(w);
}

QString describe(const QWidget* w, const QString& name)
{
    return QStringLiteral("%1(%2) \"%3\"").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), name);
}

// The stops Tab makes in the window as it shows now, pressed as a user presses it from the control that has the
// focus, once round; each stop as a screen reader has it: a name, the one its own label gives, not its value, not the
// title of the group it stands in, not a neighbouring check box's; and one stop per control.
QStringList stopFaults(QWidget* window)
{
    QStringList out;
    QList<QWidget*> stops;
    QWidget* first = window->focusWidget();
    for (int i = 0; i < 300; ++i) {
        QWidget* at = window->focusWidget();
        // In a browser pane Tab walks the page's links: the pane is the last stop of the window's own.
        if (at && (qobject_cast<QWebEngineView*>(at) || insideWebView(at, window)))
            break;
        QTest::keyClick(at ? at : window, Qt::Key_Tab);
        QWidget* next = window->focusWidget();
        if (!next) {
            out << QStringLiteral("Tab reaches nothing");
            break;
        }
        if (next == at) {
            if (stops.size() > 1)
                out << QStringLiteral("Tab stays in ") + describe(at, at->accessibleName());
            break;
        }
        if (next == first || stops.contains(next))
            break;
        stops << next;
        if (!first)
            first = next;
    }
    QHash<const QWidget*, QString> labelOf;
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label->buddy() && label->window() == window)
            labelOf.insert(label->buddy(), core::widgets::LabelName(label));
    QSet<QString> checkNames;
    for (QCheckBox* box : window->findChildren<QCheckBox*>())
        if (box->window() == window)
            checkNames.insert(PlainCaption(box->text()).trimmed());
    QSet<std::pair<const QWidget*, QString>> seen;
    for (QWidget* w : stops) {
        if (insideWebView(w, window))
            continue;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
        if (!iface)
            continue;
        const QString name = iface->text(QAccessible::Name).trimmed();
        const QString value = iface->text(QAccessible::Value).trimmed();
        QStringList faults;
        if (name.isEmpty())
            faults << QStringLiteral("no name");
        // An item view answers every text with its name: it has no value of its own.
        else if (!value.isEmpty() && name == value && !qobject_cast<QAbstractItemView*>(w))
            faults << QStringLiteral("named by its value");
        if (!name.isEmpty() && labelOf.contains(w) && !labelOf.value(w).isEmpty() && !name.contains(labelOf.value(w)))
            faults << QStringLiteral("not named by its label \"%1\"").arg(labelOf.value(w));
        if (isField(w)) {
            for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
                if (auto* group = qobject_cast<QGroupBox*>(p); group && name == PlainCaption(group->title()))
                    faults << QStringLiteral("named by its group");
            if (!qobject_cast<QCheckBox*>(w) && checkNames.contains(name))
                faults << QStringLiteral("named by a check box");
        }
        // A second stop of one control: its parts share its name and its place.
        if (!name.isEmpty() && !seen.contains({w->parentWidget(), name}))
            seen.insert({w->parentWidget(), name});
        else if (!name.isEmpty() && !qobject_cast<QAbstractButton*>(w))
            faults << QStringLiteral("a second stop of one control");
        for (const QString& f : faults)
            out << f + QLatin1Char(' ') + describe(w, name);
    }
    return out;
}

// The stop a focused widget stands for: a browser pane as a whole (its page is walked by the web engine), else the
// widget.
QWidget* stopOf(QWidget* w, QWidget* window)
{
    for (QWidget* p = w; p && p != window; p = p->parentWidget())
        if (qobject_cast<QWebEngineView*>(p))
            return p;
    return w;
}

// The controls Tab must reach in the window as it shows now: enabled, shown, taking Tab, each once (a part that hands
// its focus to its control is that control; a browser pane is one stop).
QSet<QWidget*> focusableControls(QWidget* window)
{
    QSet<QWidget*> out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() != window || !w->isVisible() || !w->isEnabled())
            continue;
        if (qobject_cast<QWebEngineView*>(w))
            out.insert(w);
        else if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && !insideWebView(w, window))
            out.insert(w);
    }
    return out;
}

// A browser pane (a web view, the help's text browser) hands the focus on past its page's last link, as Tab leaves
// the page: the window's next control, passing over the links Tab walks first.
struct PaneLeaving : QWidget
{
    void leave(bool next) { QWidget::focusNextPrevChild(next); }
};

QWidget* paneOf(QWidget* w, QWidget* window)
{
    QWidget* stop = stopOf(w, window);
    return qobject_cast<QWebEngineView*>(stop) || qobject_cast<QTextBrowser*>(stop) ? stop : nullptr;
}

// Tab (or Shift+Tab) pressed as a user presses it, from the control that has the focus, as many times as the window
// has controls and once more: it stops at every enabled shown control once and comes back round to where it started.
QStringList tabCycleFaults(QWidget* window, bool forward)
{
    QStringList out;
    const QString key = forward ? QStringLiteral("Tab") : QStringLiteral("Shift+Tab");
    const QSet<QWidget*> controls = focusableControls(window);
    if (controls.isEmpty())
        return out;
    if (!window->focusWidget() || !controls.contains(stopOf(window->focusWidget(), window)))
        QTest::keyClick(window, Qt::Key_Tab);
    QWidget* start = window->focusWidget() ? stopOf(window->focusWidget(), window) : nullptr;
    if (!start) {
        out << key + QStringLiteral(" reaches nothing");
        return out;
    }
    QList<QWidget*> stops{start};
    for (qsizetype i = 0; i < controls.size(); ++i) {
        QWidget* at = window->focusWidget();
        if (QWidget* pane = at ? paneOf(at, window) : nullptr)
            static_cast<PaneLeaving*>(pane)->leave(forward);
        else
            QTest::keyClick(at ? at : window, forward ? Qt::Key_Tab : Qt::Key_Backtab,
                            forward ? Qt::NoModifier : Qt::ShiftModifier);
        stops << (window->focusWidget() ? stopOf(window->focusWidget(), window) : nullptr);
    }
    const QSet<QWidget*> reached(stops.begin(), stops.end());
    QStringList missed, extra, twice;
    for (QWidget* w : controls)
        if (!reached.contains(w))
            missed << describe(w, w->accessibleName());
    for (QWidget* w : reached)
        if (w && !controls.contains(w))
            extra << describe(w, w->accessibleName());
    for (QWidget* w : reached)
        if (w && stops.count(w) > (w == start ? 2 : 1))
            twice << describe(w, w->accessibleName());
    missed.sort();
    extra.sort();
    twice.sort();
    if (!missed.isEmpty())
        out << QStringLiteral("%1 never reaches %2").arg(key, missed.join(QStringLiteral(", ")));
    if (!extra.isEmpty())
        out << QStringLiteral("%1 stops at %2, which is hidden, disabled or takes no Tab").arg(key, extra.join(QStringLiteral(", ")));
    if (!twice.isEmpty())
        out << QStringLiteral("%1 goes round %2 twice").arg(key, twice.join(QStringLiteral(", ")));
    if (missed.isEmpty() && twice.isEmpty() && stops.last() != start)
        out << QStringLiteral("%1 does not come back round to %2").arg(key, describe(start, start->accessibleName()));
    return out;
}

// Qt's file dialog as it lists a folder: each entry's size and date in Chinese, the date in full in its column.
QStringList fileDialogFaults(QWidget* window)
{
    QStringList out;
    auto* view = window->findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* model = window->findChild<QFileSystemModel*>();
    // A folder dialog lists only folders, which have no size, and the start folder may hold none.
    if (!view || !model || (qobject_cast<QFileDialog*>(window) &&
                            static_cast<QFileDialog*>(window)->fileMode() == QFileDialog::Directory))
        return out;
    if (!QTest::qWaitFor([&] { return view->model() && view->model()->rowCount(view->rootIndex()) > 0; }, 30000)) {
        out << QStringLiteral("file dialog: lists nothing");
        return out;
    }
    QAbstractItemModel* shown = view->model();
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < shown->rowCount(root); ++row) {
        const QString name = shown->index(row, 0, root).data().toString();
        const QString size = shown->index(row, 1, root).data().toString();
        const QString date = shown->index(row, 3, root).data().toString();
        if (!size.isEmpty() && !size.contains(QStringLiteral("字节")) && !size.contains(QStringLiteral("B")))
            out << QStringLiteral("file dialog: %1's size \"%2\"").arg(name, size);
        if (size.contains(QStringLiteral("bytes")) || !date.contains(QChar(u'/')) ||
            std::any_of(date.begin(), date.end(), [](QChar c) { return c.isLetter() && c.unicode() < 128; }))
            out << QStringLiteral("file dialog: %1's date \"%2\"").arg(name, date);
        const int needs = view->fontMetrics().horizontalAdvance(date) + 2 * view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 8;
        if (view->columnWidth(3) < needs)
            out << QStringLiteral("file dialog: the date column (%1 px) cuts \"%2\" (%3 px)")
                       .arg(view->columnWidth(3))
                       .arg(date)
                       .arg(needs);
    }
    if (shown->rowCount(root) == 0)
        out << QStringLiteral("file dialog: lists nothing");
    return out;
}

// Every number field of the window steps: Up and Down in its text box move the number by one within its range, and a
// letter typed does not go in. The field is left as it was.
QStringList numberFieldFaults(QWidget* window)
{
    QStringList out;
    for (core::widgets::UpDown* field : window->findChildren<core::widgets::UpDown*>()) {
        if (field->window() != window || !field->isVisible() || !field->isEnabled())
            continue;
        QLineEdit* box = field->textBox();
        const QString was = box->text();
        const int low = field->spinMinimum();
        const QString name = describe(box, box->accessibleName());
        box->setText(QString::number(low));
        if (!testsupport::focusOn(box, Qt::TabFocusReason)) {
            out << QStringLiteral("number field %1 takes no focus").arg(name);
            continue;
        }
        QTest::keyClick(box, Qt::Key_Up);
        const QString up = box->text();
        QTest::keyClick(box, Qt::Key_Down);
        const QString down = box->text();
        QTest::keyClicks(box, QStringLiteral("x-"));
        if (field->spinMaximum() > low && up != QString::number(low + 1))
            out << QStringLiteral("number field %1: Up from %2 shows \"%3\"").arg(name).arg(low).arg(up);
        if (down != QString::number(low))
            out << QStringLiteral("number field %1: Down shows \"%2\"").arg(name, down);
        if (box->text() != down)
            out << QStringLiteral("number field %1 takes letters: \"%2\"").arg(name, box->text());
        box->setText(was);
    }
    return out;
}

// A window's title as it shows: no blank at either end, where nothing shows it.
QStringList titleFaults(QWidget* window)
{
    const QString title = window->windowTitle();
    if (title != title.trimmed())
        return {QStringLiteral("its title \"%1\" has a blank at its end").arg(title)};
    return {};
}

// What the window's labels show is what they were given: a text the program did not write (a title, an address, a
// tag name) is never read as markup. A message box's text is such a text whatever it holds now.
QStringList shownTextFaults(QWidget* window)
{
    QStringList out;
    if (auto* box = qobject_cast<QMessageBox*>(window)) {
        const QLabel* label = testsupport::messageLabel(*box);
        if (label && label->textFormat() != Qt::PlainText)
            out << QStringLiteral("message box: its text may be read as markup: \"%1\"").arg(label->text().left(60));
    }
    for (const QLabel* label : window->findChildren<QLabel*>())
        if (label->window() == window && label->isVisible() && testsupport::readsMarkup(*label))
            out << QStringLiteral("label \"%1\" shows \"%2\"")
                       .arg(label->text().left(60), testsupport::shownText(*label).left(60));
    return out;
}

// Captions of one command: the same action on what the window has selected, whatever it names that by (a chapter, a
// novel, a category, a note). Each has one letter wherever it stands.
QString commandOf(const QString& caption)
{
    static const std::map<QString, QString> same{
        {QStringLiteral("上移章节"), QStringLiteral("上移")},     {QStringLiteral("章节向上移动"), QStringLiteral("上移")},
        {QStringLiteral("小说向上移动"), QStringLiteral("上移")}, {QStringLiteral("分类向上移动"), QStringLiteral("上移")},
        {QStringLiteral("下移章节"), QStringLiteral("下移")},     {QStringLiteral("章节向下移动"), QStringLiteral("下移")},
        {QStringLiteral("小说向下移动"), QStringLiteral("下移")}, {QStringLiteral("分类向下移动"), QStringLiteral("下移")},
        {QStringLiteral("删除辅助"), QStringLiteral("删除")},     {QStringLiteral("删除章节"), QStringLiteral("删除")},
    };
    const auto it = same.find(caption);
    return it == same.end() ? caption : it->second;
}

// A caption with its access key and the control that shows it (a menu bar's title: the menu bar).
struct Key
{
    QString caption;
    QChar key;
    const QWidget* control;
};

// Captions that take part in a window's Alt keys: its menu bar's titles and its captioned buttons.
QList<Key> keysOf(QWidget* window)
{
    QList<Key> out;
    for (QMenuBar* bar : window->findChildren<QMenuBar*>())
        if (bar->window() == window)
            for (QAction* a : bar->actions())
                if (!a->isSeparator() && a->isVisible())
                    out.append({a->text(), MnemonicOf(a->text()), bar});
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        auto* tool = qobject_cast<QToolButton*>(b);
        // A tool button that shows its caption beside its picture (the help window's 后退) has a key like any
        // button; a toolbar's shows its command's.
        if (b->window() != window || PlainCaption(b->text()).trimmed().isEmpty() ||
            (tool && (tool->defaultAction() ||
                      (!tool->icon().isNull() && tool->toolButtonStyle() == Qt::ToolButtonIconOnly))))
            continue;
        out.append({b->text(), MnemonicOf(b->text()), b});
    }
    return out;
}

// The entries of a menu and of its submenus, menu by menu, as the program gives them keys when a menu is first
// shown: hidden entries too, which have keys of their own for when they show.
// Their captions, as a popup made on demand goes when it closes.
void walkMenu(QMenu* menu, QList<QStringList>& out)
{
    menu->ensurePolished();
    core::widgets::GiveMenuMnemonics(menu);
    QStringList entries;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            continue;
        entries << a->text();
        if (a->menu())
            walkMenu(a->menu(), out);
    }
    out << entries;
}

// The entries of a window's menus, menu by menu (submenus included).
QList<QStringList> menusOf(QWidget* window)
{
    QList<QStringList> out;
    const auto walk = [&out](QMenu* menu) { walkMenu(menu, out); };
    QSet<QMenu*> reached;
    for (QMenuBar* bar : window->findChildren<QMenuBar*>())
        if (bar->window() == window)
            for (QAction* a : bar->actions())
                if (a->menu())
                    reached.insert(a->menu());
    // The popups the window holds (a list's right-click menu, a toolbar button's drop-down): each menu that no other
    // opens as its submenu.
    const QList<QMenu*> held = window->findChildren<QMenu*>();
    for (QMenu* m : held)
        if (m->parentWidget() && m->parentWidget()->window() == window &&
            std::none_of(held.begin(), held.end(), [m](QMenu* other) { return other->actions().contains(m->menuAction()); }))
            reached.insert(m);
    QList<QMenu*> menus(reached.begin(), reached.end());
    std::sort(menus.begin(), menus.end(), [](QMenu* a, QMenu* b) { return a->objectName() < b->objectName(); });
    for (QMenu* m : menus)
        walk(m);
    return out;
}

class WindowTour : public testsupport::LibraryFixture
{
protected:
    void SetUp() override
    {
        if (!smallscreen::serverStarted)
            GTEST_SKIP() << "no Xvfb for a 1024×600 screen";
        LibraryFixture::SetUp();
        // As the program sets up the application (main.cpp).
        qApp->installEventFilter(&care);
        core::widgets::NameComboBoxesByTheirLabels();
        app::QtTranslations::install(*qApp);
        addCategory("01", "玄幻");
        addCategory("02", "都市");
        addNovel("000001", "星辰变", "01", "0", 1, "我吃西红柿", "https://example.invalid/xcb/");
        addNovel("000002", "盘龙", "01", "0", 2);
        for (int i = 1; i <= 3; ++i) {
            const qint64 id = addChapter("000001", QStringLiteral("第%1章").arg(i), "0", 100, "2024-05-01", "09:07:33",
                                         QStringLiteral("第一卷"));
            dir.write(QStringLiteral("chm/000001/%1.htm").arg(id),
                      QStringLiteral("<html><head><title>第%1章</title></head><body><!--BookContent Start-->正文"
                                     "<!--BookContent End--></body></html>")
                          .arg(i)
                          .toUtf8());
        }
    }
    void TearDown() override { qApp->removeEventFilter(&care); }

    // The main window, once for all tours of a test.
    void open()
    {
        if (form)
            return;
        form = std::make_unique<frmBook>(*ctx, *registry, app::Assembly::assemble);
        ctx->urlOpener = [](const QUrl&) { return true; };
        form->Form_Load();
        form->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->book().bIsLoading; }, 30000));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), 30000));
        boxes.setParent(form.get());
        ctx->setMessageSink(&boxes);
    }
    void select(const QString& key, int row = 0)
    {
        mainwindow::BookWindow& book = form->book();
        book.selectAndShowNode(book.tree().indexOfKey(key));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !book.bIsLoading; }, 30000)) << qPrintable(key);
        book.clearListSelection();
        if (row)
            book.selectRow(row, true);
    }

    // Tab's and Shift+Tab's round of the window as it shows now, each from the control that has the focus.
    static QStringList tabCycles(QWidget* window)
    {
        // A browser pane takes Tab once its page has a view, made as the pane first shows.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            const QList<QWebEngineView*> panes = window->findChildren<QWebEngineView*>();
            return std::all_of(panes.begin(), panes.end(),
                               [](QWebEngineView* v) { return !v->isVisible() || v->focusProxy(); });
        }, 30000)) << "a browser pane has no view to take Tab";
        QWidget* from = window->focusWidget();
        QStringList out = tabCycleFaults(window, true);
        if (from) {
            EXPECT_TRUE(testsupport::focusOn(from, Qt::TabFocusReason));
        }
        out << tabCycleFaults(window, false);
        if (from) {
            EXPECT_TRUE(testsupport::focusOn(from, Qt::TabFocusReason));
        }
        return out;
    }

    // Looks at a window as it shows now, each page of its tab controls in turn.
    void inspect(QWidget* window)
    {
        const QString where = titleOf(window);
        seen << where;
        if (!lettersOnly)
            inspectKeyboard(window);
        noteLetters(window);
    }

    // The window's fit, its Tab stops and their names, Tab's round of the window and of each page, and Qt's file
    // dialog's columns.
    void inspectKeyboard(QWidget* window)
    {
        // A window that has just grown is fitted again once the window system has its new size.
        const QString where = titleOf(window);
        if (!QTest::qWaitFor([&] { return fitFaults(window).isEmpty(); }, 30000))
            for (const QString& f : fitFaults(window))
                faults << where + QStringLiteral(": ") + f;
        EXPECT_TRUE(testsupport::activate(window)) << qPrintable(where);
        QList<QTabWidget*> tabs;
        for (QTabWidget* t : window->findChildren<QTabWidget*>())
            if (t->window() == window && t->isVisible())
                tabs << t;
        QStringList names = stopFaults(window);
        names << tabCycles(window);
        for (QTabWidget* t : tabs) {
            const int current = t->currentIndex();
            for (int i = 0; i < t->count(); ++i) {
                t->setCurrentIndex(i);
                // Tab goes round the page from its tab.
                ASSERT_TRUE(testsupport::focusOn(t->tabBar()));
                names << stopFaults(window);
                ASSERT_TRUE(testsupport::focusOn(t->tabBar()));
                for (const QString& f : tabCycles(window))
                    names << QStringLiteral("on page %1: ").arg(PlainCaption(t->tabText(i))) + f;
            }
            t->setCurrentIndex(current);
        }
        names << fileDialogFaults(window);
        names << shownTextFaults(window);
        names << numberFieldFaults(window);
        names << titleFaults(window);
        names.removeDuplicates();
        for (const QString& f : names)
            faults << where + QStringLiteral(": ") + f;
    }

    // A menu's entries: one letter each (a hidden entry's among them), every entry with one, each noted for the
    // table of letters.
    void noteMenu(const QString& where, const QStringList& menu,
                  const std::function<void(const QString&, QChar, bool)>& note)
    {
        QHash<QChar, QString> owner;
        for (const QString& text : menu) {
            const QChar key = MnemonicOf(text);
            if (!key.isNull() && owner.contains(key))
                faults << where + QStringLiteral(": menu entries %1 and %2 share %3").arg(owner.value(key), text, key);
            if (!key.isNull())
                owner.insert(key, text);
            else if (!PlainCaption(text).trimmed().isEmpty())
                faults << where + QStringLiteral(": menu entry %1 has no key").arg(text);
            note(text, key, true);
        }
        if (qEnvironmentVariableIsSet("PELVORA_TOUR_KEYS"))
            std::cout << "MENU " << where.toStdString() << ": " << menu.join(QStringLiteral(" | ")).toStdString()
                      << "\n";
    }

    // The popups a window makes as they are asked for: each browser pane's, opened by a right click as a user opens
    // it, and the full-screen reader's own.
    QList<QStringList> popupsOf(QWidget* window)
    {
        QList<QStringList> out;
        if (auto* reader = qobject_cast<reading::frmView*>(window)) {
            const auto exec = reader->execMenu;
            reader->execMenu = [&out](QMenu* menu, const QPoint&) {
                walkMenu(menu, out);
                return 0;
            };
            reader->ShowContextMenuPaused(reader->mapToGlobal(QPoint(10, 10)));
            reader->execMenu = exec;
        }
        for (QWebEngineView* pane : window->findChildren<QWebEngineView*>()) {
            if (!pane->isVisible() || pane->window() != window || !pane->focusProxy() ||
                pane->contextMenuPolicy() == Qt::NoContextMenu)
                continue;
            // The popup may run a loop of its own: it is read and closed from inside it.
            bool read = false;
            QObject probe;
            auto* poll = new QTimer(&probe);
            // It goes on closing popups until the pane is left: a repeated click may bring a second one.
            QObject::connect(poll, &QTimer::timeout, poll, [&out, &read] {
                if (auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                    if (!read)
                        walkMenu(m, out);
                    m->close();
                    read = true;
                }
            });
            poll->start(20);
            const QPoint at = pane->rect().center();
            const ::testing::AssertionResult shown = testsupport::sendToPane(
                *pane,
                [at](QWidget& input) {
                    QTest::mouseMove(&input, at);
                    QTest::mousePress(&input, Qt::RightButton, {}, at);
                    QTest::mouseRelease(&input, Qt::RightButton, {}, at);
                },
                [&read] { return read; });
            if (!shown)
                faults << titleOf(window) + QStringLiteral(": the pane %1 shows no popup on a right click (%2)")
                                                .arg(pane->objectName(), QString::fromUtf8(shown.message()));
            (void)QTest::qWaitFor([&] { return !QApplication::activePopupWidget(); }, 5000);
        }
        return out;
    }

    // The window's access keys into the table of letters: one letter each among what shows together and in each menu
    // and popup, the same letter for the same command in every window; no key on a toolbar button.
    void noteLetters(QWidget* window)
    {
        const QString where = titleOf(window);
        // Keys that show together are one letter each, but for one caption a window shows twice (two 浏览 buttons,
        // each beside its field): it has its one key at both places, and the key goes from the first to the second.
        const QList<Key> keys = keysOf(window);
        for (qsizetype i = 0; i < keys.size(); ++i)
            for (qsizetype j = i + 1; j < keys.size(); ++j)
                if (!keys[i].key.isNull() && keys[i].key == keys[j].key &&
                    PlainCaption(keys[i].caption) != PlainCaption(keys[j].caption) &&
                    core::widgets::ShowTogether(keys[i].control, keys[j].control))
                    faults << where + QStringLiteral(": %1 and %2 share %3").arg(keys[i].caption, keys[j].caption,
                                                                              QString(keys[i].key));
        QSet<QString> captions;
        // A button caption counts at its first place; a menu entry at every place (the same command in two menus
        // of one window has one letter).
        const auto note = [&](const QString& caption, QChar key, bool everyPlace) {
            // The digits that read as O and I beside the letters are no keys: 自定义封面(0) looked like Alt+O.
            if (key == u'0' || key == u'1')
                faults << where + QStringLiteral(": %1 has a key that reads as a letter").arg(caption);
            if (everyPlace || !captions.contains(coreCaption(caption)))
                letters[commandOf(coreCaption(caption))][key.isNull() ? QStringLiteral("-") : QString(key)]
                    << where + (coreCaption(caption) == commandOf(coreCaption(caption))
                                    ? QString()
                                    : QStringLiteral(" (%1)").arg(coreCaption(caption)));
            captions.insert(coreCaption(caption));
        };
        for (const Key& k : keys)
            note(k.caption, k.key, false);
        // PELVORA_TOUR_KEYS=1 prints every caption with its key, window by window and menu by menu, to choose a
        // letter that is free wherever a caption stands.
        if (qEnvironmentVariableIsSet("PELVORA_TOUR_KEYS")) {
            QStringList shown;
            for (const Key& k : keys)
                shown << k.caption;
            std::cout << "KEYS " << where.toStdString() << ": " << shown.join(QStringLiteral(" | ")).toStdString() << "\n";
        }
        // Each menu's entries: one letter each, and the same letter for the same command as everywhere else.
        QList<QStringList> menus = menusOf(window);
        menus << popupsOf(window);
        for (const QStringList& menu : std::as_const(menus))
            noteMenu(where, menu, note);
        // A toolbar button shows its command, never a key: Alt with that letter opens a menu or does nothing.
        for (QToolBar* bar : window->findChildren<QToolBar*>())
            for (QToolButton* b : bar->findChildren<QToolButton*>())
                if (b->isVisible() && QRegularExpression(QStringLiteral("\\([A-Z0-9]\\)")).match(b->text()).hasMatch())
                    faults << where + QStringLiteral(": toolbar button \"%1\" shows a key").arg(b->text());
    }

    // Runs `open`, which shows a modal dialog (and may wait in its loop); the dialog is inspected, `inside` runs in
    // it, and it is closed. The class of what showed, empty when nothing did.
    QString throughModal(const std::function<void()>& open, const std::function<void(QDialog&)>& inside = {})
    {
        QWidget* before = QApplication::activeModalWidget();
        QString shown;
        auto* poll = new QTimer;
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, [&, poll] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d || d == before || !d->isVisible())
                return;
            poll->stop();
            shown = QString::fromLatin1(d->metaObject()->className());
            EXPECT_TRUE(QTest::qWaitForWindowExposed(d, 30000)) << qPrintable(shown);
            inspect(d);
            if (inside)
                inside(*d);
            if (d->isVisible())
                d->reject();
        });
        poll->start();
        open();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }, 30000)) << "no dialog showed";
        poll->stop();
        delete poll;
        return shown;
    }

    // Runs `open`, which shows windows of their own; each new one is inspected and closed. Their classes.
    QStringList throughWindows(const std::function<void()>& open)
    {
        const QWidgetList before = QApplication::topLevelWidgets();
        open();
        QStringList shown;
        const auto fresh = [&] {
            QWidgetList out;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (!before.contains(w) && w->isVisible() &&
                    (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog || w->windowType() == Qt::Tool))
                    out << w;
            return out;
        };
        EXPECT_TRUE(QTest::qWaitFor([&] { return !fresh().isEmpty(); }, 30000)) << "no window showed";
        for (QWidget* w : fresh()) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(w, 30000)) << w->metaObject()->className();
            shown << QString::fromLatin1(w->metaObject()->className());
            inspect(w);
            w->close();
        }
        return shown;
    }

    // A command of the main window, the way its menu runs it.
    std::function<void()> command(core::CommandName name)
    {
        return [this, name] {
            QAction* a = form->command(name);
            ASSERT_TRUE(a) << name.toString().toStdString();
            ASSERT_TRUE(a->isEnabled()) << name.toString().toStdString();
            a->trigger();
        };
    }
    // A button or menu entry of a window found by its caption.
    static std::function<void()> entry(QWidget& window, const QString& caption)
    {
        return [&window, caption] {
            for (QAbstractButton* b : window.findChildren<QAbstractButton*>()) {
                if (!b->isEnabled() || coreCaption(b->text()) != caption)
                    continue;
                // On a page of a tab control: that page first.
                for (QTabWidget* tabs : window.findChildren<QTabWidget*>())
                    for (int i = 0; i < tabs->count(); ++i)
                        if (tabs->widget(i)->isAncestorOf(b))
                            tabs->setCurrentIndex(i);
                if (b->isVisible()) {
                    b->click();
                    return;
                }
            }
            for (QAction* a : window.findChildren<QAction*>())
                if (a->isEnabled() && coreCaption(a->text()) == caption) {
                    a->trigger();
                    return;
                }
            ADD_FAILURE() << "no " << caption.toStdString() << " in " << titleOf(&window).toStdString();
        };
    }

    // A command run in a state of the main window, the dialog it shows (of class `expected`) looked at.
    void visit(core::CommandName name, const QString& key, int row, const char* expected,
               const std::function<void(QDialog&)>& inside = {})
    {
        SCOPED_TRACE(name.toString().toStdString());
        select(key, row);
        QString title;
        EXPECT_EQ(throughModal(command(name),
                               [&](QDialog& d) {
                                   title = d.windowTitle();
                                   if (inside)
                                       inside(d);
                               })
                      .toStdString(),
                  expected);
        // A message box and Qt's file dialog are no window of the command's own.
        if (std::string(expected) != "QMessageBox" && std::string(expected) != "QFileDialog")
            noteTitle(name, title);
    }
    // The title of the window a command opens reads as the menu entry that opens it, or as the toolbar button of the
    // same command (参数设置 of the menu is the toolbar's 设置, its title): the user finds the window by the words that
    // opened it, but for the windows that name what they do in other words (kOwnTitles).
    void noteTitle(core::CommandName name, const QString& title)
    {
        QAction* entry = form->command(name);
        if (!entry || title.isEmpty())
            return;
        const QString caption = coreCaption(entry->text());
        // The toolbar buttons of the command: those that say it in their tip or hold it in their drop-down menu.
        QStringList faces;
        for (QToolBar* bar : form->findChildren<QToolBar*>())
            for (QToolButton* b : bar->findChildren<QToolButton*>()) {
                bool same = coreCaption(b->toolTip()) == caption;
                if (QMenu* menu = b->menu())
                    for (QAction* a : menu->actions())
                        same = same || coreCaption(a->text()) == caption;
                if (same)
                    faces << coreCaption(b->text());
            }
        if (std::getenv("PELVORA_TOUR_TITLES"))
            std::cout << "TITLE " << caption.toStdString() << " -> " << title.toStdString() << "\n";
        if (title != caption && !faces.contains(title) && !kOwnTitles.contains({caption, title}))
            faults << QStringLiteral("%1 opens a window titled \"%2\"").arg(caption, title);
    }
    // Entries whose window names what it does in words of its own: the cover the e-book build asks for first, the
    // dialog that adds novels (as its twin adds chapters), the site table, the chooser of the last search, the move of
    // chapters, the editor, the template editor.
    inline static const QList<std::pair<QString, QString>> kOwnTitles = {
        {QStringLiteral("制作成电子书(chm格式)"), QStringLiteral("自定义电子书封面")},
        {QStringLiteral("批量新增"), QStringLiteral("添加成批小说")},
        {QStringLiteral("更多小说网站设置"), QStringLiteral("小说网站设置")},
        {QStringLiteral("最后一次搜索结果"), QStringLiteral("选择目录页网址")},
        {QStringLiteral("章节移至"), QStringLiteral("章节内容移至")},
        {QStringLiteral("编辑章节内容"), QStringLiteral("编辑器")},
        {QStringLiteral("自定义显示样式模板"), QStringLiteral("自定义显示样式编辑")},
    };
    // A button or entry of a dialog that opens a dialog of its own.
    void visitFrom(QDialog& d, const QString& caption, const char* expected,
                   const std::function<void(QDialog&)>& inside = {})
    {
        SCOPED_TRACE(caption.toStdString());
        EXPECT_EQ(throughModal(entry(d, caption), inside).toStdString(), expected);
    }

    // Tab reaches the menu button, and Down, Alt+Down and F4 each open its menu, which holds `entries`; Esc closes it
    // and leaves the focus on the button.
    static void menuOpensByKeys(QDialog& d, QToolButton* button, const QStringList& entries)
    {
        ASSERT_TRUE(button->isEnabled());
        ASSERT_TRUE(testsupport::activate(&d));
        for (int i = 0; i < 60 && d.focusWidget() != button; ++i)
            QTest::keyClick(d.focusWidget() ? d.focusWidget() : &d, Qt::Key_Tab);
        ASSERT_EQ(d.focusWidget(), button) << "Tab never reaches " << qPrintable(PlainCaption(button->text()));
        const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
            {Qt::Key_Down, Qt::NoModifier}, {Qt::Key_Down, Qt::AltModifier}, {Qt::Key_F4, Qt::NoModifier}};
        for (const auto& [key, modifiers] : keys) {
            SCOPED_TRACE(QKeySequence(key | modifiers).toString().toStdString());
            // The menu runs a loop of its own: it is read and closed from inside it.
            auto shown = std::make_shared<QStringList>();
            auto looked = std::make_shared<bool>(false);
            QTimer::singleShot(0, &d, [shown, looked] {
                (void)QTest::qWaitFor([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }, 30000);
                if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                    for (QAction* a : menu->actions())
                        *shown << PlainCaption(a->text());
                    QTest::keyClick(menu, Qt::Key_Escape);
                }
                *looked = true;
            });
            QTest::keyClick(button, key, modifiers);
            ASSERT_TRUE(QTest::qWaitFor([&] { return *looked && !QApplication::activePopupWidget(); }, 60000));
            for (const QString& entry : entries)
                EXPECT_TRUE(shown->contains(entry)) << qPrintable(entry) << " not in " << qPrintable(shown->join('|'));
            EXPECT_EQ(d.focusWidget(), button);
        }
    }
    // The About box's 主页 and Email links are Tab stops, and open by Enter and by Space; the box stays open.
    void linksOpenByKeys(QDialog& d)
    {
        auto opened = std::make_shared<QStringList>();
        ctx->urlOpener = [opened](const QUrl& url) {
            *opened << url.toString();
            return true;
        };
        ASSERT_TRUE(testsupport::activate(&d));
        const std::pair<const char*, const char*> links[] = {{"lblHomePage", "https://"}, {"lblPhone", "mailto:"}};
        for (const auto& [name, scheme] : links) {
            auto* link = d.findChild<QLabel*>(QString::fromLatin1(name));
            ASSERT_TRUE(link);
            for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
                SCOPED_TRACE(std::string(name) + " " + QKeySequence(key).toString().toStdString());
                for (int i = 0; i < 10 && d.focusWidget() != link; ++i)
                    QTest::keyClick(d.focusWidget() ? d.focusWidget() : &d, Qt::Key_Tab);
                ASSERT_EQ(d.focusWidget(), link) << "Tab never reaches " << name;
                opened->clear();
                QTest::keyClick(link, key);
                EXPECT_TRUE(QTest::qWaitFor([&] { return !opened->isEmpty(); }, 30000));
                EXPECT_TRUE(opened->value(0).startsWith(QString::fromLatin1(scheme))) << qPrintable(opened->join('|'));
                EXPECT_TRUE(d.isVisible());
            }
        }
    }

    // The tours, each from the main window: the library and chapter windows; the book, reading and editing windows;
    // the site, tool and workspace windows; an update that lets the user choose the chapters it downloads.
    void tourLibrary();
    void tourReading();
    void tourSites();
    void tourChoice();

    // What the tour found: the faults of every window, and the captions whose key is not the same everywhere or not
    // the one the caption has in every Chinese program.
    void report()
    {
        const std::map<QString, QString> usual{
            {QStringLiteral("确定"), QStringLiteral("O")}, {QStringLiteral("取消"), QStringLiteral("C")},
            {QStringLiteral("退出"), QStringLiteral("X")}, {QStringLiteral("是"), QStringLiteral("Y")},
            {QStringLiteral("否"), QStringLiteral("N")},   {QStringLiteral("帮助"), QStringLiteral("H")},
            {QStringLiteral("打开"), QStringLiteral("O")}, {QStringLiteral("保存"), QStringLiteral("S")},
            {QStringLiteral("浏览"), QStringLiteral("B")}};
        for (const auto& [caption, keys] : letters) {
            QStringList given;
            for (const auto& [key, windows] : keys)
                given << key + QStringLiteral(" in ") + windows.join(QStringLiteral(", "));
            if (keys.size() > 1)
                faults << caption + QStringLiteral(" has several keys: ") + given.join(QStringLiteral("; "));
            else if (usual.count(caption) && keys.begin()->first != usual.at(caption))
                faults << caption + QStringLiteral(" has key ") + given.join(QString());
            // "..." with a key reads "(B)...", a caption of its own: the field's label leads to it.
            else if (caption == QStringLiteral("...") && keys.begin()->first != QStringLiteral("-"))
                faults << QStringLiteral("... has key ") + given.join(QString());
        }
        EXPECT_EQ(faults.join(QLatin1Char('\n')).toStdString(), "");
        std::cout << "windows seen: " << seen.size() << "\n" << seen.join(QLatin1Char('\n')).toStdString() << "\n";
    }

    app::WindowCare care;
    app::MessageBoxSink boxes{QStringLiteral("Pelvora")}; // outlives the window
    std::unique_ptr<frmBook> form;
    QStringList seen;
    QStringList faults;
    // Caption → key ("-" for none) → windows.
    std::map<QString, std::map<QString, QStringList>> letters;
    // Only the table of letters is filled: the windows' fit and Tab are left to the tours of their own.
    bool lettersOnly = false;
};

void WindowTour::tourLibrary()
{
    open();
    inspect(form.get());
    // The guide names the bars of the 查看 menu with the menu's own words.
    QFile guide(testsupport::fixturesDir() + QStringLiteral("/../../model/help/options.htm"));
    ASSERT_TRUE(guide.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(guide.readAll());
    for (const core::CommandName bar : {cmd::mnuToolbar, cmd::mnuStatusBar, cmd::mnuNav, cmd::mnuCellLine})
        EXPECT_TRUE(page.contains(PlainCaption(form->command(bar)->text()))) << PlainCaption(form->command(bar)->text()).toStdString();
    ctx->settings.bIsAddMore = "0";
    // 新增小说 in its short layout; an address of a site without rules opens the markers by themselves, and the
    // grown dialog still fits.
    visit(cmd::mnuNew, "栏目", 0, "library::frmAddNovel", [&](QDialog& d) {
        auto& add = static_cast<library::frmAddNovel&>(d);
        // 搜索's menu, whose entries exist nowhere else, opens from the keyboard as a drop-down list does.
        menuOpensByKeys(add, add.cmdFind, {QStringLiteral("按作者进行搜索"), QStringLiteral("搜索漫画（需带首字）")});
        add.txtListUrl->setText(QStringLiteral("https://norules.example/book/1/"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return add.fraRule->isVisible(); }, 30000));
        inspect(&d);
    });
    ctx->settings.bIsAddMore = "1";
    visit(cmd::mnuEdit, "栏目000001", 0, "library::frmAddNovel", [&](QDialog& d) {
        visitFrom(d, QStringLiteral("过滤链接管理"), "library::frmNeedDelUrl",
                  [&](QDialog& list) { visitFrom(list, QStringLiteral("新增"), "library::frmAddNeedDelUrl"); });
    });
    visit(cmd::mnuLBAdd, "栏目", 0, "library::frmAddType");
    visit(cmd::mnuLBEdit, "组别01", 0, "library::frmAddType");
    visit(cmd::mnuLBMoveTo, "组别01", 0, "library::frmTypeMoveTo");
    visit(cmd::mnuMoveToType, "栏目000001", 0, "library::frmTypeMove");
    visit(cmd::mnuChangeListUrl, "栏目", 0, "library::frmUrlReplace");
    visit(cmd::extNewContent, "栏目000001", 0, "chapters::frmAddContent");
    visit(cmd::extContentProp, "栏目000001", 1, "chapters::frmAddContent");
    visit(cmd::mnuBatchContent, "栏目000001", 0, "chapters::frmAddBatchContent");
    visit(cmd::mnuBatchAddBook, "栏目", 0, "chapters::frmAddBatchContent");
    visit(cmd::mnuContentApart, "栏目000001", 1, "chapters::frmContentApart");
    visit(cmd::mnuVolumeSet, "栏目000001", 1, "chapters::frmVolumeSet");
    visit(cmd::mnuContentMove, "栏目000001", 1, "chapters::frmMoveContent");
    select("栏目");
    EXPECT_EQ(throughWindows(command(cmd::mnuBookFind)), QStringList{"library::frmFindBook"});
}

void WindowTour::tourReading()
{
    dir.write("书架/甲.txt", "甲");
    ctx->DBConnection.exec(QStringLiteral("insert into pri_mynovel(MC,LB,WJLJ) values('甲','01',?)"),
                           {dir.file("书架/甲.txt")});
    open();
    // A message box of the program's, and Qt's own file dialog.
    visit(cmd::mnuGetDownNovel, "栏目", 0, "QMessageBox");
    // The file dialog lists a folder of the user's: a folder and a file, whose size and date it shows.
    QTemporaryDir mine;
    ASSERT_TRUE(QDir(mine.path()).mkpath(QStringLiteral("小说")));
    QFile file(mine.filePath(QStringLiteral("全本.chm")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(276, 'x'));
    file.close();
    ctx->dialogFolders.chosen(QStringLiteral("chm"), file.fileName());
    visit(cmd::mnuChm2Htm, "栏目", 0, "ebooks::frmChm2Htm",
          [&](QDialog& d) { visitFrom(d, QStringLiteral("浏览"), "QFileDialog"); });
    // Qt's folder dialog, as 导入本地文件夹 opens it.
    visit(cmd::mnuGetFolder, "栏目", 0, "QFileDialog");
    // A download folder the library lost: offered for taking back.
    dir.write("chm/000005/List.htm", "<CENTER>old</CENTER><a href=1.htm>1</a>");
    visit(cmd::mnuGetDownNovel, "栏目", 0, "ebooks::frmGetDownNovel");
    visit(cmd::mnuMyBooks, "栏目", 0, "ebooks::frmBookCase", [&](QDialog& d) {
        auto& bookcase = static_cast<ebooks::frmBookCase&>(d);
        ASSERT_GT(bookcase.ListView1->topLevelItemCount(), 0);
        bookcase.ListView1->topLevelItem(0)->setSelected(true);
        bookcase.ListView1->setCurrentItem(bookcase.ListView1->topLevelItem(0));
        visitFrom(d, QStringLiteral("删除"), "ebooks::frmBookCaseDel");
        visitFrom(d, QStringLiteral("新增图书"), "ebooks::frmBookCaseEdit");
        visitFrom(d, QStringLiteral("批量新增"), "ebooks::frmBookCaseBatchAdd");
        visitFrom(d, QStringLiteral("新增分类"), "ebooks::frmBookCaseType");
    });
    ctx->settings.bIsChmDefine = "1"; // the build asks for its settings first
    visit(cmd::mnuBook, "栏目000001", 0, "ebooks::frmChm");
    visit(cmd::extBooks, "栏目", 0, "ebooks::frmChmCollection");
    // Its two 浏览 buttons share 浏览's key: Alt+B goes to one, again to the other, and round. Qt goes on from the
    // button the program's last Alt+B reached, in whatever window it was pressed (an earlier case's tour of this
    // dialog included), so the first press lands on either.
    visit(cmd::mnuChm2Htm, "栏目", 0, "ebooks::frmChm2Htm", [&](QDialog& d) {
        auto& unpack = static_cast<ebooks::frmChm2Htm&>(d);
        ASSERT_TRUE(testsupport::activate(&d));
        const QList<QWidget*> browse{unpack.cmdBrowse, unpack.cmdPath};
        QWidget* before = nullptr;
        for (int press = 0; press < 3; ++press) {
            QTest::keyClick(d.focusWidget() ? d.focusWidget() : &d, Qt::Key_B, Qt::AltModifier);
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return browse.contains(d.focusWidget()) && d.focusWidget() != before; }, 5000))
                << press << ' ' << qPrintable(describe(d.focusWidget(), QString()));
            before = d.focusWidget();
        }
        EXPECT_TRUE(d.isVisible()) << "a shared key only moves the focus";
    });
    visit(cmd::mnuBookmarkManage, "栏目000001", 0, "reading::frmBookmark");
    visit(cmd::mnuContentSet, "栏目000001", 0, "reading::frmContentSet");
    visit(cmd::mnuModel, "栏目000001", 0, "reading::frmModel");
    visit(cmd::extContentEdit, "栏目000001", 1, "editor::frmHtmlEdit", [&](QDialog& d) {
        auto& editor = static_cast<editor::frmHtmlEdit&>(d);
        ASSERT_TRUE(QTest::qWaitFor([&] { return editor.isIdle(); }, 30000));
        EXPECT_EQ(throughModal([&] { editor.command("mnuInsertTable")->trigger(); }).toStdString(),
                  "editor::frmTableInsert");
        EXPECT_EQ(throughModal([&] { editor.command("mnuFind")->trigger(); }).toStdString(), "editor::frmFindReplace");
        EXPECT_EQ(throughModal([&] { editor.command("mnuImage")->trigger(); }).toStdString(), "editor::frmInsertImage");
        editor.askSave = [] { return int(QMessageBox::No); };
    });
    select("栏目000001", 1);
    EXPECT_EQ(throughWindows(command(cmd::mnuFind)), QStringList{"editor::frmFindContent"});
    if (QFileInfo(ebooks::HelpBook::FilePath(*ctx)).isFile() && !ebooks::HelpBook::PrefersDesktopViewer(*ctx)) {
        EXPECT_EQ(throughWindows(command(cmd::mnuHelp)), QStringList{"ebooks::frmHelp"});
    }
    visit(cmd::mnuNovelArray, "栏目", 0, "reading::frmVBWebView",
          [&](QDialog& d) { visitFrom(d, QStringLiteral("新增"), "reading::frmAddWebView"); });
    // The reader over the whole screen.
    ctx->settings.bIsEntireScreen = "1";
    select("栏目000001", 1);
    form->book().setCurrentRow(1);
    form->book().ListView1_ItemClick();
    EXPECT_EQ(throughWindows(command(cmd::mnuAllScreen)), QStringList{"reading::frmView"});
}

void WindowTour::tourSites()
{
    open();
    visit(cmd::mnuSiteSignSet, "栏目", 0, "sites::frmSiteSign", [&](QDialog& d) {
        // The marker fields show a whole marker.
        visitFrom(d, QStringLiteral("新增"), "sites::frmAddSiteSign", [&](QDialog& editor) {
            for (QLineEdit* field : editor.findChildren<QLineEdit*>()) {
                const int needs = field->fontMetrics().horizontalAdvance(QStringLiteral("<div id=\"content\">")) + 12;
                EXPECT_GE(field->width(), needs) << field->objectName().toStdString();
            }
        });
        // What an import asks of a rule the library has already.
        sites::CompareValues had, imported;
        had[0] = imported[0] = QStringLiteral("甲站");
        imported[3] = QStringLiteral("<div id=list>");
        bool applyAll = false;
        EXPECT_EQ(throughModal([&] {
                      static_cast<sites::frmSiteSign&>(d).compare(0, had, imported, applyAll);
                  }).toStdString(),
                  "sites::frmSiteSignCompare");
    });
    visit(cmd::mnuSite, "栏目", 0, "sites::frmSite",
          [&](QDialog& d) { visitFrom(d, QStringLiteral("新增"), "sites::frmAddSite"); });
    ctx->SearchNovelNames = {"斗破苍穹-甲站"};
    ctx->SearchListUrls = {"https://a.example/1/"};
    ctx->SearchNewestChapters = {"第一章"};
    ctx->bIsSearchResultEmpty = false;
    visit(cmd::mnuLastSearch, "栏目", 0, "sites::frmUrlSelect");
    visit(cmd::mnuProp, "栏目", 0, "tools::frmBookSet", [&](QDialog& d) {
        visitFrom(d, QStringLiteral("高级"), "ebooks::frmChmSet");
        visitFrom(d, QStringLiteral("总体过滤设置"), "library::frmFilter");
    });
    visit(cmd::mnuBackUp, "栏目", 0, "tools::frmDBMaintain", [&](QDialog& d) {
        entry(d, QStringLiteral("下一步"))();
        inspect(&d);
    });
    visit(cmd::mnuCheck, "栏目", 0, "tools::frmCheck");
    visit(cmd::mnuMusicList, "栏目", 0, "tools::frmPlayList");
    visit(cmd::mnuWriter, "栏目000001", 0, "writer::frmWriter",
          [&](QDialog& d) { visitFrom(d, QStringLiteral("新增辅助"), "writer::frmAddWriter"); });
    visit(cmd::mnuDayTip, "栏目", 0, "mainwindow::frmDayTip");
    visit(cmd::mnuAbout, "栏目", 0, "mainwindow::frmAbout", [&](QDialog& d) { linksOpenByKeys(d); });
    visit(cmd::mnuToolbarDefine, "栏目", 0, "mainwindow::frmToolBar");
}

// An update that lets the user choose the chapters it downloads.
void WindowTour::tourChoice()
{
    testsupport::FixtureServer server;
    QString contents = QStringLiteral("<html><body><!--LIST START--><ul>");
    for (int i = 1; i <= 3; ++i) {
        contents += QStringLiteral("<li><a href=\"/n1/c%1.htm\">第%1章 出山</a></li>").arg(i);
        server.addBytes(QStringLiteral("/n1/c%1.htm").arg(i),
                        QStringLiteral("<html><body><div id=content>第%1章</div></body></html>").arg(i).toUtf8(),
                        "text/html; charset=utf-8");
    }
    contents += QStringLiteral("</ul><!--LIST END--></body></html>");
    server.addBytes(QStringLiteral("/n1/"), contents.toUtf8(), "text/html; charset=utf-8");
    ctx->DBConnection.exec(QStringLiteral("update book_novel set ListUrl=?, ListStart='<!--LIST START-->', "
                                          "ListEnd='<!--LIST END-->', ContentStart='<div id=content>', "
                                          "ContentEnd='</div>' where NovelID='000002'"),
                           {server.url("/n1/")});
    ctx->settings.NovelConnTimeOut = "5";
    ctx->settings.DelayTime = "0";
    ctx->settings.bIsNovelPicDown = "0";
    ctx->settings.bIsManualSelect = "1";
    open();
    select("栏目000002");
    // The run waits for the choice without a loop of its own: the dialog is served by the loop the tour turns.
    EXPECT_EQ(throughModal(command(cmd::mnuReNew)).toStdString(), "chapters::frmContentSel");
    EXPECT_TRUE(testsupport::waitForRuns());
}

} // namespace

TEST_F(WindowTour, TheLibraryAndChapterWindows)
{
    tourLibrary();
    report();
}

TEST_F(WindowTour, TheBookReadingAndEditingWindows)
{
    tourReading();
    report();
}

TEST_F(WindowTour, TheSiteToolAndWorkspaceWindows)
{
    tourSites();
    report();
}

TEST_F(WindowTour, TheChapterChoiceOfAnUpdate)
{
    tourChoice();
    report();
}

// One table of letters over every window, dialog, popup and file dialog the tours open: the same command has the
// same letter everywhere.
TEST_F(WindowTour, OneLetterPerCommandEverywhere)
{
    lettersOnly = true;
    tourLibrary();
    tourReading();
    tourSites();
    tourChoice();
    report();
}

// 新增小说 on a small screen: 更多选项 grows it (its fields in a scroll area when they need more than the screen has),
// 简略模式 makes it as small as it opened again, with no empty block where the hidden sections stood.
TEST_F(WindowTour, TheShortLayoutOfTheAddNovelDialogShrinksBack)
{
    ctx->settings.bIsAddMore = "0";
    open();
    select("栏目");
    EXPECT_EQ(throughModal(command(cmd::mnuNew),
                           [&](QDialog& d) {
                               auto& add = static_cast<library::frmAddNovel&>(d);
                               ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
                               const int shortHeight = d.height();
                               add.cmdMoreSet->click();
                               ASSERT_TRUE(QTest::qWaitFor([&] { return add.fraRule->isVisible(); }, 30000));
                               QTest::qWait(200);
                               const int tallHeight = d.height();
                               EXPECT_GT(tallHeight, shortHeight);
                               add.cmdMoreSet->click();
                               ASSERT_TRUE(QTest::qWaitFor([&] { return !add.fraRule->isVisible(); }, 30000));
                               // As small as it opened, give or take the margins of the scroll area it keeps.
                               const int line = d.fontMetrics().height();
                               EXPECT_TRUE(QTest::qWaitFor([&] { return d.height() <= shortHeight + line; }, 5000))
                                   << "short " << shortHeight << ", tall " << tallHeight << ", now " << d.height();
                           })
                  .toStdString(),
              "library::frmAddNovel");
}

// A novel of many chapters shows its contents page in the reading pane, where Tab walks the page link by link (2,000
// stops). F6 and Shift+F6 go from pane to pane (tree, list, reading pane) and round; Ctrl+Tab and Ctrl+Shift+Tab go on
// out of the reading pane, from whatever link has the focus, to the window's next or previous control. Each key is
// pressed as a user presses it, on the control that has the focus.
TEST_F(WindowTour, F6AndCtrlTabLeaveTheReadingPaneOfANovelOfManyChapters)
{
    constexpr int kChapters = 2000;
    addNovel("000003", "凡人修仙传", "02", "0", 3);
    ctx->DBConnection.exec(QStringLiteral(
        "insert into book_novelcontent (NovelID, Title, ComeFrom, DownDate, DownTime, bIsRead, displayorder, WordNums) "
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 2000) "
        "select '000003', '第' || i || '章', 'http://fixture.example/' || i, '2024-05-01', '09:07:33', '0', i, 100 "
        "from n"));
    QString links = QStringLiteral("<html><head><title>凡人修仙传</title></head><body><table>");
    for (int i = 1; i <= kChapters; ++i)
        links += QStringLiteral("<tr><td><a href=\"%1.htm\">第%1章</a></td></tr>").arg(i);
    dir.write("chm/000003/List.htm", (links + QStringLiteral("</table></body></html>")).toUtf8());
    open();
    select("栏目000003");
    frmBook& w = *form;
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Web1->url().fileName() == QLatin1String("List.htm"); }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.Web1->page()->isLoading() && w.Web1->focusProxy(); }, 30000));
    ASSERT_EQ(w.book().list().count(), kChapters);
    ASSERT_TRUE(testsupport::activate(&w));
    const auto inPane = [&] {
        QWidget* f = QApplication::focusWidget();
        return f && (f == w.Web1 || w.Web1->isAncestorOf(f));
    };
    const auto on = [](QWidget* expected) { return [expected] { return QApplication::focusWidget() == expected; }; };
    // A key pressed in the pane waits for the page to take it (or for `effect`, where the window takes it first).
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                           const std::function<bool()>& effect = {}) {
        if (inPane()) {
            EXPECT_TRUE(testsupport::sendToPane(
                *w.Web1, [&](QWidget& input) { QTest::keyClick(&input, key, modifiers); }, effect));
            return;
        }
        QWidget* at = QApplication::focusWidget();
        QTest::keyClick(at ? at : &w, key, modifiers);
    };
    const auto focusIs = [&](QWidget* expected) { return QTest::qWaitFor(on(expected), 10000); };
    // F6 round the panes and back: tree, list, reading pane, tree; Shift+F6 the other way.
    ASSERT_TRUE(testsupport::focusOn(w.tvwBar));
    press(Qt::Key_F6);
    EXPECT_TRUE(focusIs(w.ListView1));
    press(Qt::Key_F6);
    EXPECT_TRUE(QTest::qWaitFor(inPane, 10000)) << "F6 from the list reaches the reading pane";
    press(Qt::Key_F6, Qt::NoModifier, on(w.tvwBar));
    EXPECT_TRUE(focusIs(w.tvwBar)) << "F6 leaves the reading pane";
    press(Qt::Key_F6, Qt::ShiftModifier);
    EXPECT_TRUE(QTest::qWaitFor(inPane, 10000));
    press(Qt::Key_F6, Qt::ShiftModifier, on(w.ListView1));
    EXPECT_TRUE(focusIs(w.ListView1)) << "Shift+F6 leaves the reading pane";
    // Into the page by Tab, a few links along: Tab stays in the page, Ctrl+Tab leaves it forwards (the tree, where
    // Tab would come after the page's last link), Ctrl+Shift+Tab backwards (the list).
    for (const bool forward : {true, false}) {
        SCOPED_TRACE(forward ? "Ctrl+Tab" : "Ctrl+Shift+Tab");
        ASSERT_TRUE(testsupport::focusOn(w.ListView1));
        press(Qt::Key_Tab);
        ASSERT_TRUE(QTest::qWaitFor(inPane, 10000));
        // The page's own focus: the link Tab has reached.
        const auto focusedLink = [&] {
            return testsupport::runScript(*w.Web1->page(),
                                          "document.activeElement.tagName == 'A' ? document.activeElement.textContent"
                                          " : ''");
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return focusedLink() == QStringLiteral("第1章"); }, 10000));
        for (int i = 0; i < 5; ++i)
            press(Qt::Key_Tab);
        EXPECT_TRUE(QTest::qWaitFor([&] { return focusedLink() == QStringLiteral("第6章"); }, 10000))
            << focusedLink().toStdString();
        EXPECT_TRUE(inPane()) << "Tab walks the page's links";
        QWidget* const left = forward ? static_cast<QWidget*>(w.tvwBar) : static_cast<QWidget*>(w.ListView1);
        if (forward)
            press(Qt::Key_Tab, Qt::ControlModifier, on(left));
        else
            press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, on(left));
        EXPECT_TRUE(focusIs(left));
    }
    // Ctrl+Tab from the list goes on as Tab does, into the pane.
    ASSERT_TRUE(testsupport::focusOn(w.ListView1));
    press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor(inPane, 10000));
    // The guide's page on reading names the keys.
    QFile guide(testsupport::fixturesDir() + QStringLiteral("/../../model/help/start/read.htm"));
    ASSERT_TRUE(guide.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(guide.readAll());
    for (const char* key : {"F6", "Shift+F6", "Ctrl+Tab", "Ctrl+Shift+Tab"})
        EXPECT_TRUE(page.contains(QStringLiteral("<b>%1</b>").arg(QString::fromLatin1(key)))) << key;
}
