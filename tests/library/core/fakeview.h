// The main window as the library commands see it: a tree of keys built from the database the way the window
// builds it, a list of selected rows, and a log of the hand-overs.
#pragma once

#include "core/storage/recordset.h"
#include "core/programcontext.h"
#include "library/libraryview.h"

#include <QHash>

// Tests of the library commands run against this instead of a window. Three hashes hold the tree
// by string key and build() refills them from the database, so a change made by SQL shows only
// after rebuildTree, refreshTree or addNovelNode. A test sets the public fields to choose
// selection, focus and rows, runs a command, then reads log for the hand-overs in the order they
// came. The root key 栏目 is also the prefix of the novel keys, as in 栏目000001, while a category key
// is 组别 plus its code.
class FakeView : public library::LibraryView
{
public:
    // build() reads the database at once, so the tables must exist before the view is made, and
    // ctx must outlive it.
    explicit FakeView(core::ProgramContext& ctx) : ctx_(ctx) { build(); }

    QString selected = QStringLiteral("栏目");
    bool focus = true;
    bool downloading = false;
    QString downloadingId;
    QStringList rows, selectedRows;
    QHash<QString, QString> rowCategory;
    QStringList log;

    QString selectedNodeKey() const override { return selected; }
    // The root and an unknown key both give an empty string, so this alone cannot tell whether a
    // key exists.
    QString parentKey(const QString& key) const override { return parents_.value(key); }
    QStringList childKeys(const QString& parentKey) const override { return children_.value(parentKey); }
    QString nodeText(const QString& key) const override { return texts_.value(key); }
    bool treeHasFocus() const override { return focus; }
    void rebuildTree(const QString& selectKey) override
    {
        // The tree is built first so that the check below sees the new keys. An unknown selectKey
        // leaves selected as it was, yet is still logged as asked for.
        build();
        if (parents_.contains(selectKey))
            selected = selectKey;
        log << QStringLiteral("rebuild %1").arg(selectKey);
    }
    void refreshTree() override
    {
        build();
        log << QStringLiteral("refresh tree");
    }
    void addNovelNode(const QString& novelId, const QString& code, const QString& name, bool select) override
    {
        // With 000004, 02, 丁 and select true this logs "node 000004 02 丁 selected". One arg() call
        // fills all four places in a single pass, so a percent sign in a name is not expanded.
        log << QStringLiteral("node %1 %2 %3%4").arg(novelId, code, name, select ? " selected" : "");
        build();
        if (select)
            selected = QStringLiteral("栏目") + novelId;
    }
    void refreshNovelNode(const QString& novelId) override { log << "refresh " + novelId; }
    bool selectNode(const QString& key) override
    {
        log << "select " + key;
        // Unlike rebuildTree, this takes a key without looking it up and reports success, so a
        // caller's path for a refused selection is not reached here.
        selected = key;
        return true;
    }
    void showSelectedNode() override { log << "show " + selected; }
    QStringList listKeys() const override { return rows; }
    QStringList selectedListKeys() const override { return selectedRows; }
    QString listCategoryName(const QString& rowKey) const override { return rowCategory.value(rowKey); }
    void setListCategoryName(const QString& rowKey, const QString& name) override { rowCategory[rowKey] = name; }
    void refreshNovelRows(const QStringList& ids) override { log << "rows " + ids.join(','); }
    void refreshCounts() override { log << "counts"; }
    void removeListRows(const QStringList& keys) override
    {
        // A key leaves both lists, so no selected row is left that is no longer listed.
        // selectedListKeys() returns by value, so its result can be passed in while the lists
        // shrink.
        for (const QString& key : keys) {
            rows.removeAll(key);
            selectedRows.removeAll(key);
        }
    }
    bool isDownloading() const override { return downloading; }
    // downloadingId counts only while downloading is set; an id left from before is ignored.
    QStringList novelsUnderWay() const override { return downloading ? QStringList{downloadingId} : QStringList(); }
    void enableCommands() override { log << "enable"; }
    void resetCaption() override { log << "caption"; }
    void updateSelectedNovel() override { log << "update " + selected; }
    void updateNovels(const QStringList& ids) override { log << "update " + ids.join(','); }
    void deleteSelectedChapters() override { log << "delete chapters"; }
    void navigate(const QString& address) override { log << "navigate " + address; }
    void openFolder(const QString& path) override { log << "open " + path; }

private:
    void build()
    {
        // add() appends to children_, so without clearing a second build would list every child
        // twice.
        parents_.clear();
        children_.clear();
        texts_.clear();
        const QString root = QStringLiteral("栏目");
        // The root is entered by hand: childKeys of an empty key gives the root alone, and its
        // parent is empty. It gets no text.
        parents_[root] = QString();
        children_[QString()] = {root};
        core::Recordset rs;
        // Categories are added before the novels without one, which puts the 组别 keys ahead of them
        // under the root.
        rs.open(ctx_.DBConnection, QStringLiteral("select DM, MC from dic_noveltype order by DM"));
        for (; !rs.atEnd(); rs.MoveNext())
            add(root, QStringLiteral("组别") + rs.text("DM"), rs.text("MC"));
        // A novel whose LB names no row of dic_noveltype matches neither this query nor the next
        // and gets no node.
        rs.open(ctx_.DBConnection, QStringLiteral("select NovelID, NovelName, LB from book_novel a where LB in "
                                                  "(select DM from dic_noveltype) order by LB, Displayorder"));
        for (; !rs.atEnd(); rs.MoveNext())
            add(QStringLiteral("组别") + rs.text("LB"), root + rs.text("NovelID"), rs.text("NovelName"));
        // Null and the empty string both mean no category, and both kinds share one order of
        // places.
        rs.open(ctx_.DBConnection, QStringLiteral("select NovelID, NovelName from book_novel where LB is null or "
                                                  "LB='' order by Displayorder"));
        for (; !rs.atEnd(); rs.MoveNext())
            add(root, root + rs.text("NovelID"), rs.text("NovelName"));
    }
    void add(const QString& parent, const QString& key, const QString& text)
    {
        parents_[key] = parent;
        children_[parent] << key;
        texts_[key] = text;
    }
    core::ProgramContext& ctx_;
    QHash<QString, QString> parents_;
    QHash<QString, QStringList> children_;
    QHash<QString, QString> texts_;
};
