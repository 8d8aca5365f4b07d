// The orphan chapter folders of earlier downloads, to restore as novels or to delete.
#pragma once

#include "ebooks/downnovelrecovery.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QPushButton;
class QTreeWidget;

namespace core {
class ProgramContext;
}

namespace ebooks {

class frmGetDownNovel : public QDialog
{
    Q_OBJECT
public:
    // folders: the orphan folder names the command collected.
    frmGetDownNovel(core::ProgramContext& ctx, const QStringList& folders, QWidget* parent = nullptr);

    // Shows the dialog modally: true when 导入 restored the ticked novels, false after 退出 or the close box.
    static bool ask(core::ProgramContext& ctx, const QStringList& folders, QWidget* parent = nullptr);

    QTreeWidget* ListView1;
    QPushButton *cmdOK, *cmdCancel, *cmdClear, *cmdDelete;
    QCheckBox *chkAll, *chkNext;

    void InitDownNovelColumns();
    void chkAll_Click();
    void chkNext_Click();
    void cmdClear_Click();
    void cmdDelete_Click();
    void cmdOK_Click();
    // The folder name of a row (its key without "网站").
    static QString folderOf(int row, const QTreeWidget* list);

private:
    core::ProgramContext& ctx_;
    DownNovelRecovery recovery_;
};

} // namespace ebooks
