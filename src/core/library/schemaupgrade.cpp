#include "core/library/schemaupgrade.h"

#include "core/storage/dbaccess.h"
#include "core/programcontext.h"

namespace core {

namespace {

// The columns later versions introduced, each as the upgrade adds it to an older library (a restore accepts a backup
// of such a library with these definitions too).
struct AddedColumn
{
    const char* table;
    const char* name;
    const char* definition;
};
const AddedColumn kAddedColumns[] = {
    {"book_NovelContent", "displayorder", "displayorder int"},
    {"book_NovelContent", "Volume", "Volume varchar(250)"},
    {"book_NovelContent", "WordNums", "WordNums int"},
    {"book_Novel", "NeedDelStr", "NeedDelStr varchar(250)"},
    {"book_Novel", "LB", "LB varchar(2)"},
    {"book_Novel", "Displayorder", "Displayorder int"},
    {"book_Novel", "VolumeStart", "VolumeStart varchar(250)"},
    {"book_Novel", "VolumeEnd", "VolumeEnd varchar(250)"},
    {"book_Novel", "NeedDelUrl", "NeedDelUrl text"},
    {"book_Novel", "Brief", "Brief text"},
    {"book_Novel", "BookImg", "BookImg varchar(250)"},
};

QString alterOf(const char* table, const char* column)
{
    return QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
        .arg(QLatin1String(table), UpgradeColumnDefinition(QLatin1String(table), QLatin1String(column)));
}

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

QString UpgradeColumnDefinition(const QString& table, const QString& column)
{
    for (const AddedColumn& c : kAddedColumns)
        if (table.compare(QLatin1String(c.table), Qt::CaseInsensitive) == 0 &&
            column.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(c.definition);
    return QString();
}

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
            db, alterOf("book_NovelContent", "displayorder"),
            QStringLiteral("SELECT c.id, c.NovelID FROM book_NovelContent c JOIN book_novel n ON n.NovelID = c.NovelID "
                           "ORDER BY n.NovelID, c.id"),
            QStringLiteral("UPDATE book_NovelContent SET Displayorder=? WHERE id=?"));
    }
    if (!hasVolume)
        ok &= bool(ExecuteSQL(db, alterOf("book_NovelContent", "Volume")));
    if (!hasWordNums)
        ok &= bool(ExecuteSQL(db, alterOf("book_NovelContent", "WordNums")));

    if (!OpenRecordset(ctx.SharedRecordset1, QStringLiteral("SELECT * FROM book_Novel WHERE NovelID='000001'"), db))
        return false;
    static const char* const novelColumns[] = {"NeedDelStr", "LB",         "Displayorder", "VolumeStart",
                                               "VolumeEnd",  "NeedDelUrl", "Brief",        "BookImg"};
    bool present[std::size(novelColumns)];
    for (size_t i = 0; i < std::size(novelColumns); ++i)
        present[i] = ctx.SharedRecordset1.hasField(QLatin1String(novelColumns[i]));
    ctx.SharedRecordset1.close();

    for (size_t i = 0; i < std::size(novelColumns); ++i) {
        if (present[i])
            continue;
        const QString alter = alterOf("book_Novel", novelColumns[i]);
        if (qstrcmp(novelColumns[i], "Displayorder") != 0) {
            ok &= bool(ExecuteSQL(db, alter));
            continue;
        }
        // Novels are numbered over all novels in id order, whatever their category.
        ok &= addNumberedColumn(db, alter, QStringLiteral("SELECT NovelID FROM book_novel ORDER BY NovelID"),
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
