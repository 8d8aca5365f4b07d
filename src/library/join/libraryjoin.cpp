#include "library/join/libraryjoin.h"

#include "core/platform/shell.h"
#include "core/programcontext.h"
#include "library/join/bookwindowview.h"
#include "library/join/treeevents.h"
#include "library/librarycommands.h"
#include "library/ui/libraryui.h"
#include "mainwindow/bookwindow.h"

#include <QDesktopServices>
#include <QTreeView>
#include <QUrl>

namespace library {

namespace {

struct Entry
{
    const char* name;
    void (LibraryCommands::*command)();
};

// The library's commands by the names of their menu entries (the window joins its toolbar buttons to them).
const Entry kEntries[] = {
    {"mnuEdit", &LibraryCommands::mnuEdit_Click},
    {"mnuDelete", &LibraryCommands::mnuDelete_Click},
    {"mnuBookUp", &LibraryCommands::mnuBookUp_Click},
    {"mnuBookDown", &LibraryCommands::mnuBookDown_Click},
    {"mnuBookOrderByTitle", &LibraryCommands::mnuBookOrderByTitle_Click},
    {"mnuBookOrderByDate", &LibraryCommands::mnuBookOrderByDate_Click},
    {"mnuMoveToType", &LibraryCommands::mnuMoveToType_Click},
    {"mnuBatchNotReNew", &LibraryCommands::mnuBatchNotReNew_Click},
    {"mnuBatchReNew", &LibraryCommands::mnuBatchReNew_Click},
    {"mnuBatchSiteSign", &LibraryCommands::mnuBatchSiteSign_Click},
    {"mnuBatchBookReNew", &LibraryCommands::mnuBatchBookReNew_Click},
    {"mnuChangeListUrl", &LibraryCommands::mnuChangeListUrl_Click},
    {"mnuBatchDelete", &LibraryCommands::mnuBatchDelete_Click},
    {"mnuOut", &LibraryCommands::mnuOut_Click},
    {"mnuExportList", &LibraryCommands::mnuOut_Click},
    {"mnuNovelFolder", &LibraryCommands::mnuNovelFolder_Click},
    {"mnuLBAdd", &LibraryCommands::mnuLBAdd_Click},
    {"mnuLBEdit", &LibraryCommands::mnuLBEdit_Click},
    {"mnuLBUp", &LibraryCommands::mnuLBUp_Click},
    {"mnuLBDown", &LibraryCommands::mnuLBDown_Click},
    {"mnuLBMoveTo", &LibraryCommands::mnuLBMoveTo_Click},
};

} // namespace

LibraryJoin::LibraryJoin(core::ProgramContext& ctx, mainwindow::BookWindow& book, QWidget* window, QTreeView* tree,
                         QTreeView* list, const std::function<void(const QString&, std::function<void()>)>& join,
                         std::function<void(const QString&)> trigger)
    : QObject(window)
{
    view_ = std::make_unique<BookWindowView>(book);
    commands_ = std::make_unique<LibraryCommands>(ctx, *view_, arrays_);
    ui_ = new LibraryUi(ctx, *commands_, *view_, arrays_, window);
    events_ = new TreeEvents(tree, list, book, *commands_, this);

    view_->treeFocus = [this] { return events_->bIsTreeFocus; };
    view_->updateSelected = [trigger] { trigger(QStringLiteral("mnuReNew")); };
    view_->deleteChapters = [trigger] { trigger(QStringLiteral("extTitleDel")); };
    view_->openPath = [&ctx](const QString& path) {
        core::ShellOpen(path, ctx.messageSink, [](const QUrl& url) { return QDesktopServices::openUrl(url); });
    };
    events_->updateSelected = view_->updateSelected;

    LibraryCommands* commands = commands_.get();
    // New takes an address the window put on the clipboard (command line, hand-off).
    join(QStringLiteral("mnuNew"), [commands] { commands->mnuNew_Click(); });
    for (const Entry& e : kEntries)
        join(QString::fromLatin1(e.name), [commands, command = e.command] { (commands->*command)(); });
    join(QStringLiteral("mnuBookFind"), [this] { ui_->mnuBookFind_Click(); });
}

LibraryJoin::~LibraryJoin() = default;

QStringList LibraryJoin::commandNames()
{
    QStringList names{QStringLiteral("mnuNew"), QStringLiteral("mnuBookFind")};
    for (const Entry& e : kEntries)
        names << QString::fromLatin1(e.name);
    return names;
}

} // namespace library
