// The contents of the navigation tree: nodes with the program's keys, texts, picture keys and bold state, counted
// from 1 in the order they were added (the root is node 1), and which node is selected.
#pragma once

#include <QAbstractItemModel>
#include <QString>

#include <vector>

namespace mainwindow {

struct TreeNode
{
    QString key;
    QString text;
    QString picture;
    bool bold = false;
    int parent = 0; // index of the parent node, 0 for the root
    std::vector<int> children;
    bool expanded = false;
};

class NavTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum Roles { KeyRole = Qt::UserRole + 1, PictureRole, BoldRole, NodeIndexRole };

    explicit NavTreeModel(QObject* parent = nullptr);

    // ---- The tree control's view: 1-based node indices ----
    int count() const { return int(nodes_.size()) - 1; }
    const TreeNode& node(int index) const { return nodes_.at(index); }
    bool isValidIndex(int index) const { return index >= 1 && index <= count(); }
    // Adds a node under parent (0: a top-level node) and returns its index.
    int add(int parent, const QString& key, const QString& text, const QString& picture, bool bold = false);
    void clear();
    // First node with this key, 0 when none.
    int indexOfKey(const QString& key) const;
    void setText(int index, const QString& text);
    void setBold(int index, bool bold);
    void setPicture(int index, const QString& picture);
    void setExpanded(int index, bool expanded);

    int selected() const { return selected_; }
    // Selects a node (0: none); does not run any click handling.
    void select(int index);
    QString selectedKey() const { return isValidIndex(selected_) ? nodes_[selected_].key : QString(); }

    // ---- Qt item model ----
    QModelIndex indexOf(int nodeIndex) const;
    int nodeIndexOf(const QModelIndex& index) const;
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

signals:
    void selectionChanged(int index);
    void expandedChanged(int index, bool expanded);

private:
    void changed(int index);
    const std::vector<int>& siblingsOf(int index) const;

    std::vector<TreeNode> nodes_; // [0] is a placeholder so indices count from 1
    std::vector<int> topLevel_;
    int selected_ = 0;
};

} // namespace mainwindow
