#include "app/messageboxsink.h"

#include "core/widgets/windowhelpers.h"

#include <QApplication>
#include <QMessageBox>

namespace app {

namespace {
QMessageBox::Icon boxIcon(core::MessageIcon icon)
{
    switch (icon) {
    case core::MessageIcon::Information:
        return QMessageBox::Information;
    case core::MessageIcon::Exclamation:
        return QMessageBox::Warning;
    case core::MessageIcon::Critical:
        return QMessageBox::Critical;
    case core::MessageIcon::Question:
        return QMessageBox::Question;
    case core::MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}
} // namespace

QMessageBox::StandardButton MessageBoxSink::show(const QString& text, core::MessageIcon icon, const QString& caption,
                                                 QMessageBox::StandardButtons buttons)
{
    // Where the keys were before the box: they go back there when it closes, so the window's keys work at once.
    const QPointer<QWidget> window = QApplication::activeWindow();
    const QPointer<QWidget> focus = QApplication::focusWidget();
    QMessageBox box(boxIcon(icon), caption.isEmpty() ? title_ : caption, text, buttons, parent_);
    // A message quotes what the program did not write (titles, addresses, tags, file names): it shows as written,
    // never read as markup.
    box.setTextFormat(Qt::PlainText);
    // What a message names (a file, a folder, an address the desktop could not open) can be copied from it.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    core::widgets::ExecModal(box);
    const QMessageBox::StandardButton answer = box.standardButton(box.clickedButton());
    QWidget* back = window ? window.data() : parent_.data();
    if (back && back->isVisible()) {
        back->activateWindow();
        if (focus && focus->window() == back && focus->isVisible())
            focus->setFocus(Qt::ActiveWindowFocusReason);
        else if (!back->focusWidget())
            back->setFocus(Qt::ActiveWindowFocusReason);
    }
    return answer;
}

void MessageBoxSink::message(const QString& text, core::MessageIcon icon, const QString& caption)
{
    show(text, icon, caption, QMessageBox::Ok);
}

bool MessageBoxSink::ask(const QString& text, core::MessageIcon icon, const QString& caption)
{
    return show(text, icon, caption, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

bool MessageBoxSink::confirm(const QString& text, core::MessageIcon icon, const QString& caption)
{
    return show(text, icon, caption, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

} // namespace app
