#include "storagefixture.h"

#include "core/storage/filesafety.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

using namespace core;
using storagetest::StorageTest;

namespace {

// A null is turned into the empty value of its column type: 0 for the number and bit types, an
// empty string for the text and date types. The type name is matched without regard to case, as
// "Bit" and "SMALLINT" show.
TEST(FieldValue, FollowsTheTypeTable)
{
    struct Case
    {
        QVariant value;
        const char* type;
        QVariant expected;
    };
    const Case cases[] = {
        {QVariant(), "int", QVariant(qlonglong(0))},
        {QVariant(), "SMALLINT", QVariant(qlonglong(0))},
        {QVariant(qlonglong(7)), "int", QVariant(qlonglong(7))},
        {QVariant(), "VARCHAR", QVariant(QString())},
        {QVariant(), "ntext", QVariant(QString())},
        {QVariant(), "datetime", QVariant(QString())},
        {QVariant(QStringLiteral("x")), "text", QVariant(QStringLiteral("x"))},
        {QVariant(true), "bit", QVariant(1)},
        {QVariant(false), "Bit", QVariant(0)},
        {QVariant(), "bit", QVariant(0)},
    };
    for (const Case& c : cases) {
        const QVariant got = FieldValue(c.value, QLatin1String(c.type));
        // Text and nullness are compared, not the stored C++ type, so a bit that comes back as an
        // int and one that comes back as a longer integer both match the expected 1.
        EXPECT_EQ(got.toString(), c.expected.toString()) << c.type;
        EXPECT_EQ(got.isNull(), c.expected.isNull()) << c.type;
    }
    // A type name outside the table gives an invalid variant whether there is a value or not. That
    // differs from a null of a known type, which becomes a usable zero or empty string.
    EXPECT_FALSE(FieldValue(QVariant(5), QStringLiteral("money")).isValid());
    EXPECT_FALSE(FieldValue(QVariant(), QStringLiteral("money")).isValid());
}

TEST_F(StorageTest, AggregateOverNoRowsIsOneNullRowThatReadsAsZero)
{
    Recordset rs;
    ASSERT_TRUE(
        OpenRecordset(rs, QStringLiteral("SELECT MAX(displayorder) FROM book_novelcontent"), ctx->DBConnection));
    // In SQL an aggregate without GROUP BY yields a row even over an empty table. A caller
    // therefore cannot use atEnd to learn that there are no chapters; it gets a null field, which
    // FieldInt reads as 0.
    ASSERT_FALSE(rs.atEnd());
    EXPECT_TRUE(rs.field(0).isNull());
    EXPECT_EQ(FieldInt(rs.field(0)), 0);
}

TEST_F(StorageTest, RecordSetFieldsAreFoundWithoutRegardToCaseAndListedWithoutRows)
{
    exec(QStringLiteral("INSERT INTO dic_noveltype (DM, MC) VALUES ('01', '玄幻')"));
    Recordset rs;
    ASSERT_TRUE(OpenRecordset(rs, QStringLiteral("SELECT * FROM dic_noveltype"), ctx->DBConnection));
    EXPECT_EQ(rs.field(QStringLiteral("mc")).toString(), QStringLiteral("玄幻"));
    EXPECT_EQ(rs.field(QStringLiteral("DM")).toString(), QStringLiteral("01"));
    // An unknown column name reads as null and does not fail, so a misspelt name looks just like
    // an empty field. Use hasField to tell the two apart.
    EXPECT_TRUE(rs.field(QStringLiteral("nothing")).isNull());
    // The same Recordset is opened again over its earlier result. The query matches no row, yet
    // the columns are known, since they come from the statement and not from a row.
    ASSERT_TRUE(OpenRecordset(rs, QStringLiteral("SELECT * FROM book_novelcontent WHERE id=1"), ctx->DBConnection));
    EXPECT_TRUE(rs.atEnd());
    EXPECT_TRUE(rs.hasField(QStringLiteral("WORDNUMS")));
}

TEST_F(StorageTest, ValuesAreBoundSoQuotesAndSqlInTextAreStoredAsTheyStand)
{
    // Spliced into the statement, this text would end the string literal, close the VALUES list
    // and run a DROP. As a bound value it is plain data and must read back character for
    // character.
    const QString evil = QStringLiteral("O'Brien'); DROP TABLE book_novel; --");
    const SqlStatus st =
        ExecuteSQL(ctx->DBConnection, QStringLiteral("INSERT INTO pri_mynovel (MC, ZZ) VALUES (?, ?)"), {evil, evil});
    ASSERT_TRUE(st.ok);
    EXPECT_GT(st.insertId, 0);
    EXPECT_EQ(value(QStringLiteral("SELECT ZZ FROM pri_mynovel WHERE id=?"), {st.insertId}).toString(), evil);
    // The text read back correctly, but only the table list shows that the DROP inside it never
    // ran.
    QStringList tables;
    GetTableNames(ctx->DBConnection, tables);
    EXPECT_TRUE(tables.contains(QStringLiteral("book_novel")));
}

TEST_F(StorageTest, AFailedStatementShowsTheEnginesDescriptionAndReportsFailure)
{
    const SqlStatus st = ExecuteSQL(ctx->DBConnection, QStringLiteral("selec x"));
    EXPECT_FALSE(st.ok);
    ASSERT_EQ(sink.messages.size(), 1);
    // A faulty statement must not be passed off as a lost connection; the user sees the engine's
    // own description.
    EXPECT_NE(sink.messages[0], kDbConnectionLost);
    EXPECT_TRUE(sink.messages[0].contains(QStringLiteral("syntax error"))) << sink.messages[0].toStdString();

    Recordset rs;
    EXPECT_FALSE(OpenRecordset(rs, QStringLiteral("SELECT * FROM no_such_table"), ctx->DBConnection));
    // After a failed open the record set is closed and already at its end, so a loop that runs
    // until atEnd does nothing even when the caller ignores the result.
    EXPECT_FALSE(rs.isOpen());
    EXPECT_TRUE(rs.atEnd());
    EXPECT_EQ(sink.messages.size(), 2);
}

// A long column is read row by row: it gives what a record set's fields give, and work between its rows may use the
// connection, the same statement text included.
TEST_F(StorageTest, TextColumnReadsAsARecordSetAndLetsTheConnectionWorkBetweenRows)
{
    // Column v has no declared type, so SQLite keeps each value in the form it was bound in. One
    // column can then hold nulls, integers, reals, blobs and text side by side.
    exec(QStringLiteral("CREATE TABLE t (n INTEGER, v)"));
    // One transaction around the 5000 inserts saves a commit for each row. Returning false on a
    // failed insert rolls the whole back and fails the assertion.
    ASSERT_TRUE(InTransaction(ctx->DBConnection, [&] {
        for (int i = 0; i < 5000; ++i) {
            // The remainder of i by 5 picks the kind: null, integer, real, blob, text. Text rows
            // alternate by parity: i = 4 gives "page4996.htm" and i = 9 gives "第4991章 ". As n is
            // 5000 - i, rows go in from the highest n down, and ORDER BY n has to reverse them.
            const QVariant v =
                i % 5 == 0   ? QVariant()
                : i % 5 == 1 ? QVariant(qlonglong(i))
                : i % 5 == 2 ? QVariant(i + 0.5)
                : i % 5 == 3
                    ? QVariant(QByteArray("b") + QByteArray::number(i))
                    : QVariant((i % 2 ? QStringLiteral("第%1章 ") : QStringLiteral("page%1.htm")).arg(5000 - i));
            if (!ctx->DBConnection.exec(QStringLiteral("INSERT INTO t (n, v) VALUES (?, ?)"), {5000 - i, v}).ok)
                return false;
        }
        return true;
    }));
    const QString sql = QStringLiteral("SELECT v FROM t WHERE n > ? ORDER BY n");
    Recordset rs;
    ASSERT_TRUE(OpenRecordset(rs, sql, ctx->DBConnection, {10}));
    QStringList fields;
    for (; !rs.atEnd(); rs.MoveNext())
        fields << FieldText(rs.field(0));
    // n runs from 1 to 5000 and the query asks for n > 10, which leaves 4990 rows.
    ASSERT_EQ(fields.size(), 4990);

    QStringList texts;
    ASSERT_TRUE(ReadTextColumn(texts, sql, ctx->DBConnection, {10}));
    EXPECT_EQ(texts, fields);
    int between = 0;
    // The callback runs while the outer read is still under way. It opens the same SQL text with
    // another bound value (n > 4000, so 1000 rows) and also writes. If both reads shared one
    // running statement, the inner one would disturb the outer one's position or binding, and
    // texts would no longer equal fields.
    ASSERT_TRUE(ReadTextColumn(texts, sql, ctx->DBConnection, {10}, [&] {
        ++between;
        Recordset again;
        EXPECT_TRUE(OpenRecordset(again, sql, ctx->DBConnection, {4000}));
        EXPECT_EQ(again.RecordCount(), 1000);
        exec(QStringLiteral("INSERT INTO dic_noveltype (DM, MC) VALUES (?, 'x')"), {between});
    }));
    EXPECT_EQ(texts, fields);
    // The callback comes between batches of rows, not after each one: 4990 rows give two calls.
    EXPECT_EQ(between, 2);
    EXPECT_TRUE(sink.messages.isEmpty());

    // texts still holds 4990 entries here. A failed read must empty it, so that a caller does not
    // take the old result for a new one.
    EXPECT_FALSE(ReadTextColumn(texts, QStringLiteral("SELECT v FROM no_such_table"), ctx->DBConnection, {}, [] {}));
    EXPECT_TRUE(texts.isEmpty());
    EXPECT_EQ(sink.messages.size(), 1);
}

// A full disk and a database that cannot be written are told apart from a broken connection: the message says what
// failed, and a full disk is said as one, with the database's folder.
TEST_F(StorageTest, AFullDiskAndAReadOnlyDatabaseSayWhatFailed)
{
    struct Case
    {
        const char* setup;
        QString told;
        bool connection; // said as a broken connection too
    } cases[] = {
        // The page limit makes the engine answer as a full disk does.
        {"PRAGMA max_page_count = 1",
         kDbDiskFullReason + QStringLiteral("，请腾出空间后再试：") +
             QDir::toNativeSeparators(QFileInfo(ctx->DBPath).absolutePath()),
         false},
        {"PRAGMA query_only = 1", QStringLiteral("不可写入"), true},
    };
    for (const Case& c : cases) {
        sink.messages.clear();
        // Both limits are lifted before each case sets its own, because they stay on the
        // connection. Without this the second case would still run under the first one's page
        // limit.
        ASSERT_TRUE(ctx->DBConnection.exec(QStringLiteral("PRAGMA max_page_count = 1000000")));
        ASSERT_TRUE(ctx->DBConnection.exec(QStringLiteral("PRAGMA query_only = 0")));
        ASSERT_TRUE(ctx->DBConnection.exec(QString::fromLatin1(c.setup)));
        // SQLite does not lower the page limit below the file's present size, so a limit of 1
        // means no further growth. A text of 100000 characters is larger than any single page and
        // needs new ones.
        const SqlStatus st = ExecuteSQL(ctx->DBConnection, QStringLiteral("INSERT INTO dic_noveltype VALUES (?, ?)"),
                                        {QStringLiteral("99"), QString(100000, QLatin1Char('x'))});
        EXPECT_FALSE(st.ok) << c.setup;
        ASSERT_EQ(sink.messages.size(), 1) << c.setup;
        // The two faults are exact opposites here: the read-only one opens with the connection
        // message and is not recognised as a full disk, while the full disk is recognised and does
        // not mention the connection.
        EXPECT_EQ(sink.messages[0].startsWith(kDbConnectionLost), c.connection) << qPrintable(sink.messages[0]);
        EXPECT_TRUE(sink.messages[0].contains(c.told)) << qPrintable(sink.messages[0]);
        EXPECT_EQ(core::IsDiskFullText(sink.messages[0]), !c.connection) << qPrintable(sink.messages[0]);
    }
    // Only query_only has to be undone; the page limit was already raised at the start of the last
    // round.
    ASSERT_TRUE(ctx->DBConnection.exec(QStringLiteral("PRAGMA query_only = 0")));
}

TEST_F(StorageTest, ALockedOrDamagedDatabaseShowsTheConnectionMessage)
{
    // Another connection holds the write lock; the engine gives up after its busy time-out.
    Database other;
    ASSERT_TRUE(other.open(ctx->DBPath));
    ASSERT_TRUE(other.exec(QStringLiteral("BEGIN EXCLUSIVE")).ok);
    // The short time-out, in milliseconds, keeps the test from waiting long for a lock that is not
    // released until the ROLLBACK below.
    ctx->DBConnection.setBusyTimeout(20);
    const SqlStatus st = ExecuteSQL(ctx->DBConnection, QStringLiteral("INSERT INTO dic_noveltype VALUES ('01','a')"));
    EXPECT_FALSE(st.ok);
    EXPECT_TRUE(st.isConnectionFault());
    ASSERT_EQ(sink.messages.size(), 1);
    EXPECT_EQ(sink.messages[0], kDbConnectionLost);
    // A transaction that cannot begin is reported too, and its work does not run.
    bool ran = false;
    // The lambda assigns and returns true, so the false result can only come from the transaction
    // failing to begin.
    EXPECT_FALSE(InTransaction(ctx->DBConnection, [&] { return ran = true; }));
    EXPECT_FALSE(ran);
    // This is the second message, as the sink was not cleared after the first. value() gives an
    // empty string when there is no such entry, so a missing message fails the comparison instead
    // of stopping the program.
    EXPECT_EQ(sink.messages.value(1), kDbConnectionLost);
    other.exec(QStringLiteral("ROLLBACK"));

    // A closed connection is reported with the same message as a locked one.
    ctx->DBConnection.close();
    sink.messages.clear();
    EXPECT_FALSE(ExecuteSQL(ctx->DBConnection, QStringLiteral("DELETE FROM dic_noveltype")).ok);
    EXPECT_EQ(sink.messages.value(0), kDbConnectionLost);
}

TEST_F(StorageTest, GetTableNamesListsUserTablesOnlyAndKeepsTheListWhenThereAreNone)
{
    // dtproperties is an ordinary table to the engine, but GetTableNames leaves it out by name.
    exec(QStringLiteral("CREATE TABLE dtproperties (x int)"));
    QStringList names;
    GetTableNames(ctx->DBConnection, names);
    EXPECT_EQ(names, (QStringList{QStringLiteral("book_novel"), QStringLiteral("book_novelcontent"),
                                  QStringLiteral("dic_noveltype"), QStringLiteral("pri_mynovel")}));

    Database empty;
    ASSERT_TRUE(empty.create(dir.file(QStringLiteral("empty.db"))));
    // With no tables to list, the caller's list stays as it was. An unchanged list is therefore no
    // sign that those tables exist; pass an empty one to find out.
    QStringList kept{QStringLiteral("old")};
    GetTableNames(empty, kept);
    EXPECT_EQ(kept, QStringList{QStringLiteral("old")});
}

TEST_F(StorageTest, TransactionsNestAndAFailureRollsBackTheWhole)
{
    Database& db = ctx->DBConnection;
    // The inner insert fails because the table does not exist, and the outer work passes that
    // false on. The row '01', inserted successfully before it, must go too, so the count below is
    // 0.
    const bool committed = InTransaction(db, [&] {
        ExecuteSQL(db, QStringLiteral("INSERT INTO dic_noveltype VALUES ('01','a')"));
        return InTransaction(db, [&] { return bool(ExecuteSQL(db, QStringLiteral("INSERT INTO nope VALUES (1)"))); });
    });
    EXPECT_FALSE(committed);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM dic_noveltype")).toInt(), 0);
    EXPECT_TRUE(InTransaction(
        db, [&] { return bool(ExecuteSQL(db, QStringLiteral("INSERT INTO dic_noveltype VALUES ('02','b')"))); }));
    // The count is 1, not 2: only '02' was kept, and the failed nesting left no transaction open
    // that would block this one.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM dic_noveltype")).toInt(), 1);
}

// A statement the engine answers by rolling the whole open transaction back (a full disk): the work that goes on after
// it keeps nothing on its own (each statement would otherwise run and be kept outside the transaction), the transaction
// says it was not committed, and the fault is said once.
TEST_F(StorageTest, AfterTheEngineRollsATransactionBackNothingOfItIsKept)
{
    Database& db = ctx->DBConnection;
    exec(QStringLiteral("INSERT INTO dic_noveltype (DM, MC) VALUES ('01', '玄幻')"));
    // No page more for the file: a row that needs one fails as on a full disk.
    ASSERT_TRUE(db.exec(QStringLiteral("PRAGMA max_page_count = %1")
                            .arg(value(QStringLiteral("PRAGMA page_count")).toInt())));
    sink.messages.clear();
    SqlStatus after;
    // The work returns true although its first statement failed. The result must still be false,
    // so InTransaction cannot rely on the callback's answer alone.
    const bool committed = InTransaction(db, [&] {
        EXPECT_FALSE(ExecuteSQL(db, QStringLiteral("INSERT INTO dic_noveltype VALUES ('02', ?)"),
                                {QString(100000, QLatin1Char('x'))}));
        // A caller that goes on past a failed statement, as a run over many rows does.
        after = ExecuteSQL(db, QStringLiteral("UPDATE dic_noveltype SET MC='仙侠' WHERE DM='01'"));
        return true;
    });
    ASSERT_TRUE(db.exec(QStringLiteral("PRAGMA max_page_count = 1000000")));
    EXPECT_FALSE(committed);
    EXPECT_FALSE(after.ok);
    // The UPDATE came after the rollback. Had it run outside the transaction, it would have been
    // kept and this would read 仙侠.
    EXPECT_EQ(value(QStringLiteral("SELECT MC FROM dic_noveltype WHERE DM='01'")).toString(), QStringLiteral("玄幻"));
    EXPECT_EQ(sink.messages.size(), 1) << qPrintable(sink.messages.join('|'));
    // The next transaction is whole again.
    EXPECT_TRUE(InTransaction(
        db, [&] { return bool(ExecuteSQL(db, QStringLiteral("UPDATE dic_noveltype SET MC='仙侠' WHERE DM='01'"))); }));
    EXPECT_EQ(value(QStringLiteral("SELECT MC FROM dic_noveltype WHERE DM='01'")).toString(), QStringLiteral("仙侠"));
}

TEST(ConnectDatabase, RefusesMissingForeignAndDamagedFilesWithoutTouchingThem)
{
    testsupport::TempDataDir dir;
    Database db;
    QString connStr;
    const QString missing = dir.file(QStringLiteral("missing.mdb"));
    EXPECT_FALSE(ConnectDatabase(db, missing, QStringLiteral("Access"), {}, {}, {}, connStr));
    // SQLite can create a file on opening it, so a refused connection must also leave no new empty
    // database behind.
    EXPECT_FALSE(QFile::exists(missing));

    // The length of 20 is given because the header starts with a zero byte, and a plain C string
    // would end there: 4 bytes, 15 letters and a closing zero.
    const QByteArray jet = QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) + QByteArray(2000, '\x42');
    dir.write(QStringLiteral("jet.mdb"), jet);
    EXPECT_FALSE(
        ConnectDatabase(db, dir.file(QStringLiteral("jet.mdb")), QStringLiteral("Access"), {}, {}, {}, connStr));
    EXPECT_EQ(dir.read(QStringLiteral("jet.mdb")), jet);

    const QString good = dir.file(QStringLiteral("pim.mdb"));
    ASSERT_TRUE(storagetest::makeDatabase(good));
    // The file is the one accepted just below; the database type alone causes the refusal.
    EXPECT_FALSE(ConnectDatabase(db, good, QStringLiteral("Oracle"), {}, {}, {}, connStr));
    EXPECT_TRUE(ConnectDatabase(db, good, QStringLiteral("Access"), QStringLiteral("admin"), QStringLiteral("pw"), {},
                                connStr));
    // The connection string carries the path only; the user name and password passed in do not
    // appear in it.
    EXPECT_EQ(connStr, QStringLiteral("Data Source=") + good + QLatin1Char(';'));
    EXPECT_EQ(storagetest::scalar(db, QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    Database second;
    // The string is enough to open a second connection while the first is still open.
    EXPECT_TRUE(OpenConnection(connStr, second));
}

} // namespace

namespace {

TEST_F(StorageTest, AStatementRunAgainAfterTheTableChangedSeesTheNewColumns)
{
    Recordset rs;
    ASSERT_TRUE(OpenRecordset(rs, QStringLiteral("SELECT * FROM dic_noveltype"), ctx->DBConnection));
    EXPECT_EQ(rs.fieldCount(), 2);
    exec(QStringLiteral("ALTER TABLE dic_noveltype ADD COLUMN Extra int"));
    // The statement text is the same as before the ALTER. Column information kept from the first
    // run would still show two columns and miss the new one.
    ASSERT_TRUE(OpenRecordset(rs, QStringLiteral("SELECT * FROM dic_noveltype"), ctx->DBConnection));
    EXPECT_TRUE(rs.hasField(QStringLiteral("extra")));
}

} // namespace

namespace {

TEST(WriteAheadLog, IsCopiedBackBesideTheCommitsAndNothingIsLost)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("log.db");
    // Tied to the checkpoint constant, so the loop still passes the checkpoint threshold several
    // times if that constant changes.
    const int rows = 6 * Database::kCheckpointPages;
    {
        // The inner block closes this connection before the file is opened again. The log's size
        // has to be measured inside it, since SQLite normally removes the log when the last
        // connection closes.
        Database db;
        ASSERT_TRUE(db.create(path));
        ASSERT_TRUE(db.useWriteAheadLog());
        ASSERT_TRUE(db.exec("create table t(n integer, body blob)").ok);
        const QByteArray body(3000, 'x'); // about a page a commit
        // There is no surrounding transaction, so each insert is a commit of its own and adds to
        // the log.
        for (int n = 0; n < rows; ++n)
            ASSERT_TRUE(db.exec("insert into t values(?, ?)", {n, body}).ok) << n;
        // The copies ran: the log started over instead of holding every commit (three pages or more each).
        EXPECT_LT(QFileInfo(path + "-wal").size(), qint64(Database::kCheckpointPages) * (Database::kInlineFactor + 2) * 4200);
    }
    Database again;
    ASSERT_TRUE(again.open(path));
    Recordset rs;
    ASSERT_TRUE(rs.open(again, "select count(*), sum(n) from t"));
    EXPECT_EQ(rs.field(0).toInt(), rows);
    // The values 0 to rows - 1 add up to rows * (rows - 1) / 2; six rows would give 15. The sum
    // catches a lost row made up for by a doubled one, which the count would miss. The product is
    // taken in 64 bits so that it cannot overflow an int.
    EXPECT_EQ(rs.field(1).toLongLong(), qint64(rows) * (rows - 1) / 2);
}

} // namespace
