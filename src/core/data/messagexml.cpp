/*
 * Reads MESSAGE documents through XmlDocument in two shapes. ParseMessageXml takes decoded text
 * and fills a table of fixed width by position; LoadMessageFile takes a path and returns a flat
 * list in which the record number ties fields together. They differ on failure: the list is
 * assigned at the very end, while the table may be left partly filled.
 */
#include "core/data/messagexml.h"

#include "core/data/xmldocument.h"

namespace core {

void MessageTable::resize(int records, int columns)
{
    rows_ = QList<QList<Cell>>(records, QList<Cell>(columns));
    columns_ = columns;
}

QString MessageTable::text(int record, int column) const
{
    return contains(record, column) ? rows_[record][column].text : QString();
}

QString MessageTable::name(int record, int column) const
{
    return contains(record, column) ? rows_[record][column].name : QString();
}

bool ParseMessageXml(const QString& xmlText, const QString& recordElementName, MessageTable& table)
{
    XmlDocument doc;
    if (!doc.loadXml(xmlText))
        return false;
    const QList<XmlNode> records = doc.selectNodes(recordElementName);
    if (records.isEmpty())
        return false;
    // With 4 children in the first record the table has 5 columns: a later record with 5 still
    // fits, and one with 6 fails the parse.
    table.resize(int(records.size()), int(records.first().childNodes().size()) + 1);
    for (int r = 0; r < records.size(); ++r) {
        const QList<XmlNode> children = records[r].childNodes();
        // A record may use the spare column, but nothing beyond it.
        if (children.size() > table.columns())
            return false;
        for (int c = 0; c < children.size(); ++c) {
            MessageTable::Cell& cell = table.cell(r, c);
            cell.name = children[c].nodeName();
            cell.text = children[c].text();
        }
    }
    return true;
}

bool LoadMessageFile(const QString& path, QList<MessageFieldRecord>& fields)
{
    XmlDocument doc;
    if (!doc.load(path))
        return false;
    const XmlNode message = doc.selectSingleNode(QStringLiteral("MESSAGE"));
    if (message.isNull())
        return false;
    // One blank element waits at the end: a field fills it and another is appended, so n fields
    // leave n + 1 elements until the last is removed.
    QList<MessageFieldRecord> out(1);
    int recordNumber = 0;
    for (const XmlNode& record : message.childNodes()) {
        ++recordNumber;
        const QString recordName = record.nodeName();
        for (const XmlNode& child : record.childNodes()) {
            // The append below may move the elements, so f must not be used after it.
            MessageFieldRecord& f = out.last();
            f.recordNumber = recordNumber;
            f.recordName = recordName;
            f.fieldName = child.nodeName();
            f.text = child.text();
            out.append(MessageFieldRecord());
        }
    }
    if (out.size() >= 2)
        out.removeLast();
    fields = out;
    return true;
}

} // namespace core
