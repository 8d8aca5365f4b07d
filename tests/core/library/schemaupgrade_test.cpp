/*
 * Checks that a library with an older table layout is brought up to date when UpgradeDatabase
 * runs, and that one already up to date is left untouched. Each test creates a database file from
 * a schema text, opens it, plants rows and then upgrades. Two measures show whether anything
 * happened: a dump of the schema, and SQLite's count of changed rows. The numbering of display
 * orders is tied to adding the column, so a failure there must undo both.
 */
#include "core/storage/storagefixture.h"

#include "core/library/schemaupgrade.h"

#include <sqlite3.h>

using namespace core;

namespace {

// A library as the oldest versions left it: only the base columns.
const char* const kBaseSchema = R"(
CREATE TABLE book_novel (NovelID TEXT PRIMARY KEY, NovelName TEXT, Author TEXT, bIsEnd TEXT, ListUrl TEXT,
    ListStart TEXT, ListEnd TEXT, ContentStart TEXT, ContentEnd TEXT);
CREATE TABLE book_novelcontent (id INTEGER PRIMARY KEY AUTOINCREMENT, NovelID TEXT, Title TEXT, ComeFrom TEXT,
    DownDate TEXT, DownTime TEXT, bIsRead TEXT);
CREATE TABLE dic_noveltype (DM TEXT PRIMARY KEY, MC TEXT);
CREATE TABLE pri_mynovel (id INTEGER PRIMARY KEY AUTOINCREMENT, MC TEXT, LB TEXT, ZZ TEXT, WJLJ TEXT, SM TEXT);
)";

class SchemaUpgrade : public ::testing::Test
{
protected:
    // Must be called first in a test: it creates the context, builds the database file and then
    // connects to it. The message sink is set before the upgrade so that its errors can be read
    // back.
    void open(const QString& schema)
    {
        ctx = std::make_unique<ProgramContext>(dir.path());
        ctx->setMessageSink(&sink);
        ASSERT_TRUE(storagetest::makeDatabase(ctx->DBPath, schema));
        ASSERT_TRUE(ctx->DBConnection.open(ctx->DBPath));
    }
    void exec(const QString& sql) { ASSERT_TRUE(ctx->DBConnection.exec(sql).ok) << sql.toStdString(); }
    // Gives one "name:sql" line per schema object, sorted by name so that two dumps compare
    // directly. The colon lets a search match a whole name. Indexes SQLite makes by itself have no
    // SQL text; the joined value is then NULL and adds an empty line.
    QString schemaDump()
    {
        Recordset rs;
        rs.open(ctx->DBConnection, QStringLiteral("SELECT name || ':' || sql FROM sqlite_master ORDER BY name"));
        QStringList out;
        for (; !rs.atEnd(); rs.MoveNext())
            out << rs.field(0).toString();
        return out.join(QLatin1Char('\n'));
    }
    // Counts the rows inserted, updated or deleted since the connection opened. Adding columns
    // does not raise it, which the test with the empty library relies on, so a difference means
    // that row data was written.
    int changes() { return sqlite3_total_changes(ctx->DBConnection.handle()); }

    // Members are destroyed in reverse order: the context goes first, with its open database, then
    // the sink it points to, and the folder holding the file last.
    testsupport::TempDataDir dir;
    RecordingMessageSink sink;
    std::unique_ptr<ProgramContext> ctx;
};

TEST_F(SchemaUpgrade, OldLibraryGainsEveryColumnAndNumbersItsDisplayOrders)
{
    open(QString::fromLatin1(kBaseSchema));
    // Two categories are not known to the old schema; novels are numbered over all novels in id order.
    exec(QStringLiteral("INSERT INTO book_novel (NovelID, NovelName) VALUES ('000002','b'), ('000001','a')"));
    // The ids are out of order and mixed between novels. Numbering runs per novel by id: 3, 7, 12
    // of novel 000001 become 1, 2, 3, and 5 of novel 000002 starts again at 1. Chapter 9 names a
    // novel that does not exist.
    exec(QStringLiteral(
        "INSERT INTO book_novelcontent (id, NovelID, Title) VALUES "
        "(7,'000001','x'), (3,'000001','y'), (12,'000001','z'), (5,'000002','p'), (9,'000404','orphan')"));
    ASSERT_TRUE(UpgradeDatabase(*ctx));
    EXPECT_TRUE(sink.messages.isEmpty()) << sink.messages.join(QLatin1Char('|')).toStdString();

    Recordset rs;
    ASSERT_TRUE(
        rs.open(ctx->DBConnection, QStringLiteral("SELECT id, displayorder FROM book_novelcontent ORDER BY id")));
    // Keeps the order as a QVariant, because an int would turn the orphan's NULL into 0.
    QList<QPair<int, QVariant>> orders;
    for (; !rs.atEnd(); rs.MoveNext())
        orders.append({rs.field(0).toInt(), rs.field(1)});
    ASSERT_EQ(orders.size(), 5);
    EXPECT_EQ(orders[0].second.toInt(), 1); // id 3
    EXPECT_EQ(orders[1].second.toInt(), 1); // id 5, the other novel
    EXPECT_EQ(orders[2].second.toInt(), 2); // id 7
    EXPECT_TRUE(orders[3].second.isNull()); // id 9 belongs to no novel
    EXPECT_EQ(orders[4].second.toInt(), 3); // id 12

    EXPECT_EQ(storagetest::scalar(ctx->DBConnection,
                                  QStringLiteral("SELECT Displayorder FROM book_novel WHERE NovelID='000001'"))
                  .toInt(),
              1);
    // Novel 000002 was inserted first but gets 2, so the id decides and not the order of
    // insertion.
    EXPECT_EQ(storagetest::scalar(ctx->DBConnection,
                                  QStringLiteral("SELECT Displayorder FROM book_novel WHERE NovelID='000002'"))
                  .toInt(),
              2);
    ASSERT_TRUE(rs.open(ctx->DBConnection, QStringLiteral("SELECT * FROM book_novel")));
    for (const char* column :
         {"NeedDelStr", "LB", "Displayorder", "VolumeStart", "VolumeEnd", "NeedDelUrl", "Brief", "BookImg"})
        EXPECT_TRUE(rs.hasField(QLatin1String(column))) << column;
    ASSERT_TRUE(rs.open(ctx->DBConnection, QStringLiteral("SELECT * FROM book_novelcontent")));
    EXPECT_TRUE(rs.hasField(QStringLiteral("Volume")));
    EXPECT_TRUE(rs.hasField(QStringLiteral("WordNums")));
    // An update finds the chapters waiting for their text through an index of its own.
    EXPECT_TRUE(schemaDump().contains(QStringLiteral("book_novelcontent_waiting:")));

    // A second run finds every column and changes nothing.
    const QString before = schemaDump();
    // Taken after the first upgrade, whose numbering did write rows.
    const int changed = changes();
    ASSERT_TRUE(UpgradeDatabase(*ctx));
    EXPECT_EQ(schemaDump(), before);
    EXPECT_EQ(changes(), changed);
}

TEST_F(SchemaUpgrade, EmptyLibraryGainsColumnsWithoutNumbering)
{
    open(QString::fromLatin1(kBaseSchema));
    const int changed = changes();
    ASSERT_TRUE(UpgradeDatabase(*ctx));
    EXPECT_EQ(changes(), changed);
    Recordset rs;
    ASSERT_TRUE(rs.open(ctx->DBConnection, QStringLiteral("SELECT * FROM book_novelcontent")));
    EXPECT_TRUE(rs.hasField(QStringLiteral("displayorder")));
}

TEST_F(SchemaUpgrade, AColumnUnderAnotherLetterCaseIsLeftAlone)
{
    QString schema = QString::fromLatin1(kBaseSchema);
    // SQLite compares column names without case, so adding displayorder beside DISPLAYORDER would
    // fail as a duplicate.
    schema.replace(QStringLiteral("bIsRead TEXT)"), QStringLiteral("bIsRead TEXT, DISPLAYORDER int)"));
    open(schema);
    exec(QStringLiteral("INSERT INTO book_novel (NovelID) VALUES ('000001')"));
    // 40 is a value that numbering would not give, since a single chapter would get 1. Finding it
    // afterwards shows that an existing column is not numbered again.
    exec(QStringLiteral("INSERT INTO book_novelcontent (NovelID, DISPLAYORDER) VALUES ('000001', 40)"));
    ASSERT_TRUE(UpgradeDatabase(*ctx));
    EXPECT_EQ(
        storagetest::scalar(ctx->DBConnection, QStringLiteral("SELECT displayorder FROM book_novelcontent")).toInt(),
        40);
}

TEST_F(SchemaUpgrade, TheShippedSchemaPassesUnchanged)
{
    // Ties the two places that define the tables: a column or index added to the upgrade but not
    // to this schema makes the dump differ.
    open(storagetest::schemaText());
    const QString before = schemaDump();
    const int changed = changes();
    ASSERT_TRUE(UpgradeDatabase(*ctx));
    EXPECT_EQ(schemaDump(), before);
    EXPECT_EQ(changes(), changed);
    EXPECT_TRUE(sink.messages.isEmpty());
}

TEST_F(SchemaUpgrade, AFailedNumberingLeavesTheColumnMissingForTheNextStart)
{
    open(QString::fromLatin1(kBaseSchema));
    exec(QStringLiteral("INSERT INTO book_novel (NovelID) VALUES ('000001')"));
    // The trigger below fires once per updated row, so there must be a chapter, and a novel it
    // belongs to, for the numbering to fail.
    exec(QStringLiteral("INSERT INTO book_novelcontent (NovelID) VALUES ('000001')"));
    // A trigger stands in for a write that fails half-way.
    exec(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE UPDATE ON book_novelcontent BEGIN SELECT RAISE(ABORT, 'no'); END"));
    EXPECT_FALSE(UpgradeDatabase(*ctx));
    EXPECT_EQ(sink.messages.value(0), QStringLiteral("no"));
    Recordset rs;
    ASSERT_TRUE(rs.open(ctx->DBConnection, QStringLiteral("SELECT * FROM book_novelcontent")));
    // The new column has to go together with the failed numbering. If it stayed, the next start
    // would find it present, skip the numbering and leave the chapters without an order.
    EXPECT_FALSE(rs.hasField(QStringLiteral("displayorder")));
    EXPECT_TRUE(rs.hasField(QStringLiteral("Volume"))); // the later steps still ran
}

} // namespace
