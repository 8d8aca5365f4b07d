// Message boxes with the program's title and the icons the messages ask for.
#pragma once

#include "core/confirmation.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

namespace app {

// Puts messages and questions on screen as modal boxes: message(), ask() and confirm() differ only
// in the buttons they hand to show(), and the two questions reduce its answer to a bool.
class MessageBoxSink : public core::MessageSink, public core::ConfirmSink
{
public:
    explicit MessageBoxSink(const QString& title) : title_(title) {}
    void setParent(QWidget* parent) { parent_ = parent; }

    void message(const QString& text, core::MessageIcon icon = core::MessageIcon::Information,
                 const QString& caption = QString()) override;
    // True only for Yes; a box closed any other way counts as a no.
    bool ask(const QString& text, core::MessageIcon icon = core::MessageIcon::Question,
             const QString& caption = QString()) override;
    bool confirm(const QString& text, core::MessageIcon icon = core::MessageIcon::Question,
                 const QString& caption = QString()) override;

private:
    QMessageBox::StandardButton show(const QString& text, core::MessageIcon icon, const QString& caption,
                                     QMessageBox::StandardButtons buttons);

    // Stands in wherever a call's caption is empty.
    QString title_;
    // Turns null by itself once the widget is destroyed, and show() then opens its box without a
    // parent.
    QPointer<QWidget> parent_;
};

} // namespace app
