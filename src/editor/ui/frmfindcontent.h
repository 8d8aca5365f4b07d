// The chapter find-and-replace window: modeless over the main window, working on the chapters of the novel selected
// in its tree (all of them, or the rows selected in its chapter list).
#pragma once

#include "editor/chaptertexttool.h"
#include "editor/chaptertoolrun.h"
#include "editor/picturetotextrun.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QWidget;

namespace mainwindow {
class BookWindow;
}

namespace editor {

class frmFindContent : public QDialog
{
    Q_OBJECT
public:
    frmFindContent(core::ProgramContext& ctx, mainwindow::BookWindow& book, QWidget* parent = nullptr);
    ~frmFindContent() override;

    // Set by the opener: show a page in the browser pane; show the current chapter again; reload the pane.
    std::function<void(const QString& path)> openPage;
    std::function<void()> showCurrentChapter;
    std::function<void()> reloadPane;
    // Picture to text's recogniser; unset, the Tesseract engine (tests replace it).
    std::function<bool(const QString& path, QString& text)> recognise;

    bool CheckNovelSelected();
    bool CheckFindText();
    bool CheckMarkers();
    bool CheckRegExp();
    void FindInChapters(int mode);
    void cmdFind_Click();
    void cmdReplace_Click();
    void ReplaceTextInChapters(int kind);
    void ReplaceInChapters(int kind);
    void cmdDelSmallPic_Click();
    void cmdOCR_Click();
    void setMode(int mode);

    ChapterTextTool& tool() { return tool_; }
    // The run going on beside the window, if any: its progress and end.
    ChapterToolRun& run() { return run_; }
    // Picture to text going on beside the window, if any.
    PictureToTextRun& pictureRun() { return ocrRun_; }

    QRadioButton* optType[4] = {};
    QWidget* fra[4] = {};
    QLineEdit *txtFindText, *txtReplaceText, *txtLeft, *txtRight, *txtReplText, *txtRegExp, *txtReplace;
    QCheckBox *chkTitle, *chkVolume, *chkComeFrom, *chkAll;
    QWidget* fraButton;
    QPushButton *cmdFind, *cmdReplace, *cmdCancel;
    // Shown while a run goes on: ends it before its next chapter (picture to text: within its picture). 退出 (and
    // Esc, and the close box) during a run stops it the same way and closes the window once the run has said what
    // it did.
    QPushButton* cmdStop;
    QPushButton *cmdHalfToAll, *cmdAlltoHalf, *cmdDelPic, *cmdPicSetCenter, *cmdPicResize, *cmdClearContent,
        *cmdDelSmallPic, *cmdOCR;
    QLabel* lblOp;
    QProgressBar* ProgressBar1;

protected:
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    QList<ChapterRow> rows() const;
    void takeInputs();
    // Starts the run beside the window; `ended` follows on the window thread unless the window is closing.
    void startRun(ChapterTextTool::Operation operation, int mode,
                  std::function<void(bool done, const QString& page, bool rowsChanged)> ended);
    void beginRun();
    // announce: the status strip says the run has finished.
    void endRun(bool announce);
    // A run cut short by Stop: the label says how far it got (searched, or changed and left untouched).
    void endStopped(bool searched);
    // Stop: the run ends before its next chapter (picture to text: within its picture).
    void stopRun();
    // A close during a run waits for it (true): the run is stopped, and the window closes once it has ended.
    bool holdForRun();
    void closeAfterTelling();
    void setRunCommands(bool enabled);
    void setFindCommands(bool enabled);
    bool warn(const QString& text, QWidget* focus);

    core::ProgramContext& ctx_;
    mainwindow::BookWindow& book_;
    ChapterTextTool tool_;
    // After the tool: a run still going is stopped and waited for before the tool goes.
    ChapterToolRun run_;
    PictureToTextRun ocrRun_;
    std::function<void(bool, const QString&, bool)> ended_;
    bool stopped_ = false; // Stop was pressed during the run under way
    bool closeAfterRun_ = false; // 退出 came during the run: the window closes once the run has ended and said so
    QString stopText_;           // what the last run cut short did, as the label says it
    QStackedWidget* stack_ = nullptr;
};

} // namespace editor
