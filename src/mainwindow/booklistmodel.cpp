/*
 * Feeds a chapter list to Qt views and reads the text of its rows only when needed. Entries lie
 * either in blocks_, allocated on demand while lazyCount_ is 0 or more, or in rows_, one per
 * position, when it is negative. Display reads by position, while callers that need keys, ids or
 * edits first go through knowIds(), which moves the list into rows_ so that later reads go by id.
 * Edits report through changed(), at once or gathered until flushChanges(). Positions in the
 * methods for callers count from 1, model rows and entries from 0.
 */
#include "mainwindow/booklistmodel.h"

#include "mainwindow/plaintip.h"

#include <QHash>

namespace mainwindow {

namespace {
const QString kChapterPrefix = QStringLiteral("章节");

// The largest block a caller walking the list gets.
constexpr int kMaxSpan = 32 * BookListModel::kBlock;

// "章节42" gives 42. A key without the prefix, or without a number after it, gives 0, which stands
// for "no id" throughout.
qint64 chapterIdOf(const QString& key)
{
    return key.startsWith(kChapterPrefix) ? QStringView(key).mid(kChapterPrefix.size()).toLongLong() : 0;
}
} // namespace

BookListModel::BookListModel(QObject* parent) : QAbstractTableModel(parent) {}

BookListModel::~BookListModel() = default;

void BookListModel::setDeferChanges(bool defer)
{
    defer_ = defer;
    if (!defer)
        flushChanges();
}

// Positions start at 1, so dirtyFirst_ == 0 can mean that nothing is pending. Deferred changes at
// 7, 3 and 9 become the one range 3 to 9, with changesPending emitted only for the first; their
// columns are not kept, and the flush reports whole rows.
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
    // The list may have become shorter since the change was noted, as when knowIds() rebuilds it.
    const int last = qMin(dirtyLast_, count());
    // Cleared before the signal, so that a change made by a receiver starts a new range.
    dirtyFirst_ = dirtyLast_ = 0;
    if (first <= last)
        emit dataChanged(index(first - 1, 0), index(last - 1, columnCount() - 1));
}

void BookListModel::replace(std::vector<Entry> rows, RowSource source, bool idsKnown)
{
    dirtyFirst_ = dirtyLast_ = 0; // every row is new to the views
    beginResetModel();
    rows_ = std::move(rows);
    // A negative count makes entry() and readEntry() use rows_.
    lazyCount_ = -1;
    blocks_.clear();
    source_ = std::move(source);
    idsKnown_ = idsKnown;
    lastEnd_ = -1;
    rowsRead_ = 0;
    endResetModel();
}

void BookListModel::setRows(std::vector<ListRow> rows)
{
    std::vector<Entry> entries(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        entries[i].id = chapterIdOf(rows[i].key);
        entries[i].row = std::make_unique<ListRow>(std::move(rows[i]));
    }
    // The rows are complete, so they need no source and their ids count as known.
    replace(std::move(entries), {}, true);
}

void BookListModel::setLazyRows(int count, RowSource source)
{
    dirtyFirst_ = dirtyLast_ = 0;
    beginResetModel();
    rows_.clear();
    lazyCount_ = qMax(0, count);
    blocks_.clear();
    // Rounded up so that a partly filled last block gets its place: with blocks of 100, 250 rows
    // need (250 + 99) / 100 = 3. The blocks themselves stay null until entry() touches them.
    blocks_.resize(size_t((lazyCount_ + kBlock - 1) / kBlock));
    source_ = std::move(source);
    idsKnown_ = false;
    lastEnd_ = -1;
    rowsRead_ = 0;
    endResetModel();
}

// The row counts from 0 and must lie within the list. In a lazy list this allocates the missing
// block, so even a const reader may grow the storage; readEntry() looks without doing so.
BookListModel::Entry& BookListModel::entry(int row) const
{
    if (lazyCount_ < 0)
        return rows_[size_t(row)];
    std::unique_ptr<Entry[]>& block = blocks_[size_t(row / kBlock)];
    if (!block)
        block = std::make_unique<Entry[]>(size_t(kBlock));
    return block[size_t(row % kBlock)];
}

// Fetches the ids of the whole list once and moves the list from blocks_ to rows_, keeping rows
// already read. After it rows_ holds the list even if the ids could not be had, which inserting
// and removing rely on.
void BookListModel::knowIds() const
{
    if (idsKnown_)
        return;
    std::vector<qint64> ids;
    ids.reserve(size_t(count())); // the list's length as filled: a long list's ids are not copied as they come
    if (source_.ids && !source_.ids(ids)) {
        // Asked again next time; meanwhile rows are read by position, one entry each, as callers change them.
        if (lazyCount_ >= 0) {
            std::vector<Entry> entries(static_cast<size_t>(lazyCount_));
            for (int i = 0; i < lazyCount_; ++i)
                entries[size_t(i)] = std::move(entry(i));
            rows_ = std::move(entries);
            lazyCount_ = -1;
            blocks_.clear();
        }
        return;
    }
    // Set before the reset below, so that a view reading the model during it does not start the
    // fetch again.
    idsKnown_ = true;
    // The rows views have read so far, by position.
    std::vector<std::pair<int, Entry*>> read;
    // Only one of these two loops finds anything, since a list lies either in blocks_ or in rows_.
    for (int i = 0; i < lazyCount_; i += kBlock) {
        if (blocks_[size_t(i / kBlock)])
            for (int k = i; k < qMin(lazyCount_, i + kBlock); ++k)
                if (entry(k).row)
                    read.emplace_back(k, &entry(k));
    }
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].row)
            read.emplace_back(int(i), &rows_[i]);
    // Only rows already read can contradict the ids; for the others an equal length is enough.
    bool same = ids.size() == size_t(count());
    for (size_t i = 0; same && i < read.size(); ++i)
        same = read[i].second->id == ids[size_t(read[i].first)];
    std::vector<Entry> entries(ids.size());
    for (size_t i = 0; i < ids.size(); ++i)
        entries[i].id = ids[i];
    // Nothing a view has seen changes place, so the storage is swapped without a reset and views
    // keep their selection and scroll position.
    if (same) {
        for (const auto& [position, e] : read)
            entries[size_t(position)].row = std::move(e->row);
        rows_ = std::move(entries);
        lazyCount_ = -1;
        blocks_.clear();
        return;
    }
    // The database changed under the rows a view read by position: the list starts again from the ids, keeping
    // the rows already read.
    QHash<qint64, Entry*> byId;
    // A row without an id cannot be found again and is dropped. The pointers lead into the old
    // storage, so that may be replaced only after the rows have been moved out.
    for (const auto& [position, e] : read)
        if (e->id)
            byId.insert(e->id, e);
    for (Entry& e : entries)
        if (Entry* was = byId.value(e.id))
            e.row = std::move(was->row);
    // Readers call this through const methods, but the reset signals need a non-const model.
    auto* self = const_cast<BookListModel*>(this);
    self->beginResetModel();
    rows_ = std::move(entries);
    lazyCount_ = -1;
    blocks_.clear();
    lastEnd_ = -1;
    self->endResetModel();
}

void BookListModel::load(int row) const
{
    if (row < 0 || row >= count() || entry(row).row)
        return;
    // Aligned blocks: scrolling back asks nothing again. A block that follows the last one is twice its size.
    const int first = row / kBlock * kBlock;
    // With blocks of 100, row 0 reads 0 to 99, then row 100 reads 100 to 299 and row 300 reads 300
    // to 699, up to kMaxSpan rows at a time. A jump elsewhere falls back to one block.
    span_ = first == lastEnd_ ? qMin(span_ * 2, kMaxSpan) : kBlock;
    const int last = qMin(count(), first + span_);
    lastEnd_ = last;
    std::vector<ListRow> rows;
    std::vector<size_t> at;
    // By position the whole range is asked for, and rows already present are skipped below. By id
    // only the missing rows are asked for.
    if (!idsKnown_) {
        if (source_.rowsAt)
            rows = source_.rowsAt(first, last - first);
        for (int i = first; i < last; ++i)
            at.push_back(size_t(i));
    } else {
        std::vector<qint64> ids;
        for (int i = first; i < last; ++i) {
            if (!rows_[size_t(i)].row) {
                ids.push_back(rows_[size_t(i)].id);
                at.push_back(size_t(i));
            }
        }
        if (source_.rowsOf)
            rows = source_.rowsOf(ids);
    }
    // The answer is matched by order: rows[k] belongs to at[k]. If it is too short, the rest get
    // empty rows, so callers can rely on a row being there and the source is not asked for it
    // again before rereadRows(). With known ids an empty key is rebuilt from the id.
    for (size_t k = 0; k < at.size(); ++k) {
        Entry& e = entry(int(at[k]));
        if (e.row)
            continue;
        e.row = std::make_unique<ListRow>(k < rows.size() ? std::move(rows[k]) : ListRow());
        if (!idsKnown_)
            e.id = chapterIdOf(e.row->key);
        else if (e.row->key.isEmpty())
            e.row->key = kChapterPrefix + QString::number(e.id);
        ++rowsRead_;
    }
}

// Returns the entry only if its row has been read, without allocating a block or asking the
// source.
BookListModel::Entry* BookListModel::readEntry(int row) const
{
    if (lazyCount_ < 0)
        return rows_[size_t(row)].row ? &rows_[size_t(row)] : nullptr;
    const std::unique_ptr<Entry[]>& block = blocks_[size_t(row / kBlock)];
    return block && block[size_t(row % kBlock)].row ? &block[size_t(row % kBlock)] : nullptr;
}

// The position must be from 1 to the list's length. A row already read is answered at once;
// otherwise the ids come first, so that walking a long list reads it by id. The ListRow lies on
// the heap, so moving its entry leaves the reference valid, but rereading, removing or refilling
// ends it.
const ListRow& BookListModel::row(int position) const
{
    if (const Entry* e = readEntry(position - 1))
        return *e->row;
    knowIds();
    load(position - 1);
    return *entry(position - 1).row;
}

ListRow& BookListModel::loaded(int position)
{
    if (Entry* e = readEntry(position - 1))
        return *e->row;
    knowIds();
    load(position - 1);
    return *entry(position - 1).row;
}

// Once the ids are known the key is built from the id, so finding it needs no text. Only an entry
// with neither a row nor an id is loaded.
QString BookListModel::keyAt(int position) const
{
    if (const Entry* e = readEntry(position - 1))
        return e->row->key;
    knowIds();
    const Entry& e = entry(position - 1);
    if (e.row)
        return e.row->key;
    if (e.id)
        return kChapterPrefix + QString::number(e.id);
    load(position - 1);
    return e.row->key;
}

qint64 BookListModel::idAt(int position) const
{
    if (const Entry* e = readEntry(position - 1))
        return e->id;
    knowIds();
    const Entry& e = entry(position - 1);
    // A row that was read and still has id 0 has no chapter key, so reading it again would not
    // help.
    if (!e.id && !e.row)
        load(position - 1);
    return e.id;
}

// Drops the rows and their source together with the old columns, so columns have to be set before
// the list is filled.
void BookListModel::setColumns(std::vector<ListColumn> columns)
{
    dirtyFirst_ = dirtyLast_ = 0;
    beginResetModel();
    rows_.clear();
    lazyCount_ = -1;
    blocks_.clear();
    source_ = {};
    idsKnown_ = true;
    columns_ = std::move(columns);
    endResetModel();
    emit columnsReset();
}

void BookListModel::setColumnWidth(int column, int twips)
{
    // Only stored; no signal tells the views of the new width.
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
    // The row is read first: load() leaves a present row alone, so the picture is not overwritten
    // by a later read.
    loaded(position).picture = picture;
    changed(position, 0, 0);
}

void BookListModel::setBold(int position, bool bold)
{
    if (position < 1 || position > count())
        return;
    loaded(position).bold = bold;
    changed(position, 0, columnCount() - 1);
}

// Marks only rows already read. The others take picture and bold from the source when they are
// loaded.
void BookListModel::setEveryMark(const QString& picture, bool bold)
{
    if (count() == 0)
        return;
    // A row still waiting for its text keeps its picture: no mark is given to a chapter not stored.
    const auto mark = [&](Entry& e) {
        if (e.row && e.row->picture != QLatin1String("Wait")) {
            e.row->picture = picture;
            e.row->bold = bold;
        }
    };
    for (Entry& e : rows_)
        mark(e);
    // The last block may reach past the end of the list; its spare entries have no row, so they
    // are passed over.
    for (const std::unique_ptr<Entry[]>& block : blocks_)
        if (block)
            for (int k = 0; k < kBlock; ++k)
                mark(block[size_t(k)]);
    if (defer_) {
        // Reporting the first and the last position widens the pending range to the whole list.
        changed(1, 0, columnCount() - 1);
        changed(count(), 0, columnCount() - 1);
    } else {
        emit dataChanged(index(0, 0), index(count() - 1, columnCount() - 1));
    }
}

void BookListModel::setCell(int position, int column, const QString& text)
{
    if (position < 1 || position > count() || column < 2 || column > 6)
        return;
    // Column 2 is cells[0] and model column 1, column 6 is cells[4] and model column 5; data()
    // uses the same shift.
    loaded(position).cells[column - 2] = text;
    changed(position, column - 1, column - 1);
}

// Forgets the text of the rows but keeps the length and the known ids, so views fetch it afresh.
// Without a source nothing is dropped, as the rows could not be read again.
void BookListModel::rereadRows()
{
    if ((!source_.rowsAt && !source_.rowsOf) || count() == 0)
        return;
    for (Entry& e : rows_)
        e.row.reset();
    for (std::unique_ptr<Entry[]>& block : blocks_)
        block.reset();
    lastEnd_ = -1;
    if (defer_) {
        changed(1, 0, columnCount() - 1);
        changed(count(), 0, columnCount() - 1);
    } else {
        emit dataChanged(index(0, 0), index(count() - 1, columnCount() - 1));
    }
}

void BookListModel::insertListRow(int position, ListRow row)
{
    // The insert works on rows_, so a lazy list has to be moved there first. The position is
    // limited after that, when the length is settled: 0 becomes 1, and anything past the end
    // appends.
    knowIds();
    position = qBound(1, position, count() + 1);
    flushChanges(); // the pending positions are those before the insert
    beginInsertRows(QModelIndex(), position - 1, position - 1);
    Entry e;
    e.id = chapterIdOf(row.key);
    e.row = std::make_unique<ListRow>(std::move(row));
    rows_.insert(rows_.begin() + (position - 1), std::move(e));
    lastEnd_ = -1;
    endInsertRows();
}

void BookListModel::removeListRow(int position)
{
    if (position < 1 || position > count())
        return;
    knowIds();
    flushChanges();
    beginRemoveRows(QModelIndex(), position - 1, position - 1);
    rows_.erase(rows_.begin() + (position - 1));
    // Positions have shifted, so the next read starts with a single block again.
    lastEnd_ = -1;
    endRemoveRows();
}

// Returns 0 when the key is not found. Chapter keys are compared by id and need no text; another
// key matches only a row already read.
int BookListModel::positionOfKey(const QString& key) const
{
    knowIds();
    const qint64 id = chapterIdOf(key);
    for (size_t i = 0; i < rows_.size(); ++i) {
        const Entry& e = rows_[i];
        if (id ? e.id == id : e.row && e.row->key == key)
            return int(i) + 1;
    }
    return 0;
}

QList<int> BookListModel::positionsOfKeys(const QStringList& keys) const
{
    QList<int> out(keys.size(), 0);
    if (keys.isEmpty())
        return out;
    knowIds();
    // Each key is looked for once, as positionOfKey looks for it; a key given again shares its first finding.
    QHash<qint64, qsizetype> byId;
    QHash<QString, qsizetype> byKey;
    QList<qsizetype> slot(keys.size());
    for (qsizetype k = 0; k < keys.size(); ++k) {
        if (const qint64 id = chapterIdOf(keys[k]))
            slot[k] = *byId.insert(id, byId.value(id, k));
        else
            slot[k] = *byKey.insert(keys[k], byKey.value(keys[k], k));
    }
    for (size_t i = 0; i < rows_.size(); ++i) {
        const Entry& e = rows_[i];
        if (e.id) {
            // The check for 0 keeps the first position when the list holds an id twice.
            if (const auto it = byId.constFind(e.id); it != byId.cend() && out[*it] == 0)
                out[*it] = int(i) + 1;
        } else if (e.row && !byKey.isEmpty()) {
            if (const auto it = byKey.constFind(e.row->key); it != byKey.cend() && out[*it] == 0)
                out[*it] = int(i) + 1;
        }
    }
    // Copies each finding to its repeats. A slot never lies after its own index, so out[slot[k]]
    // is final when it is read.
    for (qsizetype k = 0; k < keys.size(); ++k)
        out[k] = out[slot[k]];
    return out;
}

int BookListModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent has no children.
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
    const int column = index.column();
    switch (role) {
    case KeyRole:
        return keyAt(index.row() + 1);
    case Qt::DisplayRole:
    case Qt::ToolTipRole: {
        if (column == 0)
            return QString();
        // Reads by position where the ids are not known, so showing text does not fetch them;
        // KeyRole may, through keyAt(). After load() the row exists even if the source gave
        // nothing.
        load(index.row());
        const QString& cell = entry(index.row()).row->cells[column - 1];
        // A tip that starts like markup would be read as markup: the title shows as written.
        return role == Qt::ToolTipRole ? PlainTip(cell) : cell;
    }
    case PictureRole:
        if (column != 0)
            return {};
        load(index.row());
        return entry(index.row()).row->picture;
    case BoldRole:
        // The first column carries only the picture; every filled column of an unread row is bold.
        if (column == 0)
            return false;
        load(index.row());
        return entry(index.row()).row->bold;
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
