/*
 * Keeps at most one QSystemTrayIcon for a window: adding removes the old icon first, and a click
 * or double click on the icon leads to leftClick(), which brings the window back. An event filter
 * on the window carries a changed window icon over to the tray. A tip is dropped while no icon is
 * added, so AddTrayIcon comes before SetTrayTip.
 */
#include "core/widgets/trayicon.h"

#include <QEvent>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

namespace core::widgets {

TrayIcon::TrayIcon(QObject* parent) : QObject(parent) {}

TrayIcon::~TrayIcon()
{
    RemoveTrayIcon();
}

bool TrayIcon::available()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::AddTrayIcon(QWidget* form, QMenu* menu)
{
    RemoveTrayIcon();
    form_ = form;
    menu_ = menu;
    icon_ = new QSystemTrayIcon(form ? form->windowIcon() : QIcon(), this);
    if (form)
        form->installEventFilter(this);
    icon_->setContextMenu(menu);
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            leftClick();
    });
    // Without a tray the icon is made but not shown, so isAdded() is still true.
    if (available())
        icon_->show();
}

QIcon TrayIcon::shownIcon() const
{
    return icon_ ? icon_->icon() : QIcon();
}

bool TrayIcon::eventFilter(QObject* watched, QEvent* event)
{
    // The filter stays on the window after RemoveTrayIcon, so icon_ may be null here.
    if (event->type() == QEvent::WindowIconChange && icon_ && watched == form_)
        icon_->setIcon(form_->windowIcon());
    return false;
}

void TrayIcon::RemoveTrayIcon()
{
    if (!icon_)
        return;
    icon_->hide();
    delete icon_;
    icon_ = nullptr;
}

void TrayIcon::SetTrayTip(const QString& text)
{
    if (icon_)
        icon_->setToolTip(text.left(63));
}

void TrayIcon::leftClick()
{
    if (!form_)
        return;
    if (form_->isMinimized() || form_->isHidden()) {
        form_->showMaximized();
        form_->raise();
        form_->activateWindow();
    }
}

} // namespace core::widgets
