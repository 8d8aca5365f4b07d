// "自定义电子书封面": before the e-book of a novel is made, its cover page and its contents page are edited as HTML
// source beside a preview. "制作" lets the build go on, "退出" and the close box cancel it; unsaved edits are
// offered for saving first.
#pragma once

#include "core/storage/fileroutines.h"

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTextEdit;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class QWebEngineView;

namespace core {
class ProgramContext;
}

namespace ebooks {

class frmChm : public QDialog
{
    Q_OBJECT
public:
    // Works on the novel CurrentNovelID; sets the cancel flag (True until "制作").
    explicit frmChm(core::ProgramContext& ctx, QWidget* parent = nullptr);

    // Shows the cover editor modally: true when 制作 asks for the build, false after 退出 or the close box.
    static bool ask(core::ProgramContext& ctx, QWidget* parent = nullptr);

    QTreeWidget* treeView1;
    QToolBar* Toolbar1;
    QAction *btnSave, *btnGen, *btnExit;
    QLabel* lblResume;
    QLineEdit *txtName, *txtFind, *txtReplace;
    QPushButton *cmdFind, *cmdReplace;
    QTabWidget* SSTab1;
    QTextEdit* txtContent;
    QWebEngineView* WebBrowser1;

    void Init();
    void treeView1_NodeClick(QTreeWidgetItem* node);
    void SaveCurrentPage();
    void ShowPreview();
    void cmdFind_Click();
    void cmdReplace_Click();
    // The file of page 1 (cover) or 2 (contents) of the novel.
    QString pageFile(int page) const;
    bool modified() const;

    // Asked when unsaved edits would be dropped: QMessageBox::Yes (save), No (drop) or Cancel (stay).
    std::function<int()> askSave;

    void reject() override;

private:
    bool settleEdits();
    void finish(bool build);

    core::ProgramContext& ctx_;
    QString folder_;
    int page_ = 0;
    bool nodeOpened_ = false;
    int findPos_ = 0;
    QString loaded_; // the page's text as the box showed it when loaded or saved
    bool crlf_ = false;
    core::PageForm form_ = core::PageForm::Gbk; // of the page shown, which is written back in it
    bool finishing_ = false;
};

} // namespace ebooks
