// The writing workspace window: the manuscript tree with its chapter editor, and the writing notes beside it.
#pragma once

#include "writer/manuscript.h"
#include "writer/writerstore.h"

#include <QDialog>

#include <memory>

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QProgressBar;
class QStatusBar;
class QTabWidget;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class QWebEngineView;
class QWidget;

namespace core {
class ProgramContext;
}

namespace writer {

class frmWriter : public QDialog
{
    Q_OBJECT
public:
    frmWriter(core::ProgramContext& ctx, const QString& novelId, QWidget* parent = nullptr);
    ~frmWriter() override;

    // Opens the workspace modally for the main window's selected navigation node; a node that is not a novel
    // ("栏目" followed by an id) gets "请在左边的导航栏中选择具体的小说名", and a database where the table of notes cannot
    // be made (a full disk) keeps it shut, the reason said. True when the workspace was shown.
    static bool openFor(core::ProgramContext& ctx, const QString& selectedKey, QWidget* parent);

    QString NovelID;
    QString NovelName;
    bool bIsAdd = false;

    // Manuscript commands.
    void mnuNewVolume_Click();
    void mnuNewContent_Click();
    void mnuSave_Click();
    void mnuContentUp_Click() { moveChapter(-1); }
    void mnuContentDown_Click() { moveChapter(1); }
    void mnuDelContent_Click();
    void tvwNovel_NodeClick(QTreeWidgetItem* node);
    // Renames the node's volume or chapter; an empty text keeps the old one.
    void renameNode(QTreeWidgetItem* node, const QString& text);

    // Notes commands.
    void mnuNew_Click();
    void mnuEdit_Click();
    void mnuDelete_Click();
    void mnuUp_Click() { moveNote(-1); }
    void mnuDown_Click() { moveNote(1); }
    void tvwBar_NodeClick(QTreeWidgetItem* node);
    // Files a note (with its branch) as the last item of the root or of a category; a drop onto an item, onto the
    // node itself or into its own branch moves nothing. True when it moved.
    bool MoveWriterNode(QTreeWidgetItem* node, QTreeWidgetItem* target);
    void Toolbar1_ButtonClick(const QString& key);

    // The chapter the editor holds (0 when none) and whether its text changed since it was loaded or saved.
    qint64 editedChapter() const { return editedId_; }

    QToolBar* Toolbar1;
    QStatusBar* StatusBar1;
    QWidget* picSearchBar;
    QTabWidget* SSTab1;
    QTreeWidget* tvwNovel;
    QTreeWidget* tvwBar;
    QLabel* lblRemark;
    QWebEngineView* Web1;
    QPlainTextEdit* txtContent;
    QProgressBar* ProgressBar1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    // However the window closes, the novel's contents page takes the workspace's changes.
    void done(int result) override;

private:
    void buildMenus(QMenuBar* bar);
    void LoadContentTree();
    void LoadWriterTree();
    void AddWriterChildNodes(int parentId, QTreeWidgetItem* parent);
    QTreeWidgetItem* addNoteNode(QTreeWidgetItem* parent, const QString& key, const QString& title, int kind);
    QTreeWidgetItem* addVolumeNode(const QString& name);
    QTreeWidgetItem* addChapterNode(QTreeWidgetItem* volume, qint64 id, const QString& title);
    QVector<qint64> chapterIds(QTreeWidgetItem* volume) const;
    void moveChapter(int step);
    void moveNote(int step);
    void swapNodeData(QTreeWidgetItem* a, QTreeWidgetItem* b);
    void showNoteHtml(const QString& html);
    // Asks before the editor's unsaved text is dropped; false keeps it.
    bool mayDropText();
    // The node of the chapter the editor holds, null when none.
    QTreeWidgetItem* editedNode() const;
    void exclaim(const QString& text);

    core::ProgramContext& ctx_;
    WriterStore store_;
    std::unique_ptr<Manuscript> book_;
    int volumeCounter_ = 0;
    qint64 editedId_ = 0;
    bool loadingText_ = false;
    bool modified_ = false;
    bool closing_ = false;
};

} // namespace writer
