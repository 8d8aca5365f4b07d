#include "app/messageboxsink.h"

#include "core/widgets/windowhelpers.h"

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

void MessageBoxSink::message(const QString& text, core::MessageIcon icon, const QString& caption)
{
    QMessageBox box(boxIcon(icon), caption.isEmpty() ? title_ : caption, text, QMessageBox::Ok, parent_);
    core::widgets::ExecModal(box);
}

bool MessageBoxSink::ask(const QString& text, core::MessageIcon icon, const QString& caption)
{
    QMessageBox box(boxIcon(icon), caption.isEmpty() ? title_ : caption, text, QMessageBox::Yes | QMessageBox::No,
                    parent_);
    core::widgets::ExecModal(box);
    return box.standardButton(box.clickedButton()) == QMessageBox::Yes;
}

} // namespace app
