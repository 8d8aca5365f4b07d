/*
 * Watches the tree, its viewport and the list's viewport through one event filter and turns what
 * happens there into library commands. A left press in the list is remembered, and a move far
 * enough from it starts a drag with the selected novels' keys. A drop on the tree passes the key
 * of the node under the pointer to LibraryCommands::dropOnTree. The drop side only checks that the
 * drag has the right format; the command reads the rows from the list's selection again.
 */
#include "library/join/treeevents.h"

#include "library/librarycommands.h"
#include "library/novelkeys.h"
#include "mainwindow/bookwindow.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTreeView>

namespace library {

TreeEvents::TreeEvents(QTreeView* tree, QAbstractItemView* list, mainwindow::BookWindow& book,
                       LibraryCommands& commands, QObject* parent)
    : QObject(parent), tree_(tree), list_(list), book_(book), commands_(commands)
{
    treeViewport_ = tree_->viewport();
    listViewport_ = list_->viewport();
    tree_->installEventFilter(this);
    tree_->viewport()->installEventFilter(this);
    tree_->viewport()->setAcceptDrops(true);
    list_->viewport()->installEventFilter(this);
    connect(tree_, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        book_.tvwBar_NodeClick(index.data(mainwindow::NavTreeModel::NodeIndexRole).toInt());
    });
    // The hook is looked up at each double click, so it may be installed after construction. While
    // a download runs the click starts nothing.
    connect(tree_, &QTreeView::doubleClicked, this, [this] {
        if (!book_.bIsDownloading && NovelKeys::isNovel(book_.tree().selectedKey()) && updateSelected)
            updateSelected();
    });
}

// A drop beside the nodes gives an empty key, which dropOnTree ignores without a message. The flag
// is cleared first because the drop arrives while startDrag is still waiting, and the command
// should not run as if dragging.
void TreeEvents::dropAt(const QPoint& viewportPos)
{
    const QModelIndex index = tree_->indexAt(viewportPos);
    bIsDragging = false;
    commands_.dropOnTree(index.isValid() ? index.data(mainwindow::NavTreeModel::KeyRole).toString() : QString());
}

// Hovering changes only the selection, so the current index still names the node shown before the
// drag.
void TreeEvents::restoreHighlight()
{
    tree_->selectionModel()->select(tree_->currentIndex(), QItemSelectionModel::ClearAndSelect);
}

// Rows are counted from 1. Without a selected novel row it returns false, and the mouse move goes
// on to the list.
bool TreeEvents::startDrag()
{
    QStringList keys;
    for (int p = 1; p <= book_.list().count(); ++p) {
        if (book_.isRowSelected(p) && NovelKeys::isNovel(book_.list().keyAt(p)))
            keys << book_.list().keyAt(p);
    }
    if (keys.isEmpty())
        return false;
    auto* data = new QMimeData;
    data->setData(mimeType(), keys.join(QLatin1Char('\n')).toUtf8());
    auto* drag = new QDrag(list_);
    // The drag takes ownership of the mime data.
    drag->setMimeData(data);
    bIsDragging = true;
    if (execDrag)
        execDrag(*drag);
    else
        drag->exec(Qt::MoveAction);
    bIsDragging = false;
    return true;
}

bool TreeEvents::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tree_) {
        if (event->type() == QEvent::FocusIn)
            bIsTreeFocus = true;
        else if (event->type() == QEvent::FocusOut)
            bIsTreeFocus = false;
        return false;
    }
    if (watched == listViewport_) {
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseMove)
            return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The distance is the sum of both axes: from a press at (10,10) to (16,15) it is 11,
        // enough when the start distance is 10.
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton)
            pressPos_ = mouse->position().toPoint();
        else if (event->type() == QEvent::MouseMove && (mouse->buttons() & Qt::LeftButton) &&
                 (mouse->position().toPoint() - pressPos_).manhattanLength() >= QApplication::startDragDistance())
            // The move that started a drag is over once the drop is done: left to the list, it would select the
            // rows between the press and the pointer, wherever the drop has put them.
            return startDrag();
        return false;
    }
    if (watched == treeViewport_) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDropEvent*>(event);
            if (!drag->mimeData()->hasFormat(mimeType()))
                return false;
            // The node under the pointer is highlighted as the drop target. Its selection only: making it the
            // current node would show it, and the list would lose the rows being dragged.
            const QModelIndex index = tree_->indexAt(drag->position().toPoint());
            if (index.isValid())
                tree_->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
            drag->acceptProposedAction();
            return true;
        }
        case QEvent::DragLeave:
            restoreHighlight();
            return false;
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (!drop->mimeData()->hasFormat(mimeType()))
                return false;
            drop->acceptProposedAction();
            // Done before the command, which asks the view for the selected node and may show a
            // message.
            restoreHighlight();
            dropAt(drop->position().toPoint());
            return true;
        }
        default:
            break;
        }
    }
    return false;
}

} // namespace library
