/*
 * Opens documents and addresses through the context's shellOpen, and runs database maintenance
 * with the reconnection after it. Each hook is tested before it is called, so one that is not
 * joined is skipped.
 */
#include "mainwindow/launchers.h"

#include "core/storage/dbaccess.h"
#include "core/programcontext.h"
#include "core/library/schemaupgrade.h"
#include "core/library/storagestartup.h"
#include "mainwindow/makercontact.h"

namespace mainwindow {

Launchers::Launchers(core::ProgramContext& ctx) : ctx_(ctx) {}

QString Launchers::helpFilePath() const
{
    return ctx_.ProgramFolder + QLatin1Char('/') + ctx_.HelpFile;
}

QString Launchers::reconnectFailedMessage() const
{
    return core::DatabaseConnectFailedMessage(ctx_.DBPath, ctx_.DBConnection.error());
}

void Launchers::mnuHelp_Click()
{
    ctx_.shellOpen(helpFilePath());
}

void Launchers::mnuIdea_Click()
{
    ctx_.shellOpen(QStringLiteral("mailto:") + MakerContact::ContactEmail());
}

void Launchers::mnuNews_Click()
{
    ctx_.shellOpen(MakerContact::newsPage());
}

void Launchers::mnuBackUp_Click()
{
    // Cleared before the wizard runs, so a true value afterwards can only come from this run.
    ctx_.bIsDBRestored = false;
    if (!showDBMaintain || !showDBMaintain())
        return;
    QString connStr;
    if (!core::ConnectDatabase(ctx_.DBConnection, ctx_.DBPath, ctx_.DBType, ctx_.DBUser, ctx_.DBPassword, ctx_.DBServer,
                               connStr)) {
        // Built after the failed attempt, because the text takes its reason from
        // DBConnection.error().
        ctx_.message(reconnectFailedMessage());
        if (closeProgram)
            closeProgram();
        return;
    }
    // A compaction leaves the flag false and ends here, with only the connection renewed.
    if (ctx_.bIsDBRestored) {
        core::UpgradeDatabase(ctx_);
        if (fillNavTree)
            fillNavTree();
    }
}

} // namespace mainwindow
