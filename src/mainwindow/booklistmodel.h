// The contents of the chapter or novel list: six columns (the first shows only the row's picture), rows keyed
// "章节" + id or "栏目" + NovelID, counted from 1 as the list's positions, and bold unread rows.
#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace mainwindow {

struct ListRow
{
    QString key;
    QString picture;
    std::array<QString, 5> cells; // columns 2 to 6
    bool bold = false;
};

struct ListColumn
{
    QString key;
    QString caption;
    int width = 0; // twips
};

// Where the rows of a long chapter list come from, a block at a time. All three answer for the list as it stood
// when it was filled: a row stored since then is not theirs (whoever stores it puts it in the list).
struct RowSource
{
    // The rows at the positions [first, first + count) (0-based), keyed "章节" + id.
    std::function<std::vector<ListRow>(int first, int count)> rowsAt;
    // Every row's id in list order; false when they could not be read.
    std::function<bool(std::vector<qint64>& ids)> ids;
    // The rows of these ids, in the same order; a row that is gone comes back with its key and nothing else.
    std::function<std::vector<ListRow>(const std::vector<qint64>& ids)> rowsOf;
};

class BookListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Roles { KeyRole = Qt::UserRole + 1, PictureRole, BoldRole };
    // Rows read together: a screenful and more. A caller walking the list gets ever larger blocks.
    static constexpr int kBlock = 100;

    explicit BookListModel(QObject* parent = nullptr);
    ~BookListModel() override;

    // ---- The list control's view: positions from 1 ----
    int count() const { return lazyCount_ >= 0 ? lazyCount_ : int(rows_.size()); }
    // The row, read from its source first when it has not been yet.
    const ListRow& row(int position) const;
    QString keyAt(int position) const;
    // The chapter id of a "章节" row without reading the row; 0 for other rows.
    qint64 idAt(int position) const;
    const std::vector<ListColumn>& columns() const { return columns_; }
    // Replaces all rows (one reset: a 5,000-row list fills in one go).
    void setRows(std::vector<ListRow> rows);
    // Replaces all rows with `count` rows read from the source as views show them or callers ask for them: a long
    // novel's list appears at once, whatever its length. Views read rows by position; a row read is the chapter it
    // showed for good, for callers too (a click opens, captions and marks the chapter the row showed, and reads
    // nothing more). The first caller that asks for a row not read yet, or inserts, removes or looks up rows, has
    // every id read first, so that rows keep their identity whatever the database does afterwards.
    void setLazyRows(int count, RowSource source);
    void setColumns(std::vector<ListColumn> columns);
    void setColumnWidth(int column, int twips);
    void clear();
    void setPicture(int position, const QString& picture);
    void setBold(int position, bool bold);
    // Every row takes the picture and weight; rows not read yet take theirs from the source when they are.
    void setEveryMark(const QString& picture, bool bold);
    // Column 2 to 6.
    void setCell(int position, int column, const QString& text);
    // Forgets the rows read from the source so far: views and callers read them again as they need them (after a
    // command changed many rows in the database). A list without a source keeps its rows.
    void rereadRows();
    // Inserts before the position (count() + 1 appends); removes the row at the position.
    void insertListRow(int position, ListRow row);
    void removeListRow(int position);
    // While deferred, changes of rows' contents (not insertions and removals) are told to the views only by
    // flushChanges, as one change over the rows touched; changesPending says that there are some.
    void setDeferChanges(bool defer);
    void flushChanges();
    // Position of the first row with this key, 0 when none.
    int positionOfKey(const QString& key) const;
    // The positions of these keys (0 where a key is not in the list), in the keys' order, in one pass over the list.
    QList<int> positionsOfKeys(const QStringList& keys) const;
    // Reads every id now, before a command changes the order of the rows in the database: the positions it reads
    // and the rows it moves afterwards are those the list shows, whatever order the database holds after its commit.
    void fixRows() const { knowIds(); }
    // How many rows have been read from the source (for tests).
    int rowsRead() const { return rowsRead_; }

    // ---- Qt item model ----
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void columnsReset();
    void changesPending();

private:
    struct Entry
    {
        qint64 id = 0;                // of a "章节" row; 0 until known
        std::unique_ptr<ListRow> row; // null until read
    };

    void changed(int position, int firstColumn, int lastColumn);
    // The row's entry (0-based); a lazy list makes the entry's block when it has none yet.
    Entry& entry(int row) const;
    // Reads the block of rows that holds the row (0-based) when the row has not been read.
    void load(int row) const;
    // Reads every id from the source once, before anything but a view relies on positions.
    void knowIds() const;
    // The row's entry (0-based) when its row has been read, else null; makes nothing.
    Entry* readEntry(int row) const;
    void replace(std::vector<Entry> rows, RowSource source, bool idsKnown);
    ListRow& loaded(int position);

    std::vector<ListColumn> columns_;
    // One entry per row, once the ids are known (or the rows were given).
    mutable std::vector<Entry> rows_;
    // A lazy list until its ids are read: only its length, and the entries of the blocks views have read, so a
    // click on a novel of 200,000 chapters makes nothing of that size.
    mutable int lazyCount_ = -1;
    mutable std::vector<std::unique_ptr<Entry[]>> blocks_;
    RowSource source_;
    mutable bool idsKnown_ = true;
    mutable int lastEnd_ = -1;  // where the last block read ended
    mutable int span_ = kBlock; // the size of the next block when it follows on
    mutable int rowsRead_ = 0;
    bool defer_ = false;
    int dirtyFirst_ = 0; // positions of the rows changed since the last flush (0: none)
    int dirtyLast_ = 0;
};

} // namespace mainwindow
