// Readers of the program's data documents (MESSAGE documents): by position into a table, or as a flat list of
// named fields.
#pragma once

#include <QList>
#include <QString>

namespace core {

// One field of a document as LoadMessageFile returns it.
struct MessageFieldRecord
{
    int recordNumber = 0; // 1 for the first record element; 0 in the spare element
    QString recordName;   // the record element's name
    QString fieldName;
    QString reserved1, reserved2, reserved3; // never filled
    QString text;                            // the field element's text
};

// Records by fields: rows are the record elements in document order, columns the child nodes of each, sized by the
// first record's child count plus one spare column that stays empty.
class MessageTable
{
public:
    struct Cell
    {
        QString name;
        QString text;
    };

    void resize(int records, int columns);
    int records() const { return int(rows_.size()); }
    int columns() const { return columns_; }
    // The cell's text; empty outside the table.
    QString text(int record, int column) const;
    QString name(int record, int column) const;
    bool contains(int record, int column) const
    {
        return record >= 0 && record < records() && column >= 0 && column < columns_;
    }
    Cell& cell(int record, int column) { return rows_[record][column]; }

private:
    QList<QList<Cell>> rows_;
    int columns_ = 0;
};

// Fills `table` from every element named `recordElementName` anywhere in the parsed text (the declared encoding
// is ignored: the text is already decoded). True when at least one record was read completely; false for text
// that does not parse, no such element (table untouched), or a record with more child nodes than the first.
bool ParseMessageXml(const QString& xmlText, const QString& recordElementName, MessageTable& table);

// Every field of every record directly under the first MESSAGE element of the file, in document order (the file is
// read by its declared encoding). A MESSAGE without fields gives one empty element. False, `fields` untouched, for
// a missing or unreadable file or one without MESSAGE.
bool LoadMessageFile(const QString& path, QList<MessageFieldRecord>& fields);

} // namespace core
