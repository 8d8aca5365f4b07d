// The contents of the chapter or novel list: six columns (the first shows only the row's picture), rows keyed
// "章节" + id or "栏目" + NovelID, counted from 1 as the list's positions, and bold unread rows.
#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <array>
#include <functional>
#include <vector>

namespace mainwindow {

struct ListRow
{
    QString key;
    QString picture;
    std::array<QString, 5> cells; // columns 2 to 6
    bool bold = false;
    bool loaded = true; // false: the cells are still in the database (see setLazyRows)
};

struct ListColumn
{
    QString key;
    QString caption;
    int width = 0; // twips
};

class BookListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Roles { KeyRole = Qt::UserRole + 1, PictureRole, BoldRole };

    explicit BookListModel(QObject* parent = nullptr);

    // ---- The list control's view: positions from 1 ----
    int count() const { return int(rows_.size()); }
    const ListRow& row(int position) const
    {
        load(position - 1);
        return rows_.at(position - 1);
    }
    // The row's key without reading its cells.
    const QString& keyAt(int position) const { return rows_.at(position - 1).key; }
    const std::vector<ListColumn>& columns() const { return columns_; }
    // Replaces all rows (one reset: a 5,000-row list fills in one go).
    void setRows(std::vector<ListRow> rows);
    // Fills the cells of the rows [first, last) of the list (0-based), whose keys, pictures and bold are set.
    using RowLoader = std::function<void(std::vector<ListRow>& rows, int first, int last)>;
    // Replaces all rows with rows whose cells come from the loader in blocks, when a view shows them or a caller
    // reads them: a long novel's list appears at once, whatever its length.
    void setLazyRows(std::vector<ListRow> rows, RowLoader loader);
    void setColumns(std::vector<ListColumn> columns);
    void setColumnWidth(int column, int twips);
    void clear();
    void setPicture(int position, const QString& picture);
    void setBold(int position, bool bold);
    // Column 2 to 6.
    void setCell(int position, int column, const QString& text);
    // Inserts before the position (count() + 1 appends); removes the row at the position.
    void insertListRow(int position, ListRow row);
    void removeListRow(int position);
    // While deferred, changes of rows' contents (not insertions and removals) are told to the views only by
    // flushChanges, as one change over the rows touched; changesPending says that there are some.
    void setDeferChanges(bool defer);
    void flushChanges();
    // Position of the first row with this key, 0 when none.
    int positionOfKey(const QString& key) const;

    // ---- Qt item model ----
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void columnsReset();
    void changesPending();

private:
    void changed(int position, int firstColumn, int lastColumn);
    // Loads the block of rows that holds the row (0-based) when its cells are not loaded yet.
    void load(int row) const;

    std::vector<ListColumn> columns_;
    mutable std::vector<ListRow> rows_;
    RowLoader loader_;
    bool defer_ = false;
    int dirtyFirst_ = 0; // positions of the rows changed since the last flush (0: none)
    int dirtyLast_ = 0;
};

} // namespace mainwindow
