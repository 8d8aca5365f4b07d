#include "editor/join/editorjoin.h"

#include "core/commands/commandset.h"
#include "core/commands/editornames.h"
#include "core/commands/toolbarnames.h"
#include "core/commands/windownames.h"
#include "core/programcontext.h"
#include "editor/ui/frmfindcontent.h"
#include "editor/ui/frmhtmledit.h"
#include "mainwindow/bookwindow.h"

#include <QWidget>

namespace editor {

namespace cmd = core::cmd;

EditorJoin::EditorJoin(core::ProgramContext& ctx, mainwindow::BookWindow& book, QWidget* parent, Window window,
                       core::CommandSet* set)
    : QObject(parent), ctx_(ctx), book_(book), parent_(parent), window_(std::move(window))
{
    if (set) {
        set->hook(QStringLiteral("EditorJoin.openPage"), window_.openPage);
        set->hook(QStringLiteral("EditorJoin.showCurrentChapter"), window_.showCurrentChapter);
        set->hook(QStringLiteral("EditorJoin.reloadPane"), window_.reloadPane);
        set->hook(QStringLiteral("EditorJoin.showHelp"), window_.showHelp);
    }
    // The chapter edit command opens the HTML editor unless an outside editor is chosen.
    book_.htmlEditor = [this] {
        return frmHtmlEdit::ask(ctx_, parent_, [this](frmHtmlEdit& editor) {
            if (window_.showHelp)
                editor.showHelp = [this, &editor] { window_.showHelp(&editor, frmHtmlEdit::helpTopic()); };
            if (openedEditor)
                openedEditor(editor);
        });
    };
    // 退出 of the program during the tool's run ends the run as the tool's own 退出 does: stopped, and told. The
    // window's state may outlive this join (its children go after its members).
    book_.stopRunsBeside = [self = QPointer<EditorJoin>(this)] {
        if (!self || !self->find_ || !self->find_->isVisible())
            return false;
        self->find_->close();
        return self && self->find_ && self->find_->isVisible();
    };
    if (!set)
        return;
    set->menu(cmd::extEdit, QStringLiteral("编辑")).in(cmd::extmnuTitle);
    set->add(cmd::mnuFind, QStringLiteral("查找/替换"), [this] { mnuFind_Click(); })
        .in(cmd::extEdit)
        .on(cmd::tbrWeb::Find);
}

frmFindContent* EditorJoin::findWindow() const
{
    return find_;
}

void EditorJoin::mnuFind_Click()
{
    if (!book_.novelSelected())
        return;
    if (book_.list().count() == 0) {
        ctx_.message(QStringLiteral("无章节内容。"), core::MessageIcon::Information);
        return;
    }
    ctx_.DialogParam.clear();
    // A window closed is deleted once the event loop turns again: one closed since then is never shown again.
    if (!find_ || !find_->isVisible()) {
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
