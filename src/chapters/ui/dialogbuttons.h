// The "确定" and "取消" buttons at the foot of the chapter dialogs, right-aligned.
#pragma once

class QHBoxLayout;
class QPushButton;
class QWidget;

namespace chapters {

class DialogButtons
{
public:
    static QHBoxLayout* okCancel(QWidget* parent, QPushButton*& ok, QPushButton*& cancel);
};

} // namespace chapters
