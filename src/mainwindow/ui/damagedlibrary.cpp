/*
 * Puts the damaged-database question in a modal warning box and, if the user agrees, runs the
 * maintenance wizard modally, taking the outcome from the program context both share.
 */
#include "mainwindow/ui/damagedlibrary.h"

#include "core/library/libraryfile.h"
#include "core/programcontext.h"
#include "tools/ui/frmdbmaintain.h"

#include <QMessageBox>
#include <QPushButton>

namespace mainwindow {

QString DamagedLibrary::question()
{
    return QStringLiteral("是否打开数据维护向导，从备份还原数据库？（原文件会保留为 pim.mdb.bak）");
}

bool DamagedLibrary::offerRestore(core::ProgramContext& ctx, const QString& problem, QWidget* parent)
{
    // Looked up once, so the message and the wizard work from the same backup.
    const QString backup = core::LatestBackup(ctx.ProgramFolder);
    QMessageBox box(QMessageBox::Warning, ctx.ProductName,
                    core::DamagedDatabaseMessage(ctx.DBPath, problem, backup) + QStringLiteral("\n\n") + question(),
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setObjectName(QStringLiteral("damagedLibrary"));
    box.setTextFormat(Qt::PlainText); // the file's path and SQLite's words
    // Only the caption changes; the button still reports Yes to the test below.
    box.button(QMessageBox::Yes)->setText(QStringLiteral("还原数据库"));
    box.button(QMessageBox::No)->setText(QStringLiteral("退出"));
    box.setDefaultButton(QMessageBox::Yes);
    // Escape or the close box counts as No.
    if (box.exec() != QMessageBox::Yes)
        return false;
    tools::frmDBMaintain wizard(ctx, parent);
    wizard.startRestore(backup);
    wizard.exec();
    // Read only after exec() returns, when the wizard has closed.
    return ctx.bIsDBRestored;
}

} // namespace mainwindow
