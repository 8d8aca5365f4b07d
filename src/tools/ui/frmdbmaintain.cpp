/*
 * Runs a wizard inside one dialog, where step_ names the page. ShowStep() turns step_ into
 * captions and frame visibility, and the slots that change pages set step_ first and then call it.
 * The database work itself is done by maintenance_; the dialog is accepted only when that work
 * reports success, so a failed task leaves its page open. ask() returns maintenance_.fileReplaced
 * instead of the dialog's result, because a finished backup is accepted too.
 */
#include "tools/ui/frmdbmaintain.h"

#include "core/programcontext.h"
#include "core/widgets/mnemonics.h"
#include "core/widgets/windowhelpers.h"

#include <QApplication>
#include <QDate>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tools {

namespace {
QFrame* line(QWidget* parent)
{
    auto* f = new QFrame(parent);
    f->setFrameShape(QFrame::HLine);
    f->setFrameShadow(QFrame::Sunken);
    return f;
}
} // namespace

frmDBMaintain::frmDBMaintain(core::ProgramContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx), maintenance_(ctx)
{
    setWindowTitle(QStringLiteral("备份/还原"));
    setObjectName(QStringLiteral("frmDBMaintain"));
    askOkCancel = [this](const QString& text) {
        return core::widgets::AskAsWritten(this, QMessageBox::Question, ctx_.ProductName, text,
                                           QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
    };

    auto* fraTop = new QFrame(this);
    // A child widget does not paint its own background by default, so the Base role below shows
    // only with auto-fill on.
    fraTop->setAutoFillBackground(true);
    fraTop->setBackgroundRole(QPalette::Base);
    lblOp = new QLabel(fraTop);
    QFont bold = lblOp->font();
    bold.setBold(true);
    lblOp->setFont(bold);
    lblTitle = new QLabel(fraTop);
    auto* top = new QVBoxLayout(fraTop);
    top->addWidget(lblOp);
    top->addWidget(lblTitle);

    fraSelect = new QFrame(this);
    optBackup = new QRadioButton(QStringLiteral("备份数据库"), fraSelect);
    optRestore = new QRadioButton(QStringLiteral("还原数据库"), fraSelect);
    optRepair = new QRadioButton(QStringLiteral("压缩数据库"), fraSelect);
    optBackup->setChecked(true);
    auto* select = new QVBoxLayout(fraSelect);
    for (QWidget* w :
         {static_cast<QWidget*>(optBackup), static_cast<QWidget*>(optRestore), static_cast<QWidget*>(optRepair)})
        select->addWidget(w);

    fraBackup = new QFrame(this);
    txtPath = new QLineEdit(fraBackup);
    txtPath->setObjectName(QStringLiteral("txtPath"));
    cmdPath = new QPushButton(QStringLiteral("..."), fraBackup);
    cmdPath->setFixedWidth(32);
    auto* backup = new QVBoxLayout(fraBackup);
    backup->addWidget(new QLabel(QStringLiteral("数据备份文件路径："), fraBackup));
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(txtPath);
    pathRow->addWidget(cmdPath);
    backup->addLayout(pathRow);
    backup->addStretch();

    fraRepair = new QFrame(this);
    lblBackup = new QLabel(QStringLiteral("建议您在开始前先备份数据库。"), fraRepair);
    auto* repair = new QVBoxLayout(fraRepair);
    repair->addWidget(lblBackup);
    repair->addStretch();

    cmdPrior = new QPushButton(QStringLiteral("上一步"), this);
    cmdCancel = new QPushButton(QStringLiteral("取消"), this);
    cmdNext = new QPushButton(QStringLiteral("下一步"), this);
    cmdNext->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 0, 8, 0);
    buttons->addStretch();
    buttons->addWidget(cmdPrior);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdNext);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(fraTop);
    layout->addWidget(line(this));
    // Hidden frames take no room in a layout, so with equal stretch the frame that ShowStep()
    // leaves visible gets the whole middle.
    for (QFrame* f : {fraSelect, fraBackup, fraRepair})
        layout->addWidget(f, 1);
    layout->addWidget(line(this));
    layout->addLayout(buttons);
    resize(460, 300);

    connect(cmdNext, &QPushButton::clicked, this, &frmDBMaintain::cmdNext_Click);
    connect(cmdPrior, &QPushButton::clicked, this, &frmDBMaintain::cmdPrior_Click);
    connect(cmdPath, &QPushButton::clicked, this, &frmDBMaintain::cmdPath_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    core::widgets::SetFormFont(this);
    // Set again after SetFormFont() so that the heading ends up bold whatever font that call gave
    // it.
    lblOp->setFont(bold);
    // The flag lives in the shared context, so it is cleared here to keep an earlier run's result
    // out of this one.
    ctx_.bIsDBRestored = false;
    lblTitle->setText(QStringLiteral("请选择您要进行的任务。"));
    ShowStep();
}

void frmDBMaintain::ShowStep()
{
    const DatabaseMaintenance::StepView view = DatabaseMaintenance::ShowStep(step_);
    lblOp->setText(view.op);
    lblTitle->setText(view.title);
    fraSelect->setVisible(view.frame == DatabaseMaintenance::Frame::Select);
    fraBackup->setVisible(view.frame == DatabaseMaintenance::Frame::Backup);
    fraRepair->setVisible(view.frame == DatabaseMaintenance::Frame::Repair);
    cmdPrior->setEnabled(view.priorEnabled);
    // 开始 is S wherever it stands; 下一步 keeps the letter the button was given.
    core::widgets::SetCaption(cmdNext, view.next == QStringLiteral("开始") ? QStringLiteral("开始(&S)") : view.next);
}

void frmDBMaintain::cmdNext_Click()
{
    switch (step_) {
    case DatabaseMaintenance::Choose:
        // Whatever is neither backup nor restore counts as compaction; the constructor checks
        // optBackup so that a choice is there from the start.
        step_ = optBackup->isChecked()    ? DatabaseMaintenance::Backup
                : optRestore->isChecked() ? DatabaseMaintenance::Restore
                                          : DatabaseMaintenance::Compact;
        ShowStep();
        return;
    case DatabaseMaintenance::Backup:
    case DatabaseMaintenance::Restore: {
        bool focus = false;
        // Backup and restore share the path box, so step_ tells the check which rules apply. A
        // refusal keeps the page as it is, and the cursor moves to the path only when the check
        // asked for that through focus.
        if (!maintenance_.CheckBackupPath(step_, txtPath->text(), askOkCancel, &focus)) {
            if (focus)
                txtPath->setFocus();
            return;
        }
        const bool done = step_ == DatabaseMaintenance::Backup ? maintenance_.BackUp(txtPath->text())
                                                               : maintenance_.RestoreFrom(txtPath->text());
        if (done)
            accept();
        return;
    }
    default:
        // The event loop runs below, so a second click on this button could otherwise start
        // another compaction inside this one.
        cmdNext->setEnabled(false);
        lblBackup->setText(QStringLiteral("正在压缩中，请稍候..."));
        // Lets the new label text be painted before CompactDatabase() holds up this thread.
        for (int i = 0; i < 100; ++i)
            QApplication::processEvents();
        const bool done = maintenance_.CompactDatabase();
        // After a failure the advice comes back and the button works again, so the user can retry
        // from the same page.
        lblBackup->setText(done ? QStringLiteral("压缩完成") : QStringLiteral("建议您在开始前先备份数据库。"));
        cmdNext->setEnabled(true);
        if (done)
            accept();
        return;
    }
}

// Checks the radio button as well as setting step_, so that going back to the choice page still
// shows restore as the chosen task.
void frmDBMaintain::startRestore(const QString& path)
{
    optRestore->setChecked(true);
    step_ = DatabaseMaintenance::Restore;
    ShowStep();
    txtPath->setText(path);
}

void frmDBMaintain::cmdPrior_Click()
{
    // The box serves both backup and restore, so a path entered for one must not carry over to the
    // other.
    txtPath->clear();
    step_ = DatabaseMaintenance::Choose;
    ShowStep();
}

void frmDBMaintain::cmdPath_Click()
{
    const QString proposed =
        ctx_.ProgramFolder + QLatin1Char('/') + DatabaseMaintenance::proposedBackupName(QDate::currentDate());
    const QString filter = QStringLiteral("备份文件(*.mis)");
    // The save dialog's own overwrite question is off because askOkCancel, handed to
    // CheckBackupPath(), asks it; otherwise the user would answer twice.
    const QString path = step_ == DatabaseMaintenance::Backup
                             ? QFileDialog::getSaveFileName(this, QString(), proposed, filter, nullptr,
                                                            QFileDialog::DontConfirmOverwrite)
                             : QFileDialog::getOpenFileName(this, QString(), proposed, filter);
    // A cancelled file dialog returns an empty string, and the path already typed is kept.
    if (!path.isEmpty())
        txtPath->setText(path);
}

bool frmDBMaintain::ask(core::ProgramContext& ctx, QWidget* parent)
{
    frmDBMaintain dialog(ctx, parent);
    dialog.exec();
    return dialog.maintenance_.fileReplaced;
}

} // namespace tools
