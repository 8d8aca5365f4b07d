// The row of buttons at the foot of the library's dialogs: a stretch, then the buttons from left to right.
#pragma once

#include <QString>

#include <initializer_list>
#include <utility>

class QHBoxLayout;
class QPushButton;
class QWidget;

namespace library {

class DialogButtons
{
public:
    // Creates one button per caption into the given pointers and returns the row.
    static QHBoxLayout* row(QWidget* parent, std::initializer_list<std::pair<QString, QPushButton**>> buttons);
};

} // namespace library
