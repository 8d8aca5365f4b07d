// What the toolbars show and what a screen reader finds in the windows: every button a picture of its own, in the
// bar and in the customisation dialog's lists, and every control a name.
#include "core/commands/chromenames.h"
#include "core/commands/ebooksnames.h"
#include "core/commands/toolbarnames.h"
#include "core/commands/writernames.h"
#include "libraryfixture.h"
#include "support/modaldialog.h"

#include "app/assembly.h"
#include "ebooks/ui/frmbookcase.h"
#include "editor/ui/frmhtmledit.h"
#include "mainwindow/browsertoolbarcatalogue.h"
#include "mainwindow/chrome/frmtoolbar.h"
#include "mainwindow/ui/frmbook.h"
#include "reading/ui/frmcontentset.h"
#include "writer/ui/frmwriter.h"

#include <QAccessible>
#include <QApplication>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWebEngineView>

namespace cmd = core::cmd;

using mainwindow::frmBook;
using testsupport::LibraryFixture;

namespace {

// Both sides of every comparison go through here: one size and one pixel format, so that QImage's
// == compares like with like. A null icon comes out as a null image.
QImage picture(const QIcon& icon)
{
    return icon.pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32);
}

// True as soon as no pixel has alpha above 0. A null image has height 0, so the loops never run
// and a missing picture counts as blank too.
bool blank(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return false;
    return true;
}

// The buttons of a toolbar as it shows them, each with its picture; a picture that is missing, empty, the generic
// page or the same as another button's is a fault.
QStringList picturesProblems(QToolBar* bar)
{
    QStringList problems;
    // The generic page is drawn by the same picture() in the current style, so an icon that fell
    // back to it matches pixel for pixel.
    const QImage generic = picture(QApplication::style()->standardIcon(QStyle::SP_FileIcon));
    // Holds only the buttons that passed the first check: two blank buttons are each reported once
    // as blank, not also as twins of each other.
    QList<std::pair<QString, QImage>> seen;
    for (QAction* a : bar->actions()) {
        if (a->isSeparator() || !a->isVisible())
            continue;
        const QString name = a->toolTip().isEmpty() ? a->text() : a->toolTip();
        const QImage image = picture(a->icon());
        if (a->icon().isNull() || blank(image) || image == generic) {
            problems << name + ": no picture of its own";
            continue;
        }
        // Compares with every earlier button, not just the last. Three buttons sharing one picture
        // give three lines: one for the second and two for the third.
        for (const auto& [other, otherImage] : seen)
            if (otherImage == image)
                problems << name + " looks like " + other;
        seen.append({name, image});
    }
    return problems;
}

// Walks a window's accessibility tree as a screen reader does and lists the buttons and fields it could not name:
// no name, or only the title of the frame around them.
QStringList unnamedControls(QWidget* window)
{
    QStringList problems;
    // A std::function, because the lambda calls itself. The frame is handed down as an argument,
    // so each branch of the tree sees only the group box around it and nothing has to be undone on
    // the way back.
    std::function<void(QAccessibleInterface*, const QString&)> walk = [&](QAccessibleInterface* node,
                                                                          const QString& frame) {
        // An invisible node ends its whole branch, so a window must be shown before it is walked.
        if (!node || !node->isValid() || node->state().invisible)
            return;
        QString inside = frame;
        QObject* object = node->object();
        // The title counts for the box's children only; the box itself is still judged by the
        // frame outside it. A box without a title hands down an empty frame, which turns the frame
        // check off below it.
        if (auto* box = qobject_cast<QGroupBox*>(object))
            inside = box->title();
        if (qobject_cast<QWebEngineView*>(object))
            return; // the page's own content
        // Only roles that a user operates need a name; any other node is just passed through to
        // its children.
        switch (node->role()) {
        case QAccessible::Button:
        case QAccessible::CheckBox:
        case QAccessible::RadioButton:
        case QAccessible::ButtonMenu:
        case QAccessible::ButtonDropDown:
        case QAccessible::ComboBox:
        case QAccessible::EditableText:
        case QAccessible::SpinBox:
        case QAccessible::List:
        case QAccessible::Tree: {
            const QString name = node->text(QAccessible::Name).trimmed();
            // Identifies the control in the failure message by class, object name and description.
            // Parts of a widget can have no QObject of their own, hence the test for null.
            const QString what =
                (object ? QString::fromLatin1(object->metaObject()->className()) + " " + object->objectName()
                        : QString()) +
                " [" + node->text(QAccessible::Description) + "]";
            if (name.isEmpty())
                problems << what + ": no name";
            else if (!frame.isEmpty() && name == frame)
                problems << what + ": named after its frame " + frame;
            break;
        }
        default:
            break;
        }
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i), inside);
    };
    walk(QAccessible::queryAccessibleInterface(window), QString());
    return problems;
}

class Toolbars : public LibraryFixture
{
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        addCategory("01", "玄幻");
        addNovel("000001", "星辰变", "01");
        addChapter("000001", "第一章", "0");
    }
    // Not part of SetUp, so that a test can change the settings before the window is built and
    // loaded from them.
    void open()
    {
        form = std::make_unique<frmBook>(*ctx, *registry, app::Assembly::assemble);
        form->Form_Load();
        form->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->book().bIsLoading; }, 30000));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), 30000));
    }
    // Destroyed before the members of the base fixture, as a derived class's members are; the
    // window works on references to the context and the registry.
    std::unique_ptr<frmBook> form;
};

} // namespace

TEST_F(Toolbars, EveryButtonHasAPictureOfItsOwnInTheBarAndInTheCustomisationLists)
{
    open();
    EXPECT_EQ(picturesProblems(form->Toolbar1), QStringList());

    // The customisation offers the buttons hidden by default with their pictures; all of them go on the bar.
    QStringList listProblems;
    // Set up before the command is triggered: the dialog runs inside trigger(), and listProblems
    // is read straight after it.
    const auto answer = testsupport::onModalDialog<mainwindow::frmToolBar>(form.get(), [&](mainwindow::frmToolBar& d) {
        for (QListWidget* list : {d.tvwAllBar, d.tvwBar}) {
            for (int i = 0; i < list->count(); ++i) {
                const QString key = list->item(i)->data(Qt::UserRole).toString();
                const QImage image = picture(list->item(i)->icon());
                // The list item carries the button's key, and the action on the bar is named
                // "tbrWeb." plus that key.
                QAction* button = form->findChild<QAction*>("tbrWeb." + key);
                if (blank(image))
                    listProblems << key + ": no picture in the list";
                else if (button && picture(button->icon()) != image)
                    listProblems << key + ": another picture than its button's";
                // Checked apart from the pictures, so one key can be reported twice. Keys that
                // start with NN may stand in the lists without a button.
                if (!button && !key.startsWith("NN"))
                    listProblems << key + ": no such button";
            }
        }
        d.cmdAll->click();
        d.cmdOK->click();
    });
    form->command(cmd::mnuToolbarDefine)->trigger();
    EXPECT_EQ(listProblems, QStringList());
    int buttons = 0;
    for (QAction* a : form->tbrWeb->actions())
        buttons += !a->isSeparator() && a->isVisible();
    // The bar's full set once cmdAll has moved everything over, separators left out. It has to
    // change with the number of buttons offered.
    EXPECT_EQ(buttons, 31);
    EXPECT_EQ(picturesProblems(form->tbrWeb), QStringList());

    // The bookcase and the writing workspace, opened from their commands.
    QStringList bookcase;
    const auto bookcaseAnswer =
        testsupport::onModalDialog<ebooks::frmBookCase>(form.get(), [&](ebooks::frmBookCase& d) {
            bookcase = picturesProblems(d.Toolbar1);
            d.close();
        });
    ASSERT_TRUE(form->command(cmd::mnuMyBooks) && form->command(cmd::mnuMyBooks)->isEnabled());
    form->command(cmd::mnuMyBooks)->trigger();
    EXPECT_EQ(bookcase, QStringList());

    form->book().selectAndShowNode(form->book().tree().indexOfKey("栏目000001"));
    QStringList writer;
    // Measured inside the handler, while the window is open and laid out; the dialog is not
    // touched after it closes.
    int paneWidth = 0, windowWidth = 0;
    const auto writerAnswer = testsupport::onModalDialog<writer::frmWriter>(form.get(), [&](writer::frmWriter& d) {
        writer = picturesProblems(d.Toolbar1);
        paneWidth = d.picSearchBar->width();
        windowWidth = d.width();
        d.close();
    });
    ASSERT_TRUE(form->command(cmd::mnuWriter) && form->command(cmd::mnuWriter)->isEnabled());
    form->command(cmd::mnuWriter)->trigger();
    EXPECT_EQ(writer, QStringList());
    // The workspace opens with its text box, not its trees, taking most of the window.
    EXPECT_GT(paneWidth, 100);
    // Multiplied before dividing, since 35 / 100 is 0 in integers. For a window 1000 wide the
    // limit is 350: a pane of 349 passes, one of 350 does not.
    EXPECT_LT(paneWidth, windowWidth * 35 / 100);
}

TEST_F(Toolbars, AScreenReaderFindsANameForEveryControl)
{
    // Every reading button on the bar, the hidden ones too.
    QStringList keys;
    for (const mainwindow::TbrWebButtonRecord& r : mainwindow::BrowserToolbarCatalogue::TbrWebButtons())
        keys << r.Key;
    // Set before open(), because the bar is filled from this comma-separated list when the window
    // loads.
    ctx->settings.tbrWebKey = keys.join(',');
    open();
    form->book().selectAndShowNode(form->book().tree().indexOfKey("栏目000001"));
    EXPECT_EQ(unnamedControls(form.get()), QStringList());
    QAction* bookmark = form->command(cmd::tbrWeb::Bookmark);
    ASSERT_TRUE(bookmark);
    // Null when the action is not on the bar, so this also shows that the setting above was taken
    // up.
    const QWidget* button = form->tbrWeb->widgetForAction(bookmark);
    ASSERT_TRUE(button);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(const_cast<QWidget*>(button))->text(QAccessible::Name), "添加书签");

    // Shown with show() rather than run as a modal dialog, so the test can walk it at once. It is
    // a local with the main window as parent: it goes first and takes itself off the parent's
    // children.
    reading::frmContentSet style(*ctx, form.get());
    style.show();
    EXPECT_EQ(unnamedControls(&style), QStringList());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(style.lblBgColor)->text(QAccessible::Name), "背景颜色");

    editor::frmHtmlEdit editor(*ctx, form.get());
    editor.show();
    EXPECT_EQ(unnamedControls(&editor), QStringList());
}
