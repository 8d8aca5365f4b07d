// Writer of the program's data documents: an XML declaration naming gb2312, a root element MESSAGE, one element per
// record and one child element per field, nothing between them.
#pragma once

#include <QByteArray>
#include <QString>

namespace core {

class MessageWriter
{
public:
    // The declaration every data document starts with.
    static QString declaration();
    // A document without records: the declaration, "<MESSAGE>" and "</MESSAGE>", each line ended by CR LF.
    static QString emptyDocument();

    void beginRecord(const QString& recordName);
    // One field of the current record; the value comes back unchanged from any reader (line breaks included).
    void field(const QString& fieldName, const QString& value);
    void endRecord();

    int recordCount() const { return records_; }
    // False when a record or field name is not a valid element name; toText() is then empty.
    bool ok() const { return ok_; }

    // The whole document as text holding only characters GBK has (the others as "&#NNNN;").
    QString toText() const;
    // The same in GBK, as the file holds it.
    QByteArray toBytes() const;

    // A field value escaped for element text: "&", "<", ">" as entities, CR as "&#13;" (a parser would fold CR LF
    // into LF), characters XML 1.0 forbids dropped.
    static QString escape(const QString& value);
    static bool isValidName(const QString& name);

    // "<name>" or "<name attribute="value">"; "</name>".
    static QString GetStartTag(const QString& name, const QString& attributeName = QString(),
                               const QString& attributeValue = QString());
    static QString GetEndTag(const QString& name);

private:
    QString body_;
    QString record_;
    int records_ = 0;
    bool ok_ = true;
};

} // namespace core
