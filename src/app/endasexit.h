// The end a desktop asks for (a logout, a shutdown, `kill`), taken wherever the program stands. A question, a message
// box, a file dialog, a settings dialog or the chapter chooser may be open, each in an exec() of its own or in a task
// that waits for its answer, and each on a stack that holds what the dialog was opened for. Quitting under them
// would leave those stacks unwound (a task's dialog would then be deleted by its parent window from a stack that is
// gone). So each modal window ends as its 取消 ends it, and so does every one opened on the way out; each exec() and
// each task then returns along its own path, and 退出 is given once the window thread is back in its own event loop
// with no modal window open.
#pragma once

#include <QObject>
#include <QTimer>

class QWidget;

namespace mainwindow {
class frmBook;
}

namespace app {

class EndAsExit : public QObject
{
    Q_OBJECT
public:
    // Before the window is there (a start-up question, the refusal of a start), an end only ends the modal windows
    // as their 取消 ends them: the start then goes its own way out. attach() gives it the window.
    explicit EndAsExit(QObject* parent = nullptr);
    ~EndAsExit() override;

    // The window the end closes as 退出 closes it; an end begun before goes on with it at once.
    void attach(mainwindow::frmBook& window);

    // From now on until the program ends: 停止 when a run can be stopped, every modal window ends as its 取消 does,
    // then 退出. A second call changes nothing.
    void begin();
    bool begun() const { return begun_; }

    // Ends a modal window as its 取消 would: a message box by its escape button (No, Cancel or OK: the answer its
    // close box gives), any other dialog by reject(), a popup menu by closing it. What a message box said goes to
    // the error output: the user who asked for the end will not read it on the screen.
    static void cancel(QWidget* modal);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cancelOpenWindows();
    void step();

    // Tells the window's commands that the program is ending (a long command then undoes what is half done).
    void tellWindow();

    mainwindow::frmBook* window_ = nullptr;
    bool begun_ = false;
    // Turns while the end waits for the stacks to unwind and the runs to stop; it dies with the window.
    QTimer steps_;
};

} // namespace app
