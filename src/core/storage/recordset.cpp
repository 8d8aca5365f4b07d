/*
 * Runs SQL on statements obtained from Database and copies the results into memory, so a filled
 * record set holds no statement. A successful open leaves names, types, a lower-cased name index
 * and the rows behind, and the cursor then merely indexes those rows. readTexts bypasses that
 * snapshot and delivers column 0 as strings through columnText, which shares its ASCII shortcut
 * with appendColumnText.
 */
#include "core/storage/recordset.h"

#include "core/storage/database.h"

#include <sqlite3.h>

#include <cstring>

namespace core {

namespace {

QVariant columnValue(sqlite3_stmt* stmt, int i)
{
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(stmt, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, i));
    case SQLITE_BLOB: {
        const void* p = sqlite3_column_blob(stmt, i);
        return QVariant(QByteArray(static_cast<const char*>(p), sqlite3_column_bytes(stmt, i)));
    }
    case SQLITE_NULL:
        return QVariant();
    default: {
        // The text must be fetched before its size: this call converts the value to UTF-16, and
        // the byte count then refers to that form. Two bytes make one QChar, so "abc" gives 6
        // bytes and a length of 3.
        const void* p = sqlite3_column_text16(stmt, i);
        const int bytes = sqlite3_column_bytes16(stmt, i);
        return QVariant(QString(reinterpret_cast<const QChar*>(p), bytes / 2));
    }
    }
}

bool isAscii(const char* text, int size)
{
    // Eight bytes at a time: an address is read in a few looks.
    int i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        std::memcpy(&word, text + i, 8);
        // The mask picks the top bit of each of the eight bytes, set in every byte of a non-ASCII
        // UTF-8 character, so byte order does not matter. With 20 bytes, two words cover 0 to 15
        // and the loop below checks 16 to 19.
        if (word & 0x8080808080808080ULL)
            return false;
    }
    for (; i < size; ++i)
        if (static_cast<unsigned char>(text[i]) >= 0x80)
            return false;
    return true;
}

} // namespace

// Column 0 of the current row as a record set's field gives it as text. Plain ASCII (nearly every address) is taken
// as it stands, sparing the engine's conversion to UTF-16.
QString Recordset::columnText(sqlite3_stmt* stmt)
{
    if (sqlite3_column_type(stmt, 0) != SQLITE_TEXT)
        return columnValue(stmt, 0).toString();
    const auto* utf8 = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    const int size = sqlite3_column_bytes(stmt, 0);
    if (isAscii(utf8, size))
        return QString::fromLatin1(utf8, size);
    // The conversion to UTF-16 may invalidate the UTF-8 pointer fetched above, so neither it nor
    // its size may be used from here on.
    const void* p = sqlite3_column_text16(stmt, 0);
    return QString(reinterpret_cast<const QChar*>(p), sqlite3_column_bytes16(stmt, 0) / 2);
}

void Recordset::appendColumnText(sqlite3_stmt* stmt, QString& out)
{
    if (sqlite3_column_type(stmt, 0) == SQLITE_TEXT) {
        const auto* utf8 = reinterpret_cast<const unsigned char*>(sqlite3_column_text(stmt, 0));
        const int size = sqlite3_column_bytes(stmt, 0);
        if (isAscii(reinterpret_cast<const char*>(utf8), size)) {
            out.append(QLatin1StringView(reinterpret_cast<const char*>(utf8), size));
            return;
        }
    }
    // Numbers, NULL and non-ASCII text take the longer way through a temporary string; NULL
    // appends nothing.
    out.append(columnText(stmt));
}

bool Recordset::open(Database& db, const QString& sql, const QVariantList& params, QString* error, int* code)
{
    // Reopening starts from nothing, so a failed prepare leaves the set closed, not showing the
    // previous query's rows.
    close();
    auto fail = [&](int rc, const QString& message) {
        if (error)
            *error = message;
        if (code)
            *code = rc;
        return false;
    };
    SqlStatus st;
    sqlite3_stmt* stmt = db.prepare(sql, params, st);
    if (!stmt)
        return fail(st.code, st.error);

    // The first step re-prepares a statement whose tables changed since it was cached, so the columns are read
    // after it.
    int rc = sqlite3_step(stmt);
    const int n = sqlite3_column_count(stmt);
    names_.reserve(n);
    for (int i = 0; i < n; ++i) {
        const QString name = QString::fromUtf8(sqlite3_column_name(stmt, i));
        names_ << name;
        const char* decl = sqlite3_column_decltype(stmt, i);
        types_ << (decl ? QString::fromUtf8(decl) : QString());
        const QString key = name.toLower();
        // When two columns share a name apart from case, such as "id" and "ID", the first keeps
        // the name and the later one is reachable only by position.
        if (!index_.contains(key))
            index_.insert(key, i);
    }
    // The first step was already taken above, so the row it found is stored before stepping again.
    for (; rc == SQLITE_ROW; rc = sqlite3_step(stmt)) {
        std::vector<QVariant> row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row.push_back(columnValue(stmt, i));
        rows_.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) {
        db.fail(st, rc, stmt);
        db.release(stmt);
        // Rows gathered before the error are dropped, so a caller never sees part of a result.
        close();
        return fail(st.code, st.error);
    }
    db.release(stmt);
    open_ = true;
    row_ = 0;
    return true;
}

bool Recordset::readTexts(Database& db, const QString& sql, const QVariantList& params, QStringList& texts,
                          const std::function<void()>& between, QString* error, int* code)
{
    constexpr int kRowsBetween = 2048;
    texts.clear();
    SqlStatus st;
    sqlite3_stmt* stmt = between ? db.prepareOwn(sql, params, st) : db.prepare(sql, params, st);
    // SQLITE_ERROR stands in when there is no statement: the loop is skipped and st still holds
    // the error from preparing.
    int rc = stmt ? sqlite3_step(stmt) : SQLITE_ERROR;
    for (int row = 1; rc == SQLITE_ROW; rc = sqlite3_step(stmt), ++row) {
        texts.append(columnText(stmt));
        // Rows count from 1, so the callback runs after rows 2048, 4096 and so on; a result of
        // 2047 rows never triggers it.
        if (between && row % kRowsBetween == 0)
            between();
    }
    if (stmt && rc != SQLITE_DONE)
        db.fail(st, rc, stmt);
    // This test must match the one that chose the statement: an own one is destroyed here, a
    // shared one goes back to the database.
    if (between)
        sqlite3_finalize(stmt);
    else
        db.release(stmt);
    if (stmt && rc == SQLITE_DONE)
        return true;
    texts.clear();
    if (error)
        *error = st.error;
    if (code)
        *code = st.code;
    return false;
}

void Recordset::close()
{
    open_ = false;
    names_.clear();
    types_.clear();
    index_.clear();
    rows_.clear();
    row_ = 0;
}

QVariant Recordset::field(int index) const
{
    // MoveNext has no upper bound, so the cursor may stand beyond the last row; atEnd catches that
    // as well as a closed set.
    if (atEnd() || index < 0 || index >= int(names_.size()))
        return QVariant();
    return rows_[size_t(row_)][size_t(index)];
}

QVariant Recordset::field(const QString& name) const
{
    const auto it = index_.constFind(name.toLower());
    if (it == index_.constEnd())
        return QVariant();
    return field(it.value());
}

} // namespace core
