// Stands in for the notification-area icon with its subclassed window procedure: a QSystemTrayIcon.
#pragma once

#include <QObject>
#include <QPointer>

class QIcon;
class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace core::widgets {

// One tray icon for the main window: a left click brings a minimised window back maximised, a right click shows the
// tray menu. Where the desktop has no tray the icon is not shown and the caller keeps the window reachable.
class TrayIcon : public QObject
{
    Q_OBJECT
public:
    explicit TrayIcon(QObject* parent = nullptr);
    ~TrayIcon() override;

    void AddTrayIcon(QWidget* form, QMenu* menu);
    void RemoveTrayIcon();
    void SetTrayTip(const QString& text);
    bool isAdded() const { return icon_ != nullptr; }
    static bool available();

    // The reaction to a click on the icon, callable without a tray (tests, desktops without one).
    void leftClick();
    // The picture the icon shows: the window's icon, followed when it changes (it may be given once the window is up).
    QIcon shownIcon() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> form_;
    QPointer<QMenu> menu_;
    QSystemTrayIcon* icon_ = nullptr;
};

} // namespace core::widgets
