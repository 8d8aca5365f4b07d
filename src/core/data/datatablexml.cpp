/*
 * Turns record arrays and database tables into MESSAGE documents, with MessageWriter doing the
 * escaping and the name checks. The array writers put out the fields in a fixed order, some of
 * them after skipping records that do not qualify. GetDataTableXML instead takes names and types
 * from the database: kindOf sorts a column by its declared type, and exportValue turns the value
 * into text by that kind. It also reports failure through ok, where the array writers would just
 * return empty text.
 */
#include "core/data/datatablexml.h"

#include "core/storage/dbaccess.h"
#include "core/data/messagewriter.h"

#include <QDate>
#include <QDateTime>

namespace core {

namespace {

QString boolText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

enum class ColumnKind { Number, Text, Date, Other };

// The export treats a column by its declared type, as the program's tables declare them.
ColumnKind kindOf(const QString& declaredType, const QVariant& value)
{
    const QString t = declaredType.toUpper();
    // Types are matched as substrings, so "BIGINT" counts as a number and "SMALLDATETIME" as a
    // date. The tests run in order, and a type that matches two groups takes the first.
    if (t.contains(QLatin1String("DATE")) || t.contains(QLatin1String("TIME")))
        return ColumnKind::Date;
    if (t.contains(QLatin1String("INT")) || t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) ||
        t.contains(QLatin1String("DOUB")) || t.contains(QLatin1String("NUMERIC")) ||
        t.contains(QLatin1String("DECIMAL")) || t.contains(QLatin1String("BOOL")) ||
        t.contains(QLatin1String("CURRENCY")) || t.contains(QLatin1String("MONEY")))
        return ColumnKind::Number;
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("TEXT")) || t.contains(QLatin1String("CLOB")))
        return ColumnKind::Text;
    // Without a declared type the value decides, so one column may change kind from row to row; a
    // byte array, for example, ends as Other.
    if (t.isEmpty()) {
        switch (value.typeId()) {
        case QMetaType::QString:
            return ColumnKind::Text;
        case QMetaType::LongLong:
        case QMetaType::Int:
        case QMetaType::Double:
        case QMetaType::Bool:
            return ColumnKind::Number;
        default:
            break;
        }
    }
    return ColumnKind::Other;
}

QString exportValue(ColumnKind kind, const QVariant& value)
{
    const bool isNull = value.isNull() || !value.isValid();
    switch (kind) {
    case ColumnKind::Number:
        // A Null in a boolean column also becomes "0", not "False".
        if (isNull)
            return QStringLiteral("0");
        if (value.typeId() == QMetaType::Bool)
            return boolText(value.toBool());
        return value.toString().trimmed();
    case ColumnKind::Text: {
        if (isNull)
            return {};
        QString s = value.toString();
        // The angle brackets must be replaced before CR, or the inserted "<br>" would itself be
        // escaped. MessageWriter::field escapes once more: "a<b" becomes "a&lt;b" here and
        // "a&amp;lt;b" in the document, so a reader gets "a&lt;b" back.
        s.replace(QLatin1Char('<'), QLatin1String("&lt;"));
        s.replace(QLatin1Char('>'), QLatin1String("&gt;"));
        s.replace(QLatin1Char('\r'), QLatin1String("<br>"));
        return s;
    }
    case ColumnKind::Date: {
        if (isNull)
            return {};
        if (value.typeId() == QMetaType::QDate)
            return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        if (value.typeId() == QMetaType::QDateTime)
            return value.toDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));
        const QString s = value.toString().trimmed();
        // A time part is cut off: "2020-03-05 14:22" gives "2020-03-05". Text that does not start
        // with a date in this form is returned trimmed but otherwise whole.
        const QDate d = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
        return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : s;
    }
    case ColumnKind::Other:
        break;
    }
    // A column of kind Other, such as a BLOB, still gets its field, but an empty one.
    return {};
}

} // namespace

QString GetSiteDataTableXML(const QList<SiteRecord>& sites)
{
    MessageWriter w;
    for (const SiteRecord& s : sites) {
        if (!s.bIsUserSite)
            continue;
        w.beginRecord(QStringLiteral("Site"));
        w.field(QStringLiteral("name"), s.name);
        w.field(QStringLiteral("url"), s.url);
        w.field(QStringLiteral("bisselect"), boolText(s.bIsSelect));
        w.field(QStringLiteral("Remark"), s.Remark);
        w.endRecord();
    }
    return w.toText();
}

QString GetSiteSignDataTableXML(const QList<SiteSignRecord>& signs)
{
    MessageWriter w;
    const QStringList& names = SiteSignRecord::fieldNames();
    for (const SiteSignRecord& s : signs) {
        if (s.name.isEmpty())
            continue;
        w.beginRecord(QStringLiteral("SiteSign"));
        for (int pos = 0; pos < SiteSignRecord::FieldCount; ++pos)
            w.field(names[pos], s.field(pos));
        w.endRecord();
    }
    return w.toText();
}

QString GetBookmarkDataTableXML(const QList<BookmarkRecord>& bookmarks)
{
    MessageWriter w;
    for (const BookmarkRecord& b : bookmarks) {
        if (b.url.isEmpty())
            continue;
        w.beginRecord(QStringLiteral("Bookmark"));
        w.field(QStringLiteral("name"), b.name);
        w.field(QStringLiteral("url"), b.url);
        w.field(QStringLiteral("strPos"), b.strPos);
        w.endRecord();
    }
    return w.toText();
}

QString GetShowTypeDataTableXML(const QList<ShowTypeRecord>& schemes, const QString& recordElementName)
{
    MessageWriter w;
    // The names and field(pos) go by the same position. LoadShowTypes reads the fields back by
    // position too, not by name, so their order is part of the format.
    const QStringList& names = ShowTypeRecord::fieldNames();
    for (const ShowTypeRecord& s : schemes) {
        w.beginRecord(recordElementName);
        for (int pos = 0; pos < ShowTypeRecord::FieldCount; ++pos)
            w.field(names[pos], s.field(pos));
        w.endRecord();
    }
    return w.toText();
}

QString GetBookModelDataTableXML(const QList<BookModelRecord>& models, const QString& recordElementName)
{
    MessageWriter w;
    for (const BookModelRecord& m : models) {
        w.beginRecord(recordElementName);
        w.field(QStringLiteral("ID"), QString::number(m.ID));
        w.field(QStringLiteral("Name"), m.Name);
        w.field(QStringLiteral("Content"), m.Content);
        w.endRecord();
    }
    return w.toText();
}

QString GetDataTableXML(Database& db, const QString& tables, bool skipRows, bool* ok)
{
    if (ok)
        *ok = true;
    MessageWriter w;
    // Returns before the table names are looked at, so an unknown name is not reported here.
    if (skipRows)
        return w.toText();
    // Names are not trimmed: "a, b" asks for a table called " b", and an empty list still yields
    // one empty name to look up.
    for (const QString& table : tables.split(QLatin1Char(','))) {
        // The name cannot be a bound value; it must name an existing table, quoted as an identifier.
        QStringList known;
        GetTableNames(db, known);
        if (!known.contains(table, Qt::CaseInsensitive)) {
            if (ok)
                *ok = false;
            return {};
        }
        Recordset rs;
        QString quoted = table;
        // A quote inside an identifier is doubled: a"b is sent as "a""b".
        quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
        if (!OpenRecordset(rs, QStringLiteral("SELECT * FROM \"%1\"").arg(quoted), db)) {
            if (ok)
                *ok = false;
            // Rows gathered from earlier tables are dropped as well, so the caller never gets part
            // of the list.
            return {};
        }
        for (const auto& row : rs.rows()) {
            w.beginRecord(table);
            for (int c = 0; c < rs.fieldCount(); ++c) {
                const QVariant& value = row[c];
                w.field(rs.fieldNames()[c].trimmed(), exportValue(kindOf(rs.fieldType(c), value), value));
            }
            w.endRecord();
        }
    }
    const QString text = w.toText();
    // The writer judges table and column names as rows are written, so an invalid one shows up
    // here; the names of a table without rows are not checked.
    if (ok && !w.ok())
        *ok = false;
    return text;
}

} // namespace core
