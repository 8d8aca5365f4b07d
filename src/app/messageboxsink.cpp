#include "app/messageboxsink.h"

#include "core/task.h"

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

// Shows the box modally. A run that asks from its task waits for the answer without a loop of its own.
void showModal(QMessageBox& box)
{
    if (!core::TaskLoop::suspends()) {
        box.exec();
        return;
    }
    core::TaskLoop closed;
    QObject::connect(&box, &QDialog::finished, &closed, &core::TaskLoop::quit);
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    closed.exec();
}
} // namespace

void MessageBoxSink::message(const QString& text, core::MessageIcon icon, const QString& caption)
{
    QMessageBox box(boxIcon(icon), caption.isEmpty() ? title_ : caption, text, QMessageBox::Ok, parent_);
    showModal(box);
}

bool MessageBoxSink::ask(const QString& text, core::MessageIcon icon, const QString& caption)
{
    QMessageBox box(boxIcon(icon), caption.isEmpty() ? title_ : caption, text, QMessageBox::Yes | QMessageBox::No,
                    parent_);
    showModal(box);
    return box.standardButton(box.clickedButton()) == QMessageBox::Yes;
}

} // namespace app
