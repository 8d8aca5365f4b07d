#include "core/widgets/updown.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <cmath>

namespace core::widgets {

UpDown::UpDown(QWidget* parent) : QWidget(parent), text_(new QLineEdit(this)), spin_(new QSpinBox(this))
{
    // Only the spin buttons of the spin box are used; its own text field is covered by width.
    spin_->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    spin_->setFixedWidth(18);
    // One Tab stop per field: the arrows are clicked, or stepped by Up and Down in the text box, never focused (a
    // focused arrow box would take the digits typed after one Tab).
    spin_->setFocusPolicy(Qt::NoFocus);
    for (QLineEdit* part : spin_->findChildren<QLineEdit*>())
        part->setFocusPolicy(Qt::NoFocus);
    setFocusProxy(text_);
    spin_->setRange(0, 10);
    text_->setFixedWidth(60);
    // Digits only, however they come (typed, pasted, from an input method); every other key does what it does in
    // any field: Tab and Backtab move on, Enter and Esc reach the dialog, Ctrl+C copies.
    text_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), text_));
    text_->installEventFilter(this);
    connect(text_, &QLineEdit::textChanged, this, &UpDown::Change);
    connect(spin_, &QSpinBox::valueChanged, this, [this](int v) {
        if (int(Value()) != v)
            text_->setText(QString::number(v));
    });
    layoutParts();
}

void UpDown::setMin(double value)
{
    min_ = value;
    // The range alone never rewrites the number shown.
    const QSignalBlocker block(spin_);
    spin_->setMinimum(int(std::lround(value)));
}

void UpDown::setMax(double value)
{
    max_ = value;
    const QSignalBlocker block(spin_);
    spin_->setMaximum(int(std::lround(value)));
}

double UpDown::Value() const
{
    bool ok = false;
    const double v = text_->text().toDouble(&ok);
    return ok ? v : 0;
}

void UpDown::setValue(double value)
{
    value_ = value;
    text_->setText(QString::number(value));
    const QSignalBlocker block(spin_);
    spin_->setValue(int(std::lround(value)));
}

int UpDown::spinMinimum() const
{
    return spin_->minimum();
}
int UpDown::spinMaximum() const
{
    return spin_->maximum();
}

void UpDown::fitDigits(int digits)
{
    digits_ = digits;
    layoutParts();
}

void UpDown::stepBy(int steps)
{
    // An empty field steps to the least number it takes; a number typed beyond the spin range steps from the range's
    // end.
    bool numeric = false;
    const double typed = text_->text().toDouble(&numeric);
    const double from = qBound(double(spin_->minimum()), typed, double(spin_->maximum()));
    const int next = !numeric ? spin_->minimum()
                              : int(qBound(double(spin_->minimum()), from + steps, double(spin_->maximum())));
    text_->setText(QString::number(next));
    const QSignalBlocker block(spin_);
    spin_->setValue(next);
}

void UpDown::layoutParts()
{
    if (laying_)
        return;
    laying_ = true;
    if (digits_ > 0)
        text_->setFixedWidth(
            qMax(60, text_->fontMetrics().horizontalAdvance(QString(digits_, QLatin1Char('0'))) + 12));
    const int h = text_->sizeHint().height();
    text_->setGeometry(0, 0, text_->width(), h);
    spin_->setGeometry(text_->x() + text_->width(), 0, spin_->width(), h);
    setFixedSize(text_->width() + spin_->width(), h);
    laying_ = false;
}

void UpDown::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutParts();
}

void UpDown::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    layoutParts();
}

bool UpDown::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == text_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            stepBy(key->key() == Qt::Key_Up ? 1 : -1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace core::widgets
