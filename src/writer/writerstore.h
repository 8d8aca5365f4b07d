// The writing notes of every novel in the table book_Writer: creation, seeding, reading the tree, and every change
// the workspace makes to it. Failures are shown through the connection's message sink and returned.
#pragma once

#include "writer/writeritem.h"

#include <QStringList>
#include <QVector>

namespace core {
class Database;
}

namespace writer {

class WriterStore
{
public:
    explicit WriterStore(core::Database& db) : db_(db) {}

    // Kind texts ("分类", "链接", "文本", "图片") and image keys by iType; out-of-range kinds give "".
    static QString kindText(int iType);
    static QString imageKey(int iType);
    static const QStringList& kindTexts();
    // Keys of nodes and list rows: kind text + id; the root is "栏目".
    static QString rootKey() { return QStringLiteral("栏目"); }
    static QString itemKey(int iType, int id) { return kindText(iType) + QString::number(id); }
    static bool isRootKey(const QString& key) { return key.size() == 2; }
    static bool isCategoryKey(const QString& key) { return key.startsWith(kindText(0)); }
    // The id in a key; 0 for the root or a key without a number.
    static int idFromKey(const QString& key);

    // Creates the table the first time (no statement runs when it exists). False when creating failed.
    bool EnsureWriterTable();
    // Gives a novel without any row its four top-level categories. True when seeded.
    bool SeedWriterCategories(const QString& novelId);

    // Items under a parent (0: the top level) of one novel in display order, with their child counts. A row that
    // names itself as its parent is not its own child.
    QVector<WriterNodeRow> childRows(const QString& novelId, int parentId);
    // The full rows under a parent, for the notes list.
    QVector<WriterItem> listRows(const QString& novelId, int parentId);

    QString GetWriterRemark(int id);
    // Address and remark of an item; false when no such row.
    bool readAddress(int id, QString& url, QString& remark);

    // 1 + the largest display order under the parent (over all novels), 1 when none.
    int GetMaxWriterDisplayOrder(int topid);
    int GetMaxWriterId();

    // Copies a row into item; the item keeps what it held when there is no such row.
    bool GetBookWriterDataByid(int id, WriterItem& item);
    // Saves a new row; returns its id, 0 when the insert failed.
    int InsertBookWriterData(const WriterItem& item);
    // Rewrites name, address and remark; kind, parent and order stay.
    bool UpdateBookWriterDataByid(int id, const WriterItem& item);

    bool deleteItem(int id);
    // Deletes a category with everything in its subtree, in one transaction.
    bool deleteCategory(int id);
    // Exchanges the display orders of two rows, in one transaction.
    bool swapOrders(int a, int b);
    // Files an item under a new parent at an order; its own subtree moves with it.
    bool refile(int id, int topid, int order);

private:
    bool readInt(const QString& sql, const QVariantList& params, int& value);

    core::Database& db_;
};

} // namespace writer
