// What a window takes while it is open (the main window's commands it stands for, a page it holds), given back once
// whichever way it closes. Every close of a dialog ends in done(): Esc and 退出 through reject(), Enter through
// accept(), the close box through reject() from QDialog's own close event. Qt 6 carries done() out without a close
// event, so what a dialog gave back in its closeEvent stayed taken after Esc. A window that is no dialog gives back
// in its accepted close; at the program's end the main window closes every other window first (CloseOtherWindows),
// so each gives back while all it gives back to is still there.
#pragma once

#include <QObject>

#include <functional>

class QDialog;
class QWidget;

namespace core::widgets {

class WhileOpen : public QObject
{
public:
    // `take` runs as the dialog shows (once while it stays open; again when it shows after a close), `giveBack` once
    // when it closes. Either may be empty: without `take` the dialog holds what it took as it was made.
    WhileOpen(QDialog* dialog, std::function<void()> take, std::function<void()> giveBack);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void giveBackOnce();

    std::function<void()> take_;
    std::function<void()> giveBack_;
    bool taken_;
};

// The window gives back what it took in its close event, shown or not (open but not yet shown, or hidden): the
// program's end closes it too.
void ClosesAtTheEnd(QWidget* window);

// Closes every other visible window of the program as its close box would, the modal ones as their 取消 does, and
// every window marked by ClosesAtTheEnd whether shown or not; the main window does so as it ends. False when one
// stays open (it refused its close).
bool CloseOtherWindows(const QWidget* mainWindow);

} // namespace core::widgets
