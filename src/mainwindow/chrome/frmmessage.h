// 消息: the popup that announces a new chapter, top-most in the bottom-right corner. It follows MessageTitle and
// MessageText every 2 s while it is open; a click on the notice opens that chapter, the link opens the log of the
// last 100 chapters.
#pragma once

#include <QTimer>
#include <QWidget>

#include <functional>

class QLabel;

namespace core {
class ProgramContext;
}

namespace mainwindow {

class frmMessage : public QWidget
{
    Q_OBJECT
public:
    explicit frmMessage(core::ProgramContext& ctx, QWidget* parent = nullptr);
    ~frmMessage() override;

    // Shows the popup (not modal) at its corner and starts the refresh.
    void Form_Load();
    void lblMessage_Click();
    void Label1_Click();

    // ---- Joined by the main window ----
    std::function<void(const QString& page)> openPage; // the browser pane navigates to the chapter page
    std::function<void()> viewRecentDown;              // ViewRecentDown("最近100章", "", 100, 0)
    std::function<void()> bringMainWindowForward;
    // True when the chapter of the notice has left the library (the notice's texts are then emptied): the popup
    // closes rather than announce it or open a page that is gone.
    std::function<bool()> noticeGone;

    QLabel* lblMessage = nullptr;
    QLabel* Label2 = nullptr; // invisible: the page of the notice
    QLabel* Label1 = nullptr;
    QTimer Timer1;

    // Where the popup sits on a screen area: bottom-right, 28 pixels above the lower edge.
    static QPoint cornerPosition(const QRect& screen, const QSize& window);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void showTexts();
    core::ProgramContext& ctx_;
};

} // namespace mainwindow
