/*
 * Keeps a tree in one flat vector and serves it to Qt views. A node's position in nodes_ is its
 * identity: children, topLevel_ and the internal id of a QModelIndex hold that number, and 0
 * stands for no node or the invisible root. Nodes are appended by add() and dropped together by
 * clear(), so a number stays good until the next clear(). The setters and select() change a node
 * and emit signals; views read back through index(), parent() and data().
 */
#include "mainwindow/navtreemodel.h"

#include "mainwindow/plaintip.h"

#include <algorithm>

namespace mainwindow {

NavTreeModel::NavTreeModel(QObject* parent) : QAbstractItemModel(parent)
{
    nodes_.resize(1);
}

// The parent must be 0 or an existing node, as it is not checked here. In an empty model the first
// top-level node gets index 1, row 0; a child added to it gets index 2, also row 0, since rows
// count within one parent.
int NavTreeModel::add(int parent, const QString& key, const QString& text, const QString& picture, bool bold)
{
    const int index = int(nodes_.size());
    std::vector<int>& siblings = parent ? nodes_[parent].children : topLevel_;
    const int row = int(siblings.size());
    beginInsertRows(parent ? indexOf(parent) : QModelIndex(), row, row);
    TreeNode n;
    n.key = key;
    n.text = text;
    n.picture = picture;
    n.bold = bold;
    n.parent = parent;
    // Growing nodes_ can move its elements and leave `siblings` dangling, so the list is looked up
    // afresh for the append.
    nodes_.push_back(std::move(n));
    (parent ? nodes_[parent].children : topLevel_).push_back(index);
    endInsertRows();
    return index;
}

void NavTreeModel::clear()
{
    beginResetModel();
    nodes_.clear();
    // Puts the placeholder back, so that numbering starts from 1 again. The selection drops to 0
    // without selectionChanged; listeners get the model reset.
    nodes_.resize(1);
    topLevel_.clear();
    selected_ = 0;
    endResetModel();
}

int NavTreeModel::indexOfKey(const QString& key) const
{
    for (int i = 1; i < int(nodes_.size()); ++i) {
        if (nodes_[i].key == key)
            return i;
    }
    return 0;
}

void NavTreeModel::setText(int index, const QString& text)
{
    if (!isValidIndex(index) || nodes_[index].text == text)
        return;
    nodes_[index].text = text;
    changed(index);
}

void NavTreeModel::setBold(int index, bool bold)
{
    if (!isValidIndex(index) || nodes_[index].bold == bold)
        return;
    nodes_[index].bold = bold;
    changed(index);
}

void NavTreeModel::setPicture(int index, const QString& picture)
{
    if (!isValidIndex(index) || nodes_[index].picture == picture)
        return;
    nodes_[index].picture = picture;
    changed(index);
}

// Signals even when the state is unchanged, and sends no dataChanged because data() has no role
// for it.
void NavTreeModel::setExpanded(int index, bool expanded)
{
    if (!isValidIndex(index))
        return;
    nodes_[index].expanded = expanded;
    emit expandedChanged(index, expanded);
}

void NavTreeModel::select(int index)
{
    if (!isValidIndex(index))
        index = 0;
    selected_ = index;
    emit selectionChanged(index);
}

void NavTreeModel::changed(int index)
{
    const QModelIndex mi = indexOf(index);
    emit dataChanged(mi, mi);
}

const std::vector<int>& NavTreeModel::siblingsOf(int index) const
{
    const int parent = nodes_[index].parent;
    return parent ? nodes_[parent].children : topLevel_;
}

QModelIndex NavTreeModel::indexOf(int nodeIndex) const
{
    if (!isValidIndex(nodeIndex))
        return {};
    const auto& siblings = siblingsOf(nodeIndex);
    // The row is not stored but searched for among the siblings, so the cost grows with their
    // number.
    const int row = int(std::find(siblings.begin(), siblings.end(), nodeIndex) - siblings.begin());
    return createIndex(row, 0, quintptr(nodeIndex));
}

int NavTreeModel::nodeIndexOf(const QModelIndex& index) const
{
    return index.isValid() ? int(index.internalId()) : 0;
}

QModelIndex NavTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    const int p = nodeIndexOf(parent);
    const auto& siblings = p ? nodes_[p].children : topLevel_;
    if (row >= int(siblings.size()))
        return {};
    return createIndex(row, 0, quintptr(siblings[row]));
}

QModelIndex NavTreeModel::parent(const QModelIndex& child) const
{
    const int n = nodeIndexOf(child);
    if (!isValidIndex(n))
        return {};
    // A top-level node has parent 0, which indexOf() turns into the invalid index Qt expects for
    // the root.
    return indexOf(nodes_[n].parent);
}

int NavTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    const int p = nodeIndexOf(parent);
    return int(p ? nodes_[p].children.size() : topLevel_.size());
}

int NavTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant NavTreeModel::data(const QModelIndex& index, int role) const
{
    const int n = nodeIndexOf(index);
    if (!isValidIndex(n))
        return {};
    const TreeNode& node = nodes_[n];
    switch (role) {
    case Qt::DisplayRole:
        return node.text;
    case Qt::ToolTipRole:
        // A tip that starts like markup would be read as markup: the name shows as written.
        return PlainTip(node.text);
    case KeyRole:
        return node.key;
    case PictureRole:
        return node.picture;
    case BoldRole:
        return node.bold;
    case NodeIndexRole:
        return n;
    default:
        return {};
    }
}

} // namespace mainwindow
