// Keyboard and screen-reader access of a form built from layouts: what a user of Tab and of a screen reader needs
// beyond what the widgets give by themselves.
#pragma once

#include <QList>
#include <QString>

class QLabel;
class QToolButton;
class QWidget;

namespace core::widgets {

// Names every field after the label placed before it in its layout (a label beside a group's field would otherwise
// lend the field the group's title; a check box names only itself, a button keeps its caption), lets Tab leave
// multi-line boxes instead of typing a tab character, and sets the Tab order to the form's reading order: its layouts
// row by row, each row from left to right, into groups and pages where they stand. Fields that have a name of their
// own keep it.
void PrepareForKeyboard(QWidget* form);

// Names every field of the window that has no name of its own after the label before it in its layout, as
// PrepareForKeyboard does, and leaves its Tab order alone: for windows the program does not build
// itself (Qt's file dialog, whose 查看 and 文件类型 lists have labels but no name).
void NameFieldsByTheirLabels(QWidget* window);

// The name a label gives the field it stands for: its text without the key, the closing colon and the blanks that
// pad a short label to the width of the others ("字        体：" is read "字体"); empty for a rich-text label.
QString LabelName(const QLabel* label);

// The controls Tab reaches in the form, in the reading order PrepareForKeyboard gives them (hidden ones too).
QList<QWidget*> ReadingOrder(QWidget* form);

// A button with a drop-down menu opens it from the keyboard as a drop-down list opens: Down, Alt+Down or F4 (Space
// and Enter still run the button's own command).
void OpenMenuByKeys(QToolButton* button);

} // namespace core::widgets
