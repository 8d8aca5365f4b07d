// A horizontal separator of two thin lines across the control's width, a dark one above a light one.
#pragma once

#include <QWidget>

namespace core::widgets {

class ComppartLine : public QWidget
{
    Q_OBJECT
public:
    explicit ComppartLine(QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(100, 16); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace core::widgets
