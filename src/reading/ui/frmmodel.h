// The page-style template editor "自定义显示样式编辑": a tree of system and user styles, the selected template's
// source with its placeholders coloured, a preview, find and replace, and add, rename, save and delete.
#pragma once

#include "core/widgets/commandgate.h"
#include "reading/templatestore.h"

#include <QDialog>

class QLineEdit;
class QTabWidget;
class QTextEdit;
class QTreeWidget;
class QTreeWidgetItem;
class QWebEngineView;

namespace reading {

class frmModel : public QDialog
{
    Q_OBJECT
public:
    explicit frmModel(core::ProgramContext& ctx, QWidget* parent = nullptr);

    // Asks for a new style's name (tests answer for the user); empty for Cancel.
    std::function<QString()> askName;

    QTreeWidget* treeView1 = nullptr;
    QLineEdit* txtName = nullptr;
    QTabWidget* SSTab1 = nullptr;
    QTextEdit* txtContent = nullptr;
    QWebEngineView* WebBrowser1 = nullptr;
    QLineEdit* txtFind = nullptr;
    QLineEdit* txtReplace = nullptr;

    void Init();
    void treeView1_NodeClick(QTreeWidgetItem* node);
    void extAddCls_Click();
    void extDelete_Click();
    void extSave_Click();
    void ShowPreview();
    void cmdFind_Click();
    void cmdReplace_Click();

private:
    QString keyOf(QTreeWidgetItem* node) const;
    QString parentText(QTreeWidgetItem* node) const;
    QTreeWidgetItem* addNode(QTreeWidgetItem* parent, const TemplateStore::Node& n);
    void showSource(const QString& path);
    // What a click on the node shows (commands that select a node show it through this, inside their gate).
    void showNode(QTreeWidgetItem* node);

    core::ProgramContext& ctx_;
    TemplateStore store_;
    int findPosition_ = 0;
    core::widgets::CommandGate gate_;
};

} // namespace reading
