/*
 * Reads and writes the rows of one table that holds a tree of notes for each novel: topid names a
 * row's parent, 0 stands for the top level, and displayorder sorts the siblings. Reads run a query
 * and copy its rows into plain structs, so callers hold no open recordset. Single-row changes are
 * one statement each, while seeding, deleting a subtree and swapping orders run inside a
 * transaction. The table has to exist before the other methods are used, which EnsureWriterTable
 * sees to.
 */
#include "writer/writerstore.h"

#include "core/storage/dbaccess.h"
#include "core/library/ownschema.h"
#include "core/storage/database.h"
#include "core/storage/recordset.h"

#include <QSet>

namespace writer {

namespace {
// The position in this list is the iType stored in the rows, so reordering it would change the
// meaning of saved notes; kImages follows the same order. Each text has two characters, which
// idFromKey relies on when it cuts the kind off a key.
const QStringList kKinds{QStringLiteral("分类"), QStringLiteral("链接"), QStringLiteral("文本"),
                         QStringLiteral("图片")};
const QStringList kImages{QStringLiteral("folder"), QStringLiteral("Url"), QStringLiteral("Text"),
                          QStringLiteral("Image")};
// childRows reads these columns by position, so their order matters. Inside the count, topid
// belongs to the counted rows and t.id to the outer row.
const QString kChildQuery =
    QStringLiteral("select id,title,iType,(select count(*) from book_writer where topid=t.id) as c from book_writer t "
                   "where topid=? and id<>? and NovelID=? order by displayorder");

// Fields are fetched by name, so the column order behind a "select *" doesn't matter.
void readItem(const core::Recordset& rs, WriterItem& item)
{
    item.id = int(core::FieldInt(rs.field(QStringLiteral("id"))));
    item.NovelID = core::FieldText(rs.field(QStringLiteral("NovelID")));
    item.Topid = int(core::FieldInt(rs.field(QStringLiteral("topid"))));
    item.Title = core::FieldText(rs.field(QStringLiteral("Title")));
    item.Displayorder = int(core::FieldInt(rs.field(QStringLiteral("displayorder"))));
    item.iType = int(core::FieldInt(rs.field(QStringLiteral("iType"))));
    item.Url = core::FieldText(rs.field(QStringLiteral("url")));
    item.Remark = core::FieldText(rs.field(QStringLiteral("Remark")));
}
} // namespace

QString WriterStore::kindText(int iType)
{
    return kKinds.value(iType);
}

QString WriterStore::imageKey(int iType)
{
    return kImages.value(iType);
}

const QStringList& WriterStore::kindTexts()
{
    return kKinds;
}

// Drops the two-character kind text and parses the rest: "链接12" gives 12. toInt yields 0 when the
// rest is no number.
int WriterStore::idFromKey(const QString& key)
{
    return isRootKey(key) ? 0 : key.mid(2).toInt();
}

bool WriterStore::EnsureWriterTable()
{
    QStringList names;
    core::GetTableNames(db_, names);
    // The statements here spell the table both book_writer and book_Writer, so the name is
    // compared in lower case.
    for (const QString& name : names)
        if (name.toLower() == QLatin1String("book_writer"))
            return true;
    return bool(core::ExecuteSQL(db_, QString::fromLatin1(core::ownschema::kWriterTable)));
}

// False means either that the novel already has rows or that a statement failed; the two aren't
// told apart.
bool WriterStore::SeedWriterCategories(const QString& novelId)
{
    core::Recordset rs;
    if (!core::OpenRecordset(rs, QStringLiteral("select id from book_writer where NovelID=? limit 1"), db_, {novelId}))
        return false;
    if (!rs.atEnd())
        return false;
    const QStringList names{QStringLiteral("人物"), QStringLiteral("图片"), QStringLiteral("典故"),
                            QStringLiteral("事件")};
    return core::InTransaction(db_, [&] {
        for (int i = 0; i < names.size(); ++i) {
            // topid 0 and iType 0 make each row a top-level category; the orders run from 1 to 4.
            // The first failed insert ends the loop.
            if (!core::ExecuteSQL(db_,
                                  QStringLiteral("insert into book_Writer(NovelID,topid,displayorder,Title,iType,url,"
                                                 "Remark) values(?,0,?,?,0,'','')"),
                                  {novelId, i + 1, names[i]}))
                return false;
        }
        return true;
    });
}

QVector<WriterNodeRow> WriterStore::childRows(const QString& novelId, int parentId)
{
    QVector<WriterNodeRow> out;
    core::Recordset rs;
    // The parent is bound twice, first for topid and then for the id to leave out. A failed query
    // gives an empty list, just like a parent without children.
    if (!core::OpenRecordset(rs, kChildQuery, db_, {parentId, parentId, novelId}))
        return out;
    for (; !rs.atEnd(); rs.MoveNext())
        out.append({int(core::FieldInt(rs.field(0))), core::FieldText(rs.field(1)), int(core::FieldInt(rs.field(2))),
                    int(core::FieldInt(rs.field(3)))});
    return out;
}

QVector<WriterItem> WriterStore::listRows(const QString& novelId, int parentId)
{
    QVector<WriterItem> out;
    core::Recordset rs;
    if (!core::OpenRecordset(
            rs, QStringLiteral("select * from book_writer where topid=? and NovelID=? order by displayorder"), db_,
            {parentId, novelId}))
        return out;
    for (; !rs.atEnd(); rs.MoveNext()) {
        WriterItem item;
        readItem(rs, item);
        out.append(item);
    }
    return out;
}

// Gives an empty text when the row isn't found, since readAddress then leaves both strings
// untouched.
QString WriterStore::GetWriterRemark(int id)
{
    QString url, remark;
    readAddress(id, url, remark);
    return remark;
}

bool WriterStore::readAddress(int id, QString& url, QString& remark)
{
    core::Recordset rs;
    if (!core::OpenRecordset(rs, QStringLiteral("select url,Remark from book_writer where id=?"), db_, {id}) ||
        rs.atEnd())
        return false;
    url = core::FieldText(rs.field(0));
    remark = core::FieldText(rs.field(1));
    return true;
}

// Takes the first column of the first row; value keeps the caller's default when the query fails
// or returns no row.
bool WriterStore::readInt(const QString& sql, const QVariantList& params, int& value)
{
    core::Recordset rs;
    if (!core::OpenRecordset(rs, sql, db_, params) || rs.atEnd())
        return false;
    value = int(core::FieldInt(rs.field(0)));
    return true;
}

// With orders 1 to 4 under the parent the result is 5. A failed query leaves max at 0 and so also
// gives 1.
int WriterStore::GetMaxWriterDisplayOrder(int topid)
{
    int max = 0;
    readInt(QStringLiteral("select max(displayorder) from book_writer where topid=?"), {topid}, max);
    return max + 1;
}

int WriterStore::GetMaxWriterId()
{
    int max = 0;
    readInt(QStringLiteral("select max(id) from book_writer"), {}, max);
    return max;
}

bool WriterStore::GetBookWriterDataByid(int id, WriterItem& item)
{
    core::Recordset rs;
    if (!core::OpenRecordset(rs, QStringLiteral("select * from book_Writer where id=?"), db_, {id}) || rs.atEnd())
        return false;
    readItem(rs, item);
    return true;
}

// item.id isn't used: the new id comes from the insert's status. Displayorder is stored as given,
// so the caller picks it beforehand.
int WriterStore::InsertBookWriterData(const WriterItem& item)
{
    const core::SqlStatus st =
        core::ExecuteSQL(db_,
                         QStringLiteral("insert into book_Writer(NovelID,topid,displayorder,Title,iType,url,Remark) "
                                        "values(?,?,?,?,?,?,?)"),
                         {item.NovelID, item.Topid, item.Displayorder, item.Title, item.iType, item.Url, item.Remark});
    return st ? int(st.insertId) : 0;
}

bool WriterStore::UpdateBookWriterDataByid(int id, const WriterItem& item)
{
    return bool(core::ExecuteSQL(db_, QStringLiteral("update book_Writer set Title=?,url=?,Remark=? where id=?"),
                                 {item.Title, item.Url, item.Remark, id}));
}

// Removes this row alone; rows that name it as their parent stay, so categories go through
// deleteCategory.
bool WriterStore::deleteItem(int id)
{
    return bool(core::ExecuteSQL(db_, QStringLiteral("delete from book_writer where id=?"), {id}));
}

bool WriterStore::deleteCategory(int id)
{
    // Gather every category of the subtree first; the visited set keeps a damaged table with a cycle finite.
    QVector<int> categories{id};
    QSet<int> seen{id};
    // Walks by index because the list grows during the loop: each category found is appended and
    // later searched for its own subcategories.
    for (int i = 0; i < categories.size(); ++i) {
        core::Recordset rs;
        if (!core::OpenRecordset(rs, QStringLiteral("select id from book_writer where topid=? and iType=0"), db_,
                                 {categories[i]}))
            return false;
        for (; !rs.atEnd(); rs.MoveNext()) {
            const int child = int(core::FieldInt(rs.field(0)));
            if (!seen.contains(child)) {
                seen.insert(child);
                categories.append(child);
            }
        }
    }
    // If category 5 holds category 8 and text 9, the list is {5, 8}: deleting by topid 5 removes 8
    // and 9, and by topid 8 whatever lay under 8. Row 5 hangs under a parent outside the list, so
    // it needs the last statement.
    return core::InTransaction(db_, [&] {
        for (int c : categories)
            if (!core::ExecuteSQL(db_, QStringLiteral("delete from book_writer where topid=?"), {c}))
                return false;
        return bool(core::ExecuteSQL(db_, QStringLiteral("delete from book_writer where id=?"), {id}));
    });
}

bool WriterStore::swapOrders(int a, int b)
{
    int orderA = 0, orderB = 0;
    const QString read = QStringLiteral("select displayorder from book_writer where id=?");
    // Both orders are read before either is written, as the first update would overwrite a value
    // the second needs. Orders 2 and 5 become 5 and 2; a missing row stops the swap before any
    // write.
    if (!readInt(read, {a}, orderA) || !readInt(read, {b}, orderB))
        return false;
    const QString write = QStringLiteral("update book_writer set displayorder=? where id=?");
    return core::InTransaction(db_, [&] {
        return core::ExecuteSQL(db_, write, {orderA, b}) && core::ExecuteSQL(db_, write, {orderB, a});
    });
}

// Siblings aren't renumbered: moving order 2 out of 1, 2, 3 leaves 1 and 3 under the old parent.
bool WriterStore::refile(int id, int topid, int order)
{
    return bool(core::ExecuteSQL(db_, QStringLiteral("update book_writer set topid=?,displayorder=? where id=?"),
                                 {topid, order, id}));
}

} // namespace writer
