// Keys of tree nodes and list rows: "栏目" alone is the root, "栏目" + NovelID a novel, "组别" + code a category.
#pragma once

#include <QString>

namespace library {

struct NovelKeys
{
    static QString root() { return QStringLiteral("栏目"); }
    static QString novelPrefix() { return QStringLiteral("栏目"); }
    static QString categoryPrefix() { return QStringLiteral("组别"); }
    static QString novel(const QString& novelId) { return novelPrefix() + novelId; }
    static QString category(const QString& code) { return categoryPrefix() + code; }
    static bool isRoot(const QString& key) { return key == root(); }
    static bool isNovel(const QString& key) { return key.size() > 2 && key.startsWith(novelPrefix()); }
    static bool isCategory(const QString& key) { return key.startsWith(categoryPrefix()); }
    // The id or code after the two-character prefix.
    static QString idOf(const QString& key) { return key.mid(2); }
};

} // namespace library
