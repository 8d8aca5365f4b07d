// The chapter list's editing commands on the main window: their declarations (menu entries, toolbar buttons, keys),
// the dialogs they open, the column-header orderings, and the chapter choice that the update engine asks for.
#pragma once

#include "update/services.h"

#include <QObject>

#include <functional>
#include <memory>

class QNetworkAccessManager;
class QWidget;

namespace core {
class CommandSet;
class ProgramContext;
}
namespace mainwindow {
class BookWindow;
} // namespace mainwindow

namespace chapters {

class ChapterCommands;

class ChapterJoin : public QObject
{
public:
    // window: the dialogs' parent. Declares the chapter list's commands in the set.
    ChapterJoin(core::ProgramContext& ctx, mainwindow::BookWindow& book, QWidget* parent, core::CommandSet& set);
    ~ChapterJoin() override;

    ChapterCommands& commands() { return *commands_; }
    // The update engine's chapter choice: the dialog with the new chapters; false when cancelled or none checked.
    bool ChooseChapters(QVector<update::ContentSelRecord>& sels, const QString& novelId);

    // Set by the window: reload the browser pane; the novel's skip-list editor (entries taken off it come back as
    // title and address); opening a web address.
    std::function<void()> refreshPane;
    std::function<QList<std::pair<QString, QString>>()> editSkipList;
    std::function<void(const QString&)> openAddress;
    // Copies the widths the user gave the list's columns into the list model (twips) before they are saved.
    std::function<void()> takeColumnWidths;
    // Shows a run's state on the toolbar (Stop in place of the update command) while a move between novels runs.
    std::function<void(bool running)> showRunning;

    // ---- The commands (also for tests) ----
    void extNewContent_Click();
    void extInsertContent_Click();
    void extContentProp_Click();
    void mnuVolumeSet_Click();
    void mnuContentMove_Click();
    void mnuBatchContent_Click();
    void mnuBatchAddBook_Click();
    void mnuContentApart_Click();
    // Moves the chapters of `novel` to the end of `target` as a run (a task of the window thread).
    void moveToNovel(const QString& novel, const QString& target, const QList<qint64>& ids);

private:
    void addOrInsert(bool insert);
    core::ProgramContext& ctx_;
    mainwindow::BookWindow& book_;
    QWidget* window_;
    std::unique_ptr<ChapterCommands> commands_;
    std::unique_ptr<QNetworkAccessManager> nam_;
};

} // namespace chapters
