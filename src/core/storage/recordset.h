// Stands in for the ADO record set: a snapshot of the rows one query returned, with a cursor and fields by name
// (names compared without regard to case) or by position.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

struct sqlite3_stmt;

namespace core {

class Database;

class Recordset
{
public:
    // Runs the query and keeps its rows; false (and the record set closed) when it failed. Reports nothing:
    // OpenRecordset is the reporting form.
    bool open(Database& db, const QString& sql, const QVariantList& params = {}, QString* error = nullptr,
              int* code = nullptr);
    void close();
    bool isOpen() const { return open_; }

    // End of rows (also true when closed).
    bool atEnd() const { return !open_ || row_ >= qsizetype(rows_.size()); }
    void MoveNext() { ++row_; }
    void MoveFirst() { row_ = 0; }
    qsizetype RecordCount() const { return rows_.size(); }
    qsizetype position() const { return row_; }

    int fieldCount() const { return int(names_.size()); }
    const QStringList& fieldNames() const { return names_; }
    bool hasField(const QString& name) const { return index_.contains(name.toLower()); }
    // Declared type of a column ("" for expressions).
    QString fieldType(int index) const { return types_.value(index); }

    // The current row's value (a null QVariant for SQL NULL, past the end or for an unknown name).
    QVariant field(const QString& name) const;
    QVariant field(int index) const;
    // The value as text, NULL as "".
    QString text(const QString& name) const { return field(name).toString(); }

    // The first column of every row as text (SQL NULL as ""), in the query's order, read as the rows come and not
    // kept as a record set: for long lists of one column. With `between`, it is called every few thousand rows and
    // may use the connection meanwhile (the read has a statement of its own). False (texts empty) when the query
    // failed; reports nothing.
    static bool readTexts(Database& db, const QString& sql, const QVariantList& params, QStringList& texts,
                          const std::function<void()>& between = {}, QString* error = nullptr, int* code = nullptr);
    // The first column of a statement's current row as readTexts reads it.
    static QString columnText(sqlite3_stmt* stmt);
    // The same appended to `out`: plain ASCII goes straight from the row's bytes into out's room, with no string of
    // its own (a long novel's 50,000 addresses are read this way each update).
    static void appendColumnText(sqlite3_stmt* stmt, QString& out);

    // All rows, for callers that walk them freely.
    const std::vector<std::vector<QVariant>>& rows() const { return rows_; }

private:
    bool open_ = false;
    QStringList names_;
    QStringList types_;
    QHash<QString, int> index_;
    std::vector<std::vector<QVariant>> rows_;
    qsizetype row_ = 0;
};

} // namespace core
