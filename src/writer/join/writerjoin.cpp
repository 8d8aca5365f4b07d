#include "writer/join/writerjoin.h"

#include "core/commands/commandset.h"
#include "core/commands/windownames.h"
#include "core/commands/writernames.h"
#include "mainwindow/bookwindow.h"
#include "writer/ui/frmwriter.h"

#include <QWidget>

namespace writer {

namespace cmd = core::cmd;

WriterJoin::WriterJoin(core::ProgramContext& ctx, mainwindow::BookWindow& book, QWidget* window, core::CommandSet& set)
    : QObject(window), ctx_(ctx), book_(book), window_(window)
{
    set.add(cmd::mnuWriter, QStringLiteral("小说写作助手"), [this] { mnuWriter_Click(); }).in(cmd::mnuNovel);
}

void WriterJoin::mnuWriter_Click()
{
    book_.commands().setEnabled(cmd::mnuWriter, false);
    if (frmWriter::openFor(ctx_, book_.tree().selectedKey(), window_)) {
        book_.CurNodeIndex = -1;
        book_.tvwBar_NodeClick(book_.tree().selected());
        // Chapters added or deleted there change the novel's unread count on its node and in the status bar.
        book_.SetChangeTreeViewText(book_.tree().selected());
    }
    book_.commands().setEnabled(cmd::mnuWriter, true);
}

} // namespace writer
