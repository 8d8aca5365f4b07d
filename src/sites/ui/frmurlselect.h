// The result chooser: the novel results of the last search (filter, sort, hand-over to the add-novel dialog,
// direct download) or the chapter results of the chapter search (hand-over of the chosen address).
#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeWidget;
class QWidget;

namespace core {
class ProgramContext;
}
namespace library {
class LibraryCommands;
class LibraryView;
} // namespace library

namespace sites {

class frmUrlSelect : public QDialog
{
    Q_OBJECT
public:
    // mode 1: novel results (SearchNovelNames…), 2: chapter results (SearchContentTitles…). showDown: the direct
    // download is offered (opened from the main window, or from the add-novel dialog adding a novel). view: the main
    // window's tree for the direct download (none: not offered).
    frmUrlSelect(core::ProgramContext& ctx, int mode, bool showDown, library::LibraryView* view,
                 QWidget* parent = nullptr);

    void txtFind_Change();
    void cmdOK_Click();
    void cmdDown_Click();
    void mnuBrowser_Click();

    // The main window's 最后一次搜索结果: the chooser over the last novel results; a choice opens the add-novel
    // dialog with it, a direct download selects and (by the setting) updates the first added novel.
    static void mnuLastSearch_Click(core::ProgramContext& ctx, library::LibraryView& view,
                                    library::LibraryCommands& commands, QWidget* parent);

    // The choice handed over on OK: name (made safe for a file name) and address; the last selected row counts.
    QString chosenName;
    QString chosenUrl;
    bool chosen = false;
    int added = 0; // novels added by the direct download

    QLabel* lblSelect;
    QWidget* fraFind;
    QLineEdit* txtFind;
    QTreeWidget* ListView1;
    QPushButton *cmdDown, *cmdOK, *cmdCancel;
    QMenu* mnuFile;

private:
    void fillNovels(const QString& filter);
    void ColumnClick(int column);

    core::ProgramContext& ctx_;
    const int mode_;
    library::LibraryView* view_;
    bool descending_ = false;
};

} // namespace sites
