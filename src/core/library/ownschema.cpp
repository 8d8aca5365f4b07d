/*
 * Finds the first thing in an SQLite database that the program's own schema would not have made.
 * Difference walks sqlite_master and checks each entry against reference(), which holds the
 * definitions read once from a temporary in-memory database. Definitions are compared as tokens,
 * not as text: tokensOf splits a statement, tableOf sorts a table's tokens into columns,
 * constraints and tail, and tableDifference compares two such tables, asking
 * UpgradeColumnDefinition about columns that deviate or are absent. The walk sees only what the
 * database holds, so a missing table or index is not reported.
 */
#include "core/library/ownschema.h"

#include "core/storage/dbaccess.h"
#include "core/library/schemaupgrade.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <sqlite3.h>

namespace core::ownschema {

// There is no IF NOT EXISTS here, so running this on an existing table fails; Made tells
// beforehand whether it is there. The text also feeds reference(), so after a change to its
// columns, tables made from the earlier text count as different.
const char* const kShowTopTable = "CREATE TABLE book_showtop (id INTEGER PRIMARY KEY AUTOINCREMENT, theType TEXT NOT "
                                  "NULL COLLATE NOCASE, displayorder INTEGER NOT NULL, Name TEXT NOT NULL, url TEXT "
                                  "NOT NULL)";
// The two-column key allows one row per novel and address, and NOCASE treats addresses that differ
// only in ASCII letter case as the same. SQLite drops IF NOT EXISTS from the text it stores, so
// the clause does not disturb a comparison.
const char* const kFailedChapterTable =
    "CREATE TABLE IF NOT EXISTS book_failedchapter (NovelID TEXT COLLATE NOCASE, ComeFrom TEXT COLLATE NOCASE, Title "
    "TEXT, Reason TEXT, Fails int, FailDate TEXT, FailTime TEXT, PRIMARY KEY (NovelID, ComeFrom))";
const char* const kFailedContentsTable = "CREATE TABLE IF NOT EXISTS book_failedcontents (NovelID TEXT COLLATE NOCASE "
                                         "PRIMARY KEY, Reason TEXT, FailDate TEXT, FailTime TEXT)";
const char* const kContentsBehindTable = "CREATE TABLE IF NOT EXISTS book_contentsbehind (NovelID TEXT COLLATE "
                                         "NOCASE PRIMARY KEY, Generation int, Reason TEXT)";
const char* const kListDigestTable = "CREATE TABLE IF NOT EXISTS book_listdigest (NovelID TEXT COLLATE NOCASE "
                                     "PRIMARY KEY, Digest BLOB)";
const char* const kWriterTable = "create table book_Writer (id integer primary key autoincrement, NovelID varchar(6) "
                                 "not null collate nocase, topid int null, displayorder int not null, Title "
                                 "varchar(250) not null, iType int not null, url varchar(250) null, Remark text null)";

bool Made(Database& db, const QString& table)
{
    // This comparison respects letter case, so the name must be spelt as in the CREATE statement:
    // "book_Writer", not "book_writer". A failed query gives false too.
    Recordset rs;
    return OpenRecordset(rs, QStringLiteral("select 1 from sqlite_master where type='table' and name=?"), db,
                         {table}) &&
           !rs.atEnd();
}

namespace {

const char kSchemaSql[] =
#include "core/library/schemasql.inc"
    ;

// SQLite's own tables, as SQLite makes them: the id sequences and the statistics ANALYZE or PRAGMA optimize keep.
const char* const kSqliteTables[] = {"CREATE TABLE sqlite_sequence(name,seq)",
                                     "CREATE TABLE sqlite_stat1(tbl,idx,stat)",
                                     "CREATE TABLE sqlite_stat4(tbl,idx,neq,nlt,ndlt,sample)"};

using Tokens = QStringList;

bool identStart(QChar c)
{
    // SQLite accepts any character from 0x80 up in a bare name, so a Chinese name stays one token.
    return c.isLetter() || c == u'_' || c.unicode() >= 0x80;
}

bool identPart(QChar c)
{
    return identStart(c) || c.isDigit() || c == u'$';
}

// A statement as SQLite reads it: words and quoted names in lower case (names compare without case) unless asked to
// keep it, string literals and numbers as written, comments and blanks gone.
Tokens tokensOf(const QString& sql, bool lower = true)
{
    // Both "NovelID" VARCHAR(6) and novelid varchar( 6 ) give the tokens novelid, varchar, (, 6,
    // ). Every branch moves i forward, which is what ends the loop.
    Tokens out;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            while (i < n && sql[i] != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            // A quote doubled inside stands for itself; a bracketed name ends at its bracket.
            const QChar close = c == u'[' ? QChar(u']') : c;
            QString text;
            qsizetype j = i + 1;
            for (; j < n; ++j) {
                if (sql[j] != close) {
                    text += sql[j];
                } else if (close != u']' && j + 1 < n && sql[j + 1] == close) {
                    text += close;
                    ++j;
                } else {
                    break;
                }
            }
            // A literal gets its quotes back and keeps its case, so the default 'abc' cannot equal
            // a name abc. Quoted names lose their quotes and match the bare spelling.
            out << (c == u'\'' ? QLatin1Char('\'') + text + QLatin1Char('\'') : lower ? text.toLower() : text);
            i = j + 1;
        } else if (identStart(c)) {
            qsizetype j = i;
            while (j < n && identPart(sql[j]))
                ++j;
            out << (lower ? sql.mid(i, j - i).toLower() : sql.mid(i, j - i));
            i = j;
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && sql[i + 1].isDigit())) {
            // A sign belongs to the number only right after an e: 1e-5 is one token, 1-5 is three.
            qsizetype j = i;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == u'.' ||
                             ((sql[j] == u'+' || sql[j] == u'-') && (sql[j - 1] == u'e' || sql[j - 1] == u'E'))))
                ++j;
            out << sql.mid(i, j - i).toLower();
            i = j;
        } else {
            static const QStringList pairs = {QStringLiteral("||"), QStringLiteral("<="), QStringLiteral(">="),
                                              QStringLiteral("<>"), QStringLiteral("!="), QStringLiteral("=="),
                                              QStringLiteral("<<"), QStringLiteral(">>")};
            const QString two = sql.mid(i, 2);
            if (pairs.contains(two)) {
                out << two;
                i += 2;
            } else {
                out << QString(c);
                ++i;
            }
        }
    }
    return out;
}

// A table's definition: its columns by name (what follows each name), its table constraints, and what follows the
// closing parenthesis (WITHOUT ROWID, STRICT).
struct Table
{
    QString name;
    QStringList columnOrder;          // in lower case
    QHash<QString, QString> spelling; // each column's name as the table spells it
    QHash<QString, Tokens> columns;
    QList<Tokens> constraints;
    Tokens tail;
    bool valid = false;
};

Table tableOf(const QString& sql)
{
    Table t;
    const Tokens tokens = tokensOf(sql);
    // Lowering the case neither adds nor drops tokens, so an index into one list fits the other;
    // this one supplies the column names as written.
    const Tokens spelt = tokensOf(sql, false);
    const qsizetype open = tokens.indexOf(QStringLiteral("("));
    if (open < 3 || tokens[0] != QLatin1String("create") || tokens[1] != QLatin1String("table"))
        return t;
    t.name = tokens[open - 1];
    Tokens item;
    qsizetype itemStart = open + 1;
    int depth = 0;
    qsizetype i = open + 1;
    // Files the collected item: "NovelID varchar(6) not null" becomes column novelid with the
    // tokens after the name, and an item opening with a constraint word is kept whole. An empty
    // item or a repeated column gives false, which leaves the table invalid.
    auto take = [&] {
        if (item.isEmpty())
            return false;
        static const QStringList constraintWords = {QStringLiteral("constraint"), QStringLiteral("primary"),
                                                    QStringLiteral("unique"), QStringLiteral("check"),
                                                    QStringLiteral("foreign")};
        if (constraintWords.contains(item.first())) {
            t.constraints << item;
        } else {
            const QString column = item.takeFirst();
            if (t.columns.contains(column))
                return false;
            t.columnOrder << column;
            t.spelling.insert(column, spelt.value(itemStart));
            t.columns.insert(column, item);
        }
        item.clear();
        return true;
    };
    for (; i < tokens.size(); ++i) {
        const QString& tok = tokens[i];
        if (tok == QLatin1String("(")) {
            ++depth;
        } else if (tok == QLatin1String(")")) {
            // Depth counts inner parentheses only, so at 0 this one closes the definition. The
            // comma in PRIMARY KEY (NovelID, ComeFrom) sits at depth 1 and splits nothing.
            if (depth == 0)
                break;
            --depth;
        } else if (tok == QLatin1String(",") && depth == 0) {
            if (!take())
                return t;
            itemStart = i + 1;
            continue;
        }
        item << tok;
    }
    // No comma follows the last item, so it is taken here. Running out of tokens first means the
    // closing parenthesis never came.
    if (i >= tokens.size() || !take())
        return t;
    t.tail = tokens.mid(i + 1);
    t.valid = true;
    return t;
}

// The program's own tables and indexes, read once from a database made in memory from the schema and the tables
// made on demand, so both sides of a comparison are written back by SQLite the same way.
struct Reference
{
    QHash<QString, Table> tables;
    QHash<QString, Tokens> indexes;
};

const Reference& reference()
{
    // Built on the first call and kept until the program ends, so later comparisons cost no second
    // in-memory database.
    static const Reference ref = [] {
        Reference r;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            for (const char* sql : {kSchemaSql, kShowTopTable, kFailedChapterTable, kFailedContentsTable,
                                    kContentsBehindTable, kListDigestTable, kWriterTable})
                sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL", -1, &stmt,
                                   nullptr) == SQLITE_OK) {
                while (sqlite3_step(stmt) == SQLITE_ROW) {
                    const QString type = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
                    const QString name =
                        QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1))).toLower();
                    const QString sql = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2)));
                    if (type == QLatin1String("table"))
                        r.tables.insert(name, tableOf(sql));
                    else if (type == QLatin1String("index"))
                        r.indexes.insert(name, tokensOf(sql));
                }
            }
            // Must come before the close, since sqlite3_close refuses a connection that still has
            // open statements. After a failed prepare stmt is null, and finalizing null does
            // nothing.
            sqlite3_finalize(stmt);
        }
        sqlite3_close(db);
        // SQLite reserves names starting with sqlite_, so these tables cannot be made by a
        // statement and are parsed from text. Without them a database that has run ANALYZE would
        // be reported.
        for (const char* sql : kSqliteTables) {
            const Table t = tableOf(QString::fromLatin1(sql));
            r.tables.insert(t.name, t);
        }
        return r;
    }();
    return ref;
}

QString columnWord(const QString& table, const QString& column)
{
    return QStringLiteral("字段 %1.%2").arg(table, column);
}

// How the table differs from the program's own of that name ("" when it does not): a column, or the table itself
// for its constraints and options.
QString tableDifference(const QString& name, const QString& sql, const Table& own)
{
    const Table t = tableOf(sql);
    if (!t.valid)
        return QStringLiteral("数据表 ") + name;
    // Columns are looked up by name, so their order does not matter. They are checked before the
    // table-wide parts, so that the answer names a single column where it can.
    for (const QString& column : t.columnOrder) {
        const QString spelt = t.spelling.value(column);
        const auto it = own.columns.constFind(column);
        if (it == own.columns.constEnd())
            return columnWord(name, spelt);
        if (t.columns[column] == *it)
            continue;
        // An older library's column as the upgrade added it.
        const QString upgraded = UpgradeColumnDefinition(name, column);
        // t.columns holds what follows a column's name, so mid(1) drops the name from the
        // upgrade's definition before the two are compared.
        if (upgraded.isEmpty() || tokensOf(upgraded).mid(1) != t.columns[column])
            return columnWord(name, spelt);
    }
    // A column the database lacks passes only if the upgrade has a definition for it. Its spelling
    // comes from `own`, the only side that has it.
    for (const QString& column : own.columnOrder)
        if (!t.columns.contains(column) && UpgradeColumnDefinition(name, column).isEmpty())
            return columnWord(name, own.spelling.value(column));
    if (t.tail != own.tail || t.constraints.size() != own.constraints.size())
        return QStringLiteral("数据表 ") + name;
    for (const Tokens& constraint : t.constraints)
        if (!own.constraints.contains(constraint))
            return QStringLiteral("数据表 ") + name;
    return QString();
}

} // namespace

QString Difference(sqlite3* db)
{
    const Reference& own = reference();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT type, name, sql FROM sqlite_master", -1, &stmt, nullptr) != SQLITE_OK)
        return QStringLiteral("无法读取的结构");
    QString difference;
    int rc = SQLITE_ROW;
    // The text is tested first, so a hit ends the walk before another step and the first deviation
    // met is the one reported.
    while (difference.isEmpty() && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const auto text = [stmt](int column) {
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)));
        };
        const QString type = text(0);
        const QString name = text(1);
        const QString sql = text(2);
        const QString key = name.toLower();
        if (type == QLatin1String("trigger")) {
            // The reference collects only tables and indexes, so any trigger or view counts as
            // foreign, whatever it does.
            difference = QStringLiteral("触发器 ") + name;
        } else if (type == QLatin1String("view")) {
            difference = QStringLiteral("视图 ") + name;
        } else if (type == QLatin1String("index")) {
            // The indexes of a table's keys come with its definition, compared there.
            if (key.startsWith(QLatin1String("sqlite_autoindex_")) && sqlite3_column_type(stmt, 2) == SQLITE_NULL)
                continue;
            // Found by name, then compared by tokens: an index of the same name over other columns
            // is reported, one that differs only in spacing or the case of names is not.
            const auto it = own.indexes.constFind(key);
            if (it == own.indexes.constEnd() || tokensOf(sql) != *it)
                difference = QStringLiteral("索引 ") + name;
        } else if (type == QLatin1String("table")) {
            const auto it = own.tables.constFind(key);
            difference =
                it == own.tables.constEnd() ? QStringLiteral("数据表 ") + name : tableDifference(name, sql, *it);
        } else {
            difference = type + QLatin1Char(' ') + name;
        }
    }
    // rc is SQLITE_DONE only after the last row. Any other code means the walk broke off, and an
    // empty answer would then vouch for entries that were never read.
    if (difference.isEmpty() && rc != SQLITE_DONE)
        difference = QStringLiteral("无法读取的结构");
    sqlite3_finalize(stmt);
    return difference;
}

} // namespace core::ownschema
