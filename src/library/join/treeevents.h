// The navigation tree's own events that belong to the library: which pane has the focus (the Delete command asks),
// collapsing a node shows it, a double click on a novel updates it, and novel rows dragged from the list onto a
// category move there.
#pragma once

#include <QObject>
#include <QPoint>

#include <functional>

class QAbstractItemView;
class QDrag;
class QTreeView;

namespace mainwindow {
class BookWindow;
}

namespace library {

class LibraryCommands;

class TreeEvents : public QObject
{
    Q_OBJECT
public:
    TreeEvents(QTreeView* tree, QAbstractItemView* list, mainwindow::BookWindow& book, LibraryCommands& commands,
               QObject* parent = nullptr);

    static QString mimeType() { return QStringLiteral("application/x-pelvora-novel-keys"); }

    // The update of the selected novel (double click).
    std::function<void()> updateSelected;
    // Runs the drag until the drop (QDrag::exec; a test drops where it wants).
    std::function<void(QDrag&)> execDrag;

    bool bIsTreeFocus = false;
    bool bIsDragging = false;
    // The drop at a point of the tree's viewport: the node there, or none.
    void dropAt(const QPoint& viewportPos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // True when a drag ran.
    bool startDrag();
    // The shown node highlighted again after a drag passed over the tree.
    void restoreHighlight();
    QTreeView* tree_;
    QAbstractItemView* list_;
    mainwindow::BookWindow& book_;
    LibraryCommands& commands_;
    QPoint pressPos_;
    // The viewports as they were when the filters went in: an event may arrive while a view is being destroyed,
    // when asking it for its viewport is no longer allowed.
    QObject* treeViewport_ = nullptr;
    QObject* listViewport_ = nullptr;
};

} // namespace library
