// The small category tree the move dialogs show: the root "小说列表" and the categories under it.
#pragma once

#include <QString>

class QTreeWidget;

namespace core {
class ProgramContext;
}

namespace library {

class CategoryTree
{
public:
    // Fills the tree, leaving out the category `skipCode` (none when empty); the root is selected.
    static void fill(QTreeWidget* tree, core::ProgramContext& ctx, const QString& skipCode = QString());
    // The key of the selected node ("栏目" for the root or no selection).
    static QString selectedKey(const QTreeWidget* tree);
};

} // namespace library
