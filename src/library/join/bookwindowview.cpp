/*
 * Translates the string keys used by the library commands into the tree indexes and list positions
 * of BookWindow, and keeps no copy of either. Both count from 1. Reading methods answer an unknown
 * key with an empty result. The remaining calls are passed to the window or to the function
 * members, which may be unset.
 */
#include "library/join/bookwindowview.h"

#include "core/programcontext.h"
#include "library/novelkeys.h"
#include "mainwindow/bookwindow.h"

namespace library {

QString BookWindowView::selectedNodeKey() const
{
    return book_.tree().selectedKey();
}

// An empty result covers both an unknown key and a node without a valid parent. The index is
// tested first because the second test already reads the node.
QString BookWindowView::parentKey(const QString& key) const
{
    const mainwindow::NavTreeModel& tree = book_.tree();
    const int index = tree.indexOfKey(key);
    if (!tree.isValidIndex(index) || !tree.isValidIndex(tree.node(index).parent))
        return QString();
    return tree.node(tree.node(index).parent).key;
}

QStringList BookWindowView::childKeys(const QString& parentKey) const
{
    const mainwindow::NavTreeModel& tree = book_.tree();
    QStringList keys;
    // An empty key asks for the top level, the nodes whose parent is 0. They come in index order,
    // while the children of a named node come in the order that node holds them.
    if (parentKey.isEmpty()) {
        for (int i = 1; i <= tree.count(); ++i) {
            if (tree.node(i).parent == 0)
                keys << tree.node(i).key;
        }
        return keys;
    }
    const int index = tree.indexOfKey(parentKey);
    if (!tree.isValidIndex(index))
        return keys;
    for (int child : tree.node(index).children)
        keys << tree.node(child).key;
    return keys;
}

QString BookWindowView::nodeText(const QString& key) const
{
    const int index = book_.tree().indexOfKey(key);
    return book_.tree().isValidIndex(index) ? book_.tree().node(index).text : QString();
}

void BookWindowView::rebuildTree(const QString& selectKey)
{
    book_.FillNavTree();
    // Looked up after the refill, since an index taken earlier would belong to the old tree. If
    // the key is gone, no node is selected here.
    const int index = book_.tree().indexOfKey(selectKey);
    if (!book_.tree().isValidIndex(index))
        return;
    // No node has the index -1, so the window has no current node when the call below starts.
    book_.CurNodeIndex = -1;
    book_.selectAndShowNode(index);
}

void BookWindowView::refreshTree()
{
    book_.RefreshNavTree();
}

void BookWindowView::addNovelNode(const QString& novelId, const QString& code, const QString& name, bool select)
{
    mainwindow::NavTreeModel& tree = book_.tree();
    const int parent = tree.indexOfKey(code.isEmpty() ? NovelKeys::root() : NovelKeys::category(code));
    // An unknown category puts the novel under parent 0, at the top level, rather than dropping
    // it.
    const int node =
        tree.add(tree.isValidIndex(parent) ? parent : 0, NovelKeys::novel(novelId), name, QStringLiteral("Book"));
    // Selects in the tree model only. The window's own reaction to a selection is started by
    // showSelectedNode or selectNode.
    if (select)
        tree.select(node);
}

void BookWindowView::refreshNovelNode(const QString& novelId)
{
    book_.SetChangeTreeViewText(book_.tree().indexOfKey(NovelKeys::novel(novelId)));
}

// An unknown key returns false and leaves the selection and CurNodeIndex as they were.
bool BookWindowView::selectNode(const QString& key)
{
    const int index = book_.tree().indexOfKey(key);
    if (!book_.tree().isValidIndex(index))
        return false;
    book_.CurNodeIndex = -1;
    book_.selectAndShowNode(index);
    return true;
}

// Replays a click on the node already selected, after clearing the current index as selectNode
// does.
void BookWindowView::showSelectedNode()
{
    book_.CurNodeIndex = -1;
    book_.tvwBar_NodeClick(book_.tree().selected());
}

QStringList BookWindowView::listKeys() const
{
    QStringList keys;
    for (int p = 1; p <= book_.list().count(); ++p)
        keys << book_.list().keyAt(p);
    return keys;
}

QStringList BookWindowView::selectedListKeys() const
{
    QStringList keys;
    for (int p : book_.selectedPositions())
        keys << book_.list().keyAt(p);
    return keys;
}

QString BookWindowView::listCategoryName(const QString& rowKey) const
{
    const int p = book_.list().positionOfKey(rowKey);
    return p >= 1 ? book_.list().row(p).cells[1] : QString();
}

void BookWindowView::setListCategoryName(const QString& rowKey, const QString& name)
{
    if (const int p = book_.list().positionOfKey(rowKey); p >= 1)
        book_.list().setCell(p, 3, name);
}

void BookWindowView::removeListRows(const QStringList& rowKeys)
{
    for (const QString& key : rowKeys) {
        // Each key's position is looked up just before its removal, because removing a row moves
        // up those after it. Keys not in the list are skipped.
        if (const int p = book_.list().positionOfKey(key); p >= 1)
            book_.list().removeListRow(p);
    }
}

void BookWindowView::refreshNovelRows(const QStringList& novelIds)
{
    book_.refreshNovelRows(novelIds);
}

void BookWindowView::refreshCounts()
{
    book_.refreshListCounts();
}

bool BookWindowView::isDownloading() const
{
    return book_.bIsDownloading;
}

void BookWindowView::enableCommands()
{
    book_.EnableButton();
}

void BookWindowView::resetCaption()
{
    book_.setCaption(book_.productCaption());
}

// Does nothing while no function is installed, like updateNovels, deleteSelectedChapters and
// openFolder.
void BookWindowView::updateSelectedNovel()
{
    if (updateSelected)
        updateSelected();
}

void BookWindowView::updateNovels(const QStringList& novelIds)
{
    if (updateList)
        updateList(novelIds);
}

void BookWindowView::deleteSelectedChapters()
{
    if (deleteChapters)
        deleteChapters();
}

// Unlike the other hand-overs this one has a fallback: without navigateTo, the window's own
// navigate signal carries the address.
void BookWindowView::navigate(const QString& address)
{
    if (navigateTo)
        navigateTo(address);
    else
        emit book_.navigate(QUrl(address));
}

void BookWindowView::openFolder(const QString& path)
{
    if (openPath)
        openPath(path);
}

} // namespace library
