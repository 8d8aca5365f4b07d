/*
 * Hooks one find command into the main window through callbacks, any of which may be unset, and
 * opens a single find window that is reused from then on.
 */
#include "editor/ui/editorjoin.h"

#include "core/programcontext.h"
#include "editor/ui/frmfindcontent.h"
#include "mainwindow/bookwindow.h"

#include <QWidget>

namespace editor {

EditorJoin::EditorJoin(core::ProgramContext& ctx, mainwindow::BookWindow& book, QWidget* parent, Window window)
    : QObject(parent), ctx_(ctx), book_(book), parent_(parent), window_(std::move(window))
{
    if (window_.addMenu && window_.addCommand) {
        window_.addMenu(QStringLiteral("extmnuTitle"), QStringLiteral("extEdit"), QStringLiteral("编辑"));
        window_.addCommand(QStringLiteral("extEdit"), QStringLiteral("mnuFind"), QStringLiteral("查找/替换"));
    }
    if (window_.join) {
        // Menu entry and toolbar button share one handler; both capture this, so they may run only
        // while this object lives.
        window_.join(QStringLiteral("mnuFind"), [this] { mnuFind_Click(); });
        window_.join(QStringLiteral("tbrWeb.Find"), [this] { mnuFind_Click(); });
    }
}

frmFindContent* EditorJoin::findWindow() const
{
    return find_;
}

void EditorJoin::mnuFind_Click()
{
    if (!book_.novelSelected())
        return;
    // A novel without chapters gets a message, whereas no selected novel ends the command
    // silently.
    if (book_.list().count() == 0) {
        ctx_.message(QStringLiteral("无章节内容。"), core::MessageIcon::Information);
        return;
    }
    ctx_.DialogParam.clear();
    ctx_.bIsCancel = true;
    // The QPointer turns null when the window is destroyed, so the next call builds a new one and
    // hands it the callbacks again.
    if (!find_) {
        find_ = new frmFindContent(ctx_, book_, parent_);
        find_->openPage = window_.openPage;
        find_->showCurrentChapter = window_.showCurrentChapter;
        find_->reloadPane = window_.reloadPane;
    }
    find_->show();
    find_->raise();
    find_->activateWindow();
}

} // namespace editor
