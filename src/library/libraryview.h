// What the library commands need of the main window: its tree and list by key, its busy state, and the few
// commands of other subsystems they hand over to. The main window implements it; tests fake it.
#pragma once

#include <QString>
#include <QStringList>

namespace library {

class LibraryView
{
public:
    virtual ~LibraryView() = default;

    // ---- Tree ----
    virtual QString selectedNodeKey() const = 0;
    // "" for the root's own parent.
    virtual QString parentKey(const QString& key) const = 0;
    // Children of a node in tree order ("" for the top level under the root).
    virtual QStringList childKeys(const QString& parentKey) const = 0;
    virtual QString nodeText(const QString& key) const = 0;
    virtual bool treeHasFocus() const = 0;
    // Rebuilds the tree from the database, selects the node with `selectKey` when it is there and shows it in the
    // list and the browser pane, its commands enabled: the window never highlights one node while showing another.
    virtual void rebuildTree(const QString& selectKey) = 0;
    // Rebuilds the tree from the database with the same node selected and shown, leaving the list, its rows and
    // their selection as they are: for a change the caller shows in the list itself.
    virtual void refreshTree() = 0;
    // Adds a novel node under its category (or the root) and selects it when `select`.
    virtual void addNovelNode(const QString& novelId, const QString& code, const QString& name, bool select) = 0;
    // Rebuilds a novel node's text from its stored name and unread count.
    virtual void refreshNovelNode(const QString& novelId) = 0;
    // Selects the node with this key and shows it (list and browser pane); false when there is none.
    virtual bool selectNode(const QString& key) = 0;
    // Runs the node-click handling for the selected node, even when it is already shown.
    virtual void showSelectedNode() = 0;

    // ---- List (rows keyed like the tree) ----
    virtual QStringList listKeys() const = 0;
    virtual QStringList selectedListKeys() const = 0;
    // Column 3 of a novel row: its category name.
    virtual QString listCategoryName(const QString& rowKey) const = 0;
    virtual void setListCategoryName(const QString& rowKey, const QString& name) = 0;
    virtual void removeListRows(const QStringList& rowKeys) = 0;
    // Reads these novels' rows of the list again from the database, in place: the rows and their selection stay.
    virtual void refreshNovelRows(const QStringList& novelIds) = 0;
    // Reads the counts on screen again (the tree's unread counts and the status bar's) after a change of the
    // library that the list shows already.
    virtual void refreshCounts() = 0;

    // ---- State and hand-overs ----
    virtual bool isDownloading() const = 0;
    // The novels the running update, download or move of chapters works on now (none while nothing runs): such a
    // novel cannot be deleted.
    virtual QStringList novelsUnderWay() const = 0;
    virtual void enableCommands() = 0;
    // The window's caption when no chapter is shown (after a deletion).
    virtual void resetCaption() = 0;
    // The update of the selected novel.
    virtual void updateSelectedNovel() = 0;
    // The update of several novels, one after another.
    virtual void updateNovels(const QStringList& novelIds) = 0;
    // Deletes the chapters selected in the list (with its own confirmation).
    virtual void deleteSelectedChapters() = 0;
    virtual void navigate(const QString& address) = 0;
    virtual void openFolder(const QString& path) = 0;
};

} // namespace library
