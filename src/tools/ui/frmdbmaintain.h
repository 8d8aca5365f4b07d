// The maintenance wizard "备份/还原": choose a task, then back up, restore or compact pim.mdb.
#pragma once

#include "tools/databasemaintenance.h"

#include <QDialog>

#include <functional>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace core {
class ProgramContext;
}

namespace tools {

class frmDBMaintain : public QDialog
{
    Q_OBJECT
public:
    frmDBMaintain(core::ProgramContext& ctx, QWidget* parent = nullptr);

    // Shows the wizard modally: true when a restore or compaction finished (the database file was replaced), false
    // after a backup, Cancel or the close box.
    static bool ask(core::ProgramContext& ctx, QWidget* parent = nullptr);

    int step() const { return step_; }
    DatabaseMaintenance& maintenance() { return maintenance_; }
    // The OK/Cancel question before an existing backup is replaced (a message box unless a test sets it).
    std::function<bool(const QString&)> askOkCancel;

    QLabel *lblOp, *lblTitle, *lblBackup;
    QFrame *fraSelect, *fraBackup, *fraRepair;
    QRadioButton *optBackup, *optRestore, *optRepair;
    QLineEdit* txtPath;
    QPushButton *cmdPath, *cmdPrior, *cmdCancel, *cmdNext;

    // Opens on the restore page with the path filled in (the start-up's offer for a damaged library).
    void startRestore(const QString& path);

public slots:
    void cmdNext_Click();
    void cmdPrior_Click();
    void cmdPath_Click();

private:
    void ShowStep();
    core::ProgramContext& ctx_;
    DatabaseMaintenance maintenance_;
    int step_ = 0;
};

} // namespace tools
