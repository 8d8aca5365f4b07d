#include "mainwindow/booklistmodel.h"

namespace mainwindow {

BookListModel::BookListModel(QObject* parent) : QAbstractTableModel(parent) {}

void BookListModel::setRows(std::vector<ListRow> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void BookListModel::setColumns(std::vector<ListColumn> columns)
{
    beginResetModel();
    rows_.clear();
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
    emit dataChanged(index(position - 1, 0), index(position - 1, 0));
}

void BookListModel::setBold(int position, bool bold)
{
    if (position < 1 || position > count())
        return;
    rows_[position - 1].bold = bold;
    emit dataChanged(index(position - 1, 0), index(position - 1, columnCount() - 1));
}

void BookListModel::setCell(int position, int column, const QString& text)
{
    if (position < 1 || position > count() || column < 2 || column > 6)
        return;
    rows_[position - 1].cells[column - 2] = text;
    emit dataChanged(index(position - 1, column - 1), index(position - 1, column - 1));
}

void BookListModel::insertListRow(int position, ListRow row)
{
    position = qBound(1, position, count() + 1);
    beginInsertRows(QModelIndex(), position - 1, position - 1);
    rows_.insert(rows_.begin() + (position - 1), std::move(row));
    endInsertRows();
}

void BookListModel::removeListRow(int position)
{
    if (position < 1 || position > count())
        return;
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
        return index.column() == 0 ? QString() : r.cells[index.column() - 1];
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
