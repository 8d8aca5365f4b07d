/*
 * Paints two full-width lines in the palette's colours, so the separator follows the theme.
 */
#include "core/widgets/comppartline.h"

#include <QPainter>

namespace core::widgets {

ComppartLine::ComppartLine(QWidget* parent) : QWidget(parent)
{
    // The fixed height keeps sizeHint's 16 pixels, which the line at y 13 needs.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ComppartLine::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(0, 3, width(), 3);
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(0, 13, width(), 13);
}

} // namespace core::widgets
