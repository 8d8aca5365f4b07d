// A numeric spin box: a digits-only text box with spin buttons beside it, Min, Max, Value and a Change signal. One
// Tab stop, the text box; Up and Down step the number. Keys other than digits and Up/Down do what they do in any
// field.
#pragma once

#include <QWidget>

class QLineEdit;
class QSpinBox;

namespace core::widgets {

class UpDown : public QWidget
{
    Q_OBJECT
public:
    explicit UpDown(QWidget* parent = nullptr);

    double Min() const { return min_; }
    void setMin(double value);
    double Max() const { return max_; }
    void setMax(double value);
    // The number in the text box when it is numeric, else 0.
    double Value() const;
    void setValue(double value);
    int spinMinimum() const;
    int spinMaximum() const;
    QLineEdit* textBox() const { return text_; }
    // Makes the text box wide enough to show a number of so many digits, in the font it has when it shows.
    void fitDigits(int digits);
    // Steps the number by the spin buttons, within the spin range.
    void stepBy(int steps);

signals:
    void Change();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutParts();

    QLineEdit* text_;
    QSpinBox* spin_;
    double min_ = 0;
    double max_ = 10;
    double value_ = 0;
    bool laying_ = false;
    int digits_ = 0;
};

} // namespace core::widgets
