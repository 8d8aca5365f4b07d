// The main window's headless state (BookWindow) as the library commands see it. The window supplies the few
// things only it knows: whether the tree has the focus, the novels a run works on, and the hand-overs to
// commands of other subsystems.
#pragma once

#include "library/libraryview.h"

#include <functional>

namespace mainwindow {
class BookWindow;
}

namespace library {

class BookWindowView : public LibraryView
{
public:
    explicit BookWindowView(mainwindow::BookWindow& book) : book_(book) {}

    std::function<bool()> treeFocus;
    std::function<QStringList()> novelsAtWork;
    std::function<void()> updateSelected;
    std::function<void(const QStringList&)> updateList;
    std::function<void()> deleteChapters;
    std::function<void(const QString&)> navigateTo;
    std::function<void(const QString&)> openPath;

    QString selectedNodeKey() const override;
    QString parentKey(const QString& key) const override;
    QStringList childKeys(const QString& parentKey) const override;
    QString nodeText(const QString& key) const override;
    bool treeHasFocus() const override { return treeFocus && treeFocus(); }
    void rebuildTree(const QString& selectKey) override;
    void refreshTree() override;
    void addNovelNode(const QString& novelId, const QString& code, const QString& name, bool select) override;
    void refreshNovelNode(const QString& novelId) override;
    bool selectNode(const QString& key) override;
    void showSelectedNode() override;
    QStringList listKeys() const override;
    QStringList selectedListKeys() const override;
    QString listCategoryName(const QString& rowKey) const override;
    void setListCategoryName(const QString& rowKey, const QString& name) override;
    void removeListRows(const QStringList& rowKeys) override;
    void refreshNovelRows(const QStringList& novelIds) override;
    void refreshCounts() override;
    bool isDownloading() const override;
    QStringList novelsUnderWay() const override { return novelsAtWork ? novelsAtWork() : QStringList(); }
    void enableCommands() override;
    void resetCaption() override;
    void updateSelectedNovel() override;
    void updateNovels(const QStringList& novelIds) override;
    void deleteSelectedChapters() override;
    void navigate(const QString& address) override;
    void openFolder(const QString& path) override;

private:
    mainwindow::BookWindow& book_;
};

} // namespace library
