#include "mainwindow/booklistmodel.h"

namespace mainwindow {

BookListModel::BookListModel(QObject* parent) : QAbstractTableModel(parent) {}

void BookListModel::setDeferChanges(bool defer)
{
    defer_ = defer;
    if (!defer)
        flushChanges();
}

void BookListModel::changed(int position, int firstColumn, int lastColumn)
{
    if (!defer_) {
        emit dataChanged(index(position - 1, firstColumn), index(position - 1, lastColumn));
        return;
    }
    const bool first = dirtyFirst_ == 0;
    dirtyFirst_ = first ? position : qMin(dirtyFirst_, position);
    dirtyLast_ = first ? position : qMax(dirtyLast_, position);
    if (first)
        emit changesPending();
}

void BookListModel::flushChanges()
{
    if (dirtyFirst_ == 0)
        return;
    const int first = dirtyFirst_;
    const int last = qMin(dirtyLast_, count());
    dirtyFirst_ = dirtyLast_ = 0;
    if (first <= last)
        emit dataChanged(index(first - 1, 0), index(last - 1, columnCount() - 1));
}

void BookListModel::setRows(std::vector<ListRow> rows)
{
    setLazyRows(std::move(rows), {});
}

void BookListModel::setLazyRows(std::vector<ListRow> rows, RowLoader loader)
{
    dirtyFirst_ = dirtyLast_ = 0; // every row is new to the views
    beginResetModel();
    rows_ = std::move(rows);
    loader_ = std::move(loader);
    endResetModel();
}

void BookListModel::load(int row) const
{
    if (row < 0 || row >= count() || rows_[size_t(row)].loaded)
        return;
    // A screenful and more in one go; the block is aligned, so scrolling back asks nothing again.
    constexpr int kBlock = 256;
    const int first = row / kBlock * kBlock;
    const int last = qMin(count(), first + kBlock);
    if (loader_)
        loader_(rows_, first, last);
    for (int i = first; i < last; ++i)
        rows_[size_t(i)].loaded = true;
}

void BookListModel::setColumns(std::vector<ListColumn> columns)
{
    dirtyFirst_ = dirtyLast_ = 0;
    beginResetModel();
    rows_.clear();
    loader_ = {};
    columns_ = std::move(columns);
    endResetModel();
    emit columnsReset();
}

void BookListModel::setColumnWidth(int column, int twips)
{
    if (column >= 0 && column < int(columns_.size()))
        columns_[column].width = twips;
}

void BookListModel::clear()
{
    setRows({});
}

void BookListModel::setPicture(int position, const QString& picture)
{
    if (position < 1 || position > count())
        return;
    rows_[position - 1].picture = picture;
    changed(position, 0, 0);
}

void BookListModel::setBold(int position, bool bold)
{
    if (position < 1 || position > count())
        return;
    rows_[position - 1].bold = bold;
    changed(position, 0, columnCount() - 1);
}

void BookListModel::setCell(int position, int column, const QString& text)
{
    if (position < 1 || position > count() || column < 2 || column > 6)
        return;
    load(position - 1);
    rows_[position - 1].cells[column - 2] = text;
    changed(position, column - 1, column - 1);
}

void BookListModel::insertListRow(int position, ListRow row)
{
    position = qBound(1, position, count() + 1);
    flushChanges(); // the pending positions are those before the insert
    beginInsertRows(QModelIndex(), position - 1, position - 1);
    rows_.insert(rows_.begin() + (position - 1), std::move(row));
    endInsertRows();
}

void BookListModel::removeListRow(int position)
{
    if (position < 1 || position > count())
        return;
    flushChanges();
    beginRemoveRows(QModelIndex(), position - 1, position - 1);
    rows_.erase(rows_.begin() + (position - 1));
    endRemoveRows();
}

int BookListModel::positionOfKey(const QString& key) const
{
    for (int i = 0; i < count(); ++i) {
        if (rows_[i].key == key)
            return i + 1;
    }
    return 0;
}

int BookListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

int BookListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant BookListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const ListRow& r = rows_[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        if (index.column() == 0)
            return QString();
        load(index.row());
        return r.cells[index.column() - 1];
    case KeyRole:
        return r.key;
    case PictureRole:
        return index.column() == 0 ? QVariant(r.picture) : QVariant();
    case BoldRole:
        // The first column carries only the picture; every filled column of an unread row is bold.
        return r.bold && index.column() > 0;
    default:
        return {};
    }
}

QVariant BookListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= int(columns_.size()))
        return {};
    if (role == Qt::DisplayRole)
        return columns_[section].caption;
    return {};
}

} // namespace mainwindow
