// Every menu, popup and toolbar entry of the real window reaches the command declared for it, and no entry is
// greyed for good except the declared not-built ones.
#include "libraryfixture.h"
#include "support/testfolders.h"

#include "app/assembly.h"
#include "core/commands/librarynames.h"
#include "core/commands/toolsnames.h"
#include "core/commands/windownames.h"
#include "core/widgets/mnemonics.h"
#include "mainwindow/ctips.h"
#include "mainwindow/maintoolbar.h"
#include "mainwindow/ui/frmbook.h"
#include "support/modaldialog.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTest>
#include <QToolBar>

namespace cmd = core::cmd;

using mainwindow::frmBook;
using testsupport::LibraryFixture;

namespace {

// Builds the real window over a small library, with a recorder in place of the command handlers,
// and compares what its menus, popups and toolbars offer with what the program declares. The walk
// flattens the reachable entries into path and action pairs, translates each action to a command
// name, triggers it and checks the recorded run. Other tests hold the installed hooks, the
// constants in the command headers and the tips against the same window. Each test must call
// open() first, since the window is null until then; the tips test later replaces it with one
// whose handlers really run.
struct Entry
{
    // Object names joined by "/", from the menu or toolbar down to the submenu; used only in
    // failure messages.
    QString where;
    // Not owned: it belongs to the window and is valid only while that window lives.
    QAction* action;
};

class CommandWalk : public LibraryFixture
{
protected:
    // The library rows and files must be written before the window is made and loaded. Each
    // chapter's page is named by the id its row was given.
    void open()
    {
        addCategory("01", "玄幻");
        addNovel("000001", "星辰变", "01");
        for (int i = 1; i <= 3; ++i) {
            const qint64 id = addChapter("000001", QStringLiteral("第%1章").arg(i), "0");
            dir.write(QStringLiteral("chm/000001/%1.htm").arg(id), "<html><body><p>正文</p></body></html>");
        }
        dir.write("musiclist.dat", "/m/a.wav\r\n");
        // Handlers are recorded, not run: this walk is about reaching them.
        form = std::make_unique<frmBook>(*ctx, *registry, app::Assembly::assemble, nullptr,
                                         [this](const QString& name, const std::function<void()>&) { ran << name; });
        form->Form_Load();
        form->show();
        // Loading can outlast Form_Load, so nothing may look at the tree before the flag drops;
        // the wait gives up after 30 seconds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->book().bIsLoading; }, 30000));
    }
    // Rows count from 1, and 0 leaves the list with nothing selected. The old selection is cleared
    // first, so that a state never inherits rows from the one before.
    void select(const QString& key, int chapterRow)
    {
        mainwindow::BookWindow& book = form->book();
        book.selectAndShowNode(book.tree().indexOfKey(key));
        book.clearListSelection();
        if (chapterRow)
            book.selectRow(chapterRow, true);
    }
    // What a user can reach now: the shown menus of the menu bar, the popups, both toolbars and their drop-downs.
    QList<Entry> entries() const
    {
        QList<Entry> list;
        // A std::function rather than auto, because the lambda calls itself for submenus.
        std::function<void(QMenu*, const QString&)> walk = [&](QMenu* menu, const QString& path) {
            for (QAction* a : menu->actions()) {
                if (a->isSeparator() || !a->isVisible())
                    continue;
                // A submenu's title is not an entry itself, only what lies under it. A greyed
                // submenu cannot be opened, so its contents are left out altogether.
                if (a->menu()) {
                    if (a->isEnabled())
                        walk(a->menu(), path + "/" + a->menu()->objectName());
                    continue;
                }
                list.append({path, a});
            }
        };
        for (QAction* top : form->menuBar()->actions()) {
            if (top->isVisible())
                walk(top->menu(), top->menu()->objectName());
        }
        // These popups hang from no menu bar title, so they are fetched by command and walked
        // whatever the selection is.
        walk(form->menu(cmd::extBookBatch), "extBookBatch");
        walk(form->menu(cmd::mnuTray), "mnuTray");
        for (QToolBar* bar : {form->Toolbar1, form->tbrWeb}) {
            for (QAction* a : bar->actions()) {
                // Hidden actions are skipped on Toolbar1 only; those of tbrWeb are listed even
                // while hidden.
                if (a->isSeparator() || (bar == form->Toolbar1 && !a->isVisible()))
                    continue;
                // Unlike a submenu's title, a button with a drop-down is listed too, since a click
                // on it runs a command of its own.
                list.append({bar->objectName(), a});
                if (a->menu() && a->isEnabled())
                    walk(a->menu(), bar->objectName() + "/" + a->objectName());
            }
        }
        return list;
    }
    // The command an entry runs.
    QString commandOf(const QAction* a) const
    {
        const QString name = a->objectName();
        auto text = [](std::optional<core::CommandName> command) { return command ? command->toString() : QString(); };
        // The longer prefix must be tested first, as "Toolbar1.menu.x" also starts with
        // "Toolbar1.". Its 14 characters are cut off, leaving "x" to look up. A name the toolbar
        // does not know gives an empty string, which then fails the walk's comparison if the entry
        // is enabled.
        if (name.startsWith("Toolbar1.menu."))
            return text(mainwindow::MainToolbar::commandForMenuItem(name.mid(14)));
        if (name.startsWith("Toolbar1."))
            return text(mainwindow::MainToolbar::commandForButton(name.mid(9)));
        // Other buttons are found in the declaration that lists them. An action in no such list is
        // taken to bear its command's own name.
        for (const core::CommandDecl& d : form->commandSet().declarations()) {
            if (d.buttons.contains(name))
                return d.name;
        }
        return name;
    }

    std::unique_ptr<frmBook> form;
    // Names of the commands run, in order; the callback given to the window in open() appends to
    // it.
    QStringList ran;
};

} // namespace

TEST_F(CommandWalk, TheAssembledWindowInstallsEveryHookItsLayersDeclare)
{
    open();
    const core::CommandSet& set = form->commandSet();
    // A hook of each layer: the window's state, a subsystem's join, the window's chrome, the runs, the hand-off.
    for (const char* hook : {"BookWindow.viewNovelContent", "BookWindow.htmlEditor", "LibraryUi.prepareNovelDialog",
                             "ChapterJoin.editSkipList", "ReadingJoin.makePage", "EditorJoin.showHelp",
                             "tools.showChmSet", "Launchers.showDBMaintain",
                             "ChapterContentStore.showNewChapterMessage", "frmBook.loadLibrary", "HandOff.mnuNew"})
        EXPECT_TRUE(set.hookNames().contains(QString::fromLatin1(hook))) << hook;
    // Joined into one string, so that a failure prints the name of each hook left over.
    EXPECT_EQ(set.uninstalledHooks().join(QLatin1Char('\n')).toStdString(), "");
}

TEST_F(CommandWalk, EveryEntryReachesItsCommandInTheThreeStates)
{
    open();
    EXPECT_EQ(form->commandProblems().join(QLatin1Char('\n')).toStdString(), "");
    const QStringList notBuilt = form->commandSet().notBuiltNames();
    // Entries the music player enables only while something plays.
    const QStringList playing{"mnuMusicPause", "mnuMusicStop", "mnuMusicPrev", "mnuMusicNext", "mnuMusicVol1",
                              "mnuMusicVol2",  "mnuMusicVol3", "mnuMusicVol4", "mnuMusicVol5"};
    // An entry counts as seen even when greyed, and as enabled once any of the three states
    // enables it.
    QSet<QString> seen, enabled;
    // Tree key and list row: the 栏目 node, the novel with no chapter selected, then the novel with
    // its first chapter selected.
    const std::pair<const char*, int> states[] = {{"栏目", 0}, {"栏目000001", 0}, {"栏目000001", 1}};
    for (const auto& [key, row] : states) {
        SCOPED_TRACE(QStringLiteral("%1, row %2").arg(key).arg(row).toStdString());
        select(key, row);
        for (const Entry& e : entries()) {
            const QString command = commandOf(e.action);
            seen.insert(command);
            if (!e.action->isEnabled())
                continue;
            EXPECT_FALSE(notBuilt.contains(command)) << qPrintable(e.where + ": " + e.action->objectName());
            enabled.insert(command);
            // Cleared before the reselection, so a command that selecting alone would run also
            // shows up in the comparison below.
            ran.clear();
            select(key, row);
            e.action->trigger();
            // Comparing the whole list catches an entry that runs nothing, runs the wrong command
            // or runs its command twice.
            EXPECT_EQ(ran, QStringList{command}) << qPrintable(e.where + ": " + e.action->objectName());
        }
    }
    // Being enabled in one state is enough: an entry greyed without a chapter passes if the third
    // state enables it.
    for (const QString& command : seen) {
        if (!notBuilt.contains(command) && !playing.contains(command)) {
            EXPECT_TRUE(enabled.contains(command)) << qPrintable(command) << " is greyed in every state";
        }
    }
    // Every declared command has an entry the walk found.
    for (const QString& command : form->commandSet().commandNames()) {
        const QAction* a = form->findChild<QAction*>(command);
        // A command without an entry passes only if no action bears its name or that action is
        // hidden. The null test must stay ahead of isVisible().
        EXPECT_TRUE(seen.contains(command) || playing.contains(command) || !a || !a->isVisible())
            << qPrintable(command) << " has no entry";
    }
}

TEST_F(CommandWalk, EveryNameTheHeadersDeclareIsAnEntryOfTheAssembledWindow)
{
    open();
    // All the names a constant may rightly have: declared commands, their buttons, and the object
    // names of the window's actions.
    QSet<QString> entries;
    for (const core::CommandDecl& d : form->commandSet().declarations()) {
        entries.insert(d.name);
        for (const QString& button : d.buttons)
            entries.insert(button);
    }
    for (const QAction* a : form->findChildren<QAction*>())
        entries.insert(a->objectName());
    // A constant's text is its own name behind its toolbar's prefix: a misspelt text would make an entry that no
    // other place names, and a constant that nothing declares finds nothing.
    const QHash<QString, QString> prefixes = {{"tbrWeb", "tbrWeb."},
                                              {"tbrWebMenu", "tbrWeb.menu."},
                                              {"Toolbar1", "Toolbar1."},
                                              {"Toolbar1Menu", "Toolbar1.menu."}};
    // The headers are read as source text at run time, so the source tree must lie where this path
    // from the fixtures leads.
    const QDir folder(testsupport::fixturesDir() + QStringLiteral("/../../src/core/commands"));
    const QStringList headers = folder.entryList({QStringLiteral("*names.h")});
    // A wrong path would give an empty list, and the loop below would then pass without checking
    // anything.
    ASSERT_GE(headers.size(), 12);
    // These patterns fix how the headers must be laid out: the namespace line starts in the first
    // column with its brace on the same line, and a single constant fits on one line.
    const QRegularExpression space(QStringLiteral("^namespace core::cmd(?:::(\\w+))? \\{"));
    const QRegularExpression single(QStringLiteral("CommandName (\\w+)\\{\"([^\"]+)\"\\};"));
    const QRegularExpression array(QStringLiteral("CommandName (\\w+)\\[\\] = "));
    const QRegularExpression item(QStringLiteral("CommandName\\{\"([^\"]+)\"\\}"));
    int names = 0;
    for (const QString& header : headers) {
        QFile file(folder.filePath(header));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(header);
        // Both carry over from line to line, but start empty in each header.
        QString prefix, arrayName;
        for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
            // Plain core::cmd captures nothing and so gets an empty prefix. Inside
            // core::cmd::Toolbar1Menu, a constant x must have the text "Toolbar1.menu.x".
            if (const auto m = space.match(line); m.hasMatch())
                prefix = prefixes.value(m.captured(1));
            if (const auto m = single.match(line); m.hasMatch()) {
                EXPECT_EQ(m.captured(2).toStdString(), (prefix + m.captured(1)).toStdString()) << qPrintable(header);
                EXPECT_TRUE(entries.contains(m.captured(2))) << qPrintable(header + ": " + m.captured(2));
                ++names;
                continue;
            }
            // No continue here, because the array's first items may stand on the same line as its
            // name.
            if (const auto m = array.match(line); m.hasMatch())
                arrayName = m.captured(1);
            for (auto it = item.globalMatch(line); it.hasNext();) {
                const QString text = it.next().captured(1);
                // An item has no constant name of its own, so its text need only begin with the
                // prefix and the array's name: in an array abc under tbrWeb, "tbrWeb.abc1" passes.
                EXPECT_TRUE(text.startsWith(prefix + arrayName)) << qPrintable(header + ": " + text);
                EXPECT_TRUE(entries.contains(text)) << qPrintable(header + ": " + text);
                ++names;
            }
            // Cleared after the items are checked, so those on the closing line are still held to
            // the array's name.
            if (line.contains(QLatin1String("};")))
                arrayName.clear();
        }
    }
    EXPECT_GT(names, 200); // the parse found the headers' names
}

// Each tip of 每日一贴 names what this program has: every 【…】 is a command of the window (an entry of a menu, a popup
// or a toolbar, or a menu's title), every quoted name a field of 参数设置 or 新增小说, or the navigation's root.
TEST_F(CommandWalk, EveryTipNamesWhatTheProgramHas)
{
    open();
    select("栏目000001", 1); // the 章节 menu shows
    QSet<QString> commands;
    for (const QAction* a : form->findChildren<QAction*>()) {
        QString caption = core::widgets::PlainCaption(a->text()).trimmed();
        // The tips name a command without its dots, so "X..." is stored as "X".
        if (caption.endsWith(QStringLiteral("...")))
            caption.chop(3);
        if (!caption.isEmpty())
            commands.insert(caption);
    }
    // The fields of a dialog a command opens, by their own words.
    QSet<QString> fields{form->book().tree().node(1).text};
    // The dialog is modal and holds up trigger(), so the code that reads and closes it must be set
    // up beforehand. It gathers the texts of labels and buttons, then rejects the dialog so that
    // nothing is applied.
    const auto fieldsOf = [&](core::CommandName name) {
        bool seen = false;
        const auto answer = testsupport::onModalDialog<QDialog>(form.get(), [&](QDialog& d) {
            for (const QLabel* l : d.findChildren<QLabel*>())
                fields.insert(core::widgets::PlainCaption(l->text()).trimmed());
            for (const QAbstractButton* b : d.findChildren<QAbstractButton*>())
                fields.insert(core::widgets::PlainCaption(b->text()).trimmed());
            seen = true;
            d.reject();
        });
        select("栏目", 0);
        // Run for real: the walk records handlers, so the window is made again without the recorder.
        form->command(name)->trigger();
        EXPECT_TRUE(QTest::qWaitFor([&] { return seen; }, 30000)) << name.view();
    };
    // fieldsOf looks at form when it is called, so it works on this second window although it was
    // written above. The captions gathered from the first window are copies and outlive it.
    form = std::make_unique<frmBook>(*ctx, *registry, app::Assembly::assemble);
    form->Form_Load();
    form->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->book().bIsLoading; }, 30000));
    fieldsOf(cmd::mnuProp);
    fieldsOf(cmd::mnuNew);
    // Each pattern captures the text between the marks, and the lookups below want that text
    // whole: 【X】 passes only if some caption is exactly X.
    const QRegularExpression command(QStringLiteral("【([^】]+)】")), field(QStringLiteral("\"([^\"]+)\""));
    for (const QString& tip : mainwindow::cTips::builtInTips()) {
        for (auto it = command.globalMatch(tip); it.hasNext();) {
            const QString named = it.next().captured(1);
            EXPECT_TRUE(commands.contains(named)) << "【" << named.toStdString() << "】 in " << tip.toStdString();
        }
        for (auto it = field.globalMatch(tip); it.hasNext();) {
            const QString named = it.next().captured(1);
            EXPECT_TRUE(fields.contains(named)) << "\"" << named.toStdString() << "\" in " << tip.toStdString();
        }
    }
}
