#include "core/schemaupgrade.h"

#include "core/dbaccess.h"
#include "core/programcontext.h"

namespace core {

namespace {

struct AddedColumn
{
    const char* name;
    const char* alter;
};

// Adds a display-order column and numbers it in one transaction, so a failure leaves the column missing and the
// next start tries again instead of keeping an unnumbered column.
bool addNumberedColumn(Database& db, const QString& alter, const QString& walk, const QString& update)
{
    return InTransaction(db, [&] {
        if (!ExecuteSQL(db, alter))
            return false;
        Recordset rows;
        if (!OpenRecordset(rows, walk, db))
            return false;
        QString group;
        qint64 number = 0;
        const bool grouped = rows.fieldCount() > 1;
        for (; !rows.atEnd(); rows.MoveNext()) {
            if (grouped) {
                const QString owner = rows.field(1).toString();
                if (number == 0 || owner != group) {
                    group = owner;
                    number = 0;
                }
            }
            ++number;
            if (!ExecuteSQL(db, update, {number, rows.field(0)}))
                return false;
        }
        return true;
    });
}

} // namespace

bool UpgradeDatabase(ProgramContext& ctx)
{
    Database& db = ctx.DBConnection;
    bool ok = true;

    // The field list is there whether or not the row exists.
    if (!OpenRecordset(ctx.SharedRecordset1, QStringLiteral("SELECT * FROM book_NovelContent WHERE id=1"), db))
        return false;
    const bool hasChapterOrder = ctx.SharedRecordset1.hasField(QStringLiteral("displayorder"));
    const bool hasVolume = ctx.SharedRecordset1.hasField(QStringLiteral("Volume"));
    const bool hasWordNums = ctx.SharedRecordset1.hasField(QStringLiteral("WordNums"));
    ctx.SharedRecordset1.close();

    if (!hasChapterOrder) {
        // Chapters are numbered 1, 2, 3 … per novel in id order, novels taken in id order.
        ok &= addNumberedColumn(
            db, QStringLiteral("ALTER TABLE book_NovelContent ADD COLUMN displayorder int"),
            QStringLiteral("SELECT c.id, c.NovelID FROM book_NovelContent c JOIN book_novel n ON n.NovelID = c.NovelID "
                           "ORDER BY n.NovelID, c.id"),
            QStringLiteral("UPDATE book_NovelContent SET Displayorder=? WHERE id=?"));
    }
    if (!hasVolume)
        ok &= bool(ExecuteSQL(db, QStringLiteral("ALTER TABLE book_NovelContent ADD COLUMN Volume varchar(250)")));
    if (!hasWordNums)
        ok &= bool(ExecuteSQL(db, QStringLiteral("ALTER TABLE book_NovelContent ADD COLUMN WordNums int")));

    if (!OpenRecordset(ctx.SharedRecordset1, QStringLiteral("SELECT * FROM book_Novel WHERE NovelID='000001'"), db))
        return false;
    static const AddedColumn novelColumns[] = {
        {"NeedDelStr", "ALTER TABLE book_Novel ADD COLUMN NeedDelStr varchar(250)"},
        {"LB", "ALTER TABLE book_Novel ADD COLUMN LB varchar(2)"},
        {"Displayorder", nullptr},
        {"VolumeStart", "ALTER TABLE book_Novel ADD COLUMN VolumeStart varchar(250)"},
        {"VolumeEnd", "ALTER TABLE book_Novel ADD COLUMN VolumeEnd varchar(250)"},
        {"NeedDelUrl", "ALTER TABLE book_Novel ADD COLUMN NeedDelUrl text"},
        {"Brief", "ALTER TABLE book_Novel ADD COLUMN Brief text"},
        {"BookImg", "ALTER TABLE book_Novel ADD COLUMN BookImg varchar(250)"},
    };
    bool present[std::size(novelColumns)];
    for (size_t i = 0; i < std::size(novelColumns); ++i)
        present[i] = ctx.SharedRecordset1.hasField(QLatin1String(novelColumns[i].name));
    ctx.SharedRecordset1.close();

    for (size_t i = 0; i < std::size(novelColumns); ++i) {
        if (present[i])
            continue;
        if (novelColumns[i].alter) {
            ok &= bool(ExecuteSQL(db, QString::fromLatin1(novelColumns[i].alter)));
            continue;
        }
        // Novels are numbered over all novels in id order, whatever their category.
        ok &= addNumberedColumn(db, QStringLiteral("ALTER TABLE book_Novel ADD COLUMN Displayorder int"),
                                QStringLiteral("SELECT NovelID FROM book_novel ORDER BY NovelID"),
                                QStringLiteral("UPDATE book_Novel SET Displayorder=? WHERE NovelID=?"));
    }

    // The chapter list counts and reads a novel's rows through these, and an update finds the chapters still waiting
    // for their text: without them a long novel is read whole.
    if (ok) {
        ok &= bool(ExecuteSQL(db, QStringLiteral("CREATE INDEX IF NOT EXISTS book_novelcontent_novel ON "
                                                 "book_novelcontent (NovelID, displayorder)")));
        ok &= bool(ExecuteSQL(db, QStringLiteral("CREATE INDEX IF NOT EXISTS book_novelcontent_unread ON "
                                                 "book_novelcontent (NovelID, bIsRead) WHERE bIsRead IS NOT '1'")));
        ok &= bool(ExecuteSQL(db, QStringLiteral("CREATE INDEX IF NOT EXISTS book_novelcontent_waiting ON "
                                                 "book_novelcontent (NovelID, displayorder) "
                                                 "WHERE WordNums=0 OR WordNums IS NULL")));
    }
    return ok;
}

} // namespace core
