// The menu commands that only open another window or a document: help, mail, news, and the database maintenance
// wizard with the reconnection after it. The windows themselves are joined by the window as hooks; a command whose
// window is not joined does nothing (the window keeps it disabled).
#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace core {
class ProgramContext;
}

namespace mainwindow {

class Launchers
{
public:
    explicit Launchers(core::ProgramContext& ctx);

    // frmDBMaintain, modal: true after a finished restore or compaction (a restore also sets bIsDBRestored).
    std::function<bool()> showDBMaintain;
    // After maintenance: the tree rebuilt, and the main window closed with the program ended.
    std::function<void()> fillNavTree;
    std::function<void()> closeProgram;

    void mnuHelp_Click();
    void mnuIdea_Click();
    void mnuNews_Click();
    void mnuBackUp_Click();

    QString helpFilePath() const;
    // What a failed reconnection after the maintenance says: the file and the reason.
    QString reconnectFailedMessage() const;

private:
    core::ProgramContext& ctx_;
};

} // namespace mainwindow
