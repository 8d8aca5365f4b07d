/*
 * Fills a tree with a root and one node per category, and reads back which node is chosen. Each
 * node carries its NovelKeys key as item data, so the answer does not depend on the caption shown.
 */
#include "library/ui/categorytree.h"

#include "library/categorystore.h"
#include "library/novelkeys.h"

#include <QTreeWidget>

namespace library {

namespace {
// fill and selectedKey must use the same role, or the key is not found again.
const int KeyRole = Qt::UserRole + 1;
}

void CategoryTree::fill(QTreeWidget* tree, core::ProgramContext& ctx, const QString& skipCode)
{
    tree->clear();
    tree->setHeaderHidden(true);
    auto* root = new QTreeWidgetItem(tree, {QStringLiteral("小说列表")});
    root->setData(0, KeyRole, NovelKeys::root());
    for (const Category& c : CategoryStore(ctx).categories()) {
        if (!skipCode.isEmpty() && c.code == skipCode)
            continue;
        auto* item = new QTreeWidgetItem(root, {c.name});
        item->setData(0, KeyRole, NovelKeys::category(c.code));
    }
    root->setExpanded(true);
    tree->setCurrentItem(root);
}

QString CategoryTree::selectedKey(const QTreeWidget* tree)
{
    const QTreeWidgetItem* item = tree->currentItem();
    return item ? item->data(0, KeyRole).toString() : NovelKeys::root();
}

} // namespace library
