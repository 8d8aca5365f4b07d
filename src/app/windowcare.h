// What every window of the program gets, whoever made it (our forms, message boxes, Qt's own dialogs): it is fitted
// into the screen's free area when it is shown and when it grows, with a scroll area where it cannot shrink enough
// (ScreenFit); its buttons, menu-bar titles and menu entries get access keys where they have none (core::widgets
// mnemonics); its fields without a name take their label's (core::widgets keyboard access), and Tab leaves its
// multi-line boxes; a file dialog lists sizes and dates in Chinese (FileDialogColumns); and an Alt key that no control
// answers (the key of a hidden button, a letter no button has) does nothing, where it would type its letter into the
// field that has the focus. Installed once on the application.
#pragma once

#include <QObject>

namespace app {

class WindowCare : public QObject
{
public:
    explicit WindowCare(QObject* parent = nullptr) : QObject(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace app
