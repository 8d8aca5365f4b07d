/*
 * Draws the toolbar and tree pictures in code and hands them out as icons by name. Small shape
 * functions paint on the 16-unit grid, and inBox and withSign combine them into composed drawings.
 * A table built on first use maps each name to its drawing; ToolPictures::icon looks a name up
 * there and wraps the drawing in a PictureEngine. The engine runs the drawing anew for each size,
 * scale and mode Qt asks for, so no bitmap is stored here.
 */
#include "core/widgets/toolpictures.h"

#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <QtMath>

#include <functional>

namespace core::widgets {

namespace {

// Every drawing works on a grid of 16 × 16 units; the engine scales it to the size asked for.
using Draw = std::function<void(QPainter&)>;

// The shared palette. Several shapes derive their edges and highlights from these with darker()
// and lighter(), so changing a colour here shifts those along with it.
const QColor kInk(0x4a, 0x4a, 0x4a);
const QColor kPaper(0xff, 0xff, 0xff);
const QColor kFold(0xe2, 0xe2, 0xe2);
const QColor kTextLine(0x8f, 0xa8, 0xc8);
const QColor kBlue(0x2f, 0x6f, 0xb8);
const QColor kSky(0x8c, 0xc4, 0xf0);
const QColor kGreen(0x2e, 0x9a, 0x44);
const QColor kRed(0xc8, 0x37, 0x2d);
const QColor kOrange(0xe8, 0x8a, 0x1c);
const QColor kYellow(0xf5, 0xc8, 0x42);
const QColor kBrown(0x8a, 0x4b, 0x2a);
const QColor kPurple(0x7a, 0x4f, 0xb0);
const QColor kGrey(0x9a, 0x9a, 0x9a);

// The width counts in grid units, since the painter is scaled: 1.0 becomes 2 pixels in a 32-pixel
// icon. Round caps reach half the width beyond a line's end points.
QPen line(const QColor& colour, qreal width = 1.0)
{
    QPen pen(colour, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// Draws a grid drawing into a box of the current grid.
void inBox(QPainter& g, const QRectF& box, const Draw& draw)
{
    // Save and restore keep the drawing's pen, brush and transform from leaking into what the
    // caller paints next. Pen widths shrink with the box as well: in one 8 units wide, a line of 1
    // comes out as 0.5.
    g.save();
    g.translate(box.topLeft());
    g.scale(box.width() / 16.0, box.height() / 16.0);
    draw(g);
    g.restore();
}

// A filled arrow from one point to another: shaft of the given width, head of its own size.
void arrow(QPainter& g, QPointF from, QPointF to, const QColor& colour, qreal width = 2.4, qreal head = 4.5)
{
    const QLineF axis(from, to);
    const qreal length = axis.length();
    // Equal end points have no direction, and the division below would be by zero.
    if (length <= 0)
        return;
    const QPointF unit = (to - from) / length;
    const QPointF normal(-unit.y(), unit.x());
    // The neck is where the shaft meets the head. From (8, 2.5) to (8, 11) with a head of 3.6, the
    // neck lies at y = 7.4 and the barbs reach 3.42 to either side. An arrow shorter than its head
    // gets its neck at the start, leaving just the triangle.
    const QPointF neck = to - unit * qMin(head, length);
    const QPolygonF shape{from + normal * width / 2,   neck + normal * width / 2, neck + normal * head * 0.95, to,
                          neck - normal * head * 0.95, neck - normal * width / 2, from - normal * width / 2};
    g.setPen(Qt::NoPen);
    g.setBrush(colour);
    g.drawPolygon(shape);
}

// ---- Shapes ---------------------------------------------------------------------------------------------------

void page(QPainter& g, bool lines = true, bool dashed = false)
{
    QPen edge = line(kInk);
    // Dash lengths count in pen widths; the edge is 1 wide, so they equal grid units here.
    if (dashed)
        edge.setDashPattern({1.5, 1.5});
    g.setPen(edge);
    g.setBrush(kPaper);
    g.drawPolygon(QPolygonF{{2.5, 0.5}, {9.5, 0.5}, {13.5, 4.5}, {13.5, 15.5}, {2.5, 15.5}});
    g.setBrush(kFold);
    g.drawPolygon(QPolygonF{{9.5, 0.5}, {9.5, 4.5}, {13.5, 4.5}});
    if (!lines)
        return;
    g.setPen(line(kTextLine, 1.2));
    g.drawLine(QPointF(4.5, 4), QPointF(7.5, 4));
    for (qreal y : {7.0, 9.5, 12.0})
        g.drawLine(QPointF(4.5, y), QPointF(11.5, y));
}

void pages(QPainter& g)
{
    // The rear page goes first and without text, as the front one covers most of it. Its box
    // starts outside the grid because page() leaves 2.5 units blank on the left: the edge lands at
    // -1.5 + 2.5 × 0.875, about 0.7.
    inBox(g, QRectF(-1.5, -1, 14, 14), [](QPainter& p) { page(p, false); });
    inBox(g, QRectF(2.5, 2, 14, 14), [](QPainter& p) { page(p); });
}

void book(QPainter& g, const QColor& cover)
{
    // The white block is the paper, set off by 1 and 2 units from the cover. Drawn first, it shows
    // only as a rim at the right and below.
    g.setPen(line(cover.darker(160)));
    g.setBrush(kPaper);
    g.drawRoundedRect(QRectF(3.5, 2.5, 10, 13), 1, 1);
    g.setBrush(cover);
    g.drawRoundedRect(QRectF(2.5, 0.5, 10, 13), 1.2, 1.2);
    g.setPen(line(cover.lighter(150), 1));
    g.drawLine(QPointF(4.5, 1.5), QPointF(4.5, 12.5));
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(255, 255, 255, 210));
    g.drawRect(QRectF(6.5, 3, 4.5, 2.5));
}

void openBook(QPainter& g, const QColor& cover)
{
    g.setPen(line(cover.darker(130)));
    g.setBrush(cover);
    g.drawRoundedRect(QRectF(0.5, 4, 15, 11), 1, 1);
    // The side mirrors one leaf about the spine at x = 8: -1 puts the outer edge at x = 1, 1 puts
    // it at x = 15. The text lines use the same factor and rise by 0.8 towards the outside,
    // following the curve of the paper.
    for (int side : {-1, 1}) {
        QPainterPath leaf;
        leaf.moveTo(8, 4);
        leaf.cubicTo(8 + side * 2.5, 1.5, 8 + side * 5, 1.5, 8 + side * 7, 2.5);
        leaf.lineTo(8 + side * 7, 13);
        leaf.cubicTo(8 + side * 5, 12, 8 + side * 2.5, 12, 8, 14.5);
        leaf.closeSubpath();
        g.setPen(line(kInk));
        g.setBrush(kPaper);
        g.drawPath(leaf);
        g.setPen(line(kTextLine, 1));
        for (qreal y : {5.5, 7.8, 10.1})
            g.drawLine(QPointF(8 + side * 2, y), QPointF(8 + side * 5.5, y - 0.8));
    }
}

// Spines standing side by side, each a colour and a height of its own.
void spines(QPainter& g, const QList<QColor>& colours, bool bands)
{
    const qreal heights[] = {13, 11, 14, 12};
    for (qsizetype i = 0; i < colours.size(); ++i) {
        // The colours share 14 units evenly, each giving up 1 as a gap. Three colours make spines
        // about 3.67 wide at x = 1, 5.67 and 10.33. All stand on y = 15.5, so the height moves
        // only the top.
        const qreal x = 1 + i * (14.0 / colours.size());
        const qreal w = 14.0 / colours.size() - 1;
        const qreal h = heights[i % 4];
        g.setPen(line(colours[i].darker(150)));
        g.setBrush(colours[i]);
        g.drawRect(QRectF(x, 15.5 - h, w, h));
        if (bands) {
            g.setPen(line(kYellow, 1));
            g.drawLine(QPointF(x + 0.8, 15.5 - h + 2.5), QPointF(x + w - 0.8, 15.5 - h + 2.5));
            g.drawLine(QPointF(x + 0.8, 13), QPointF(x + w - 0.8, 13));
        }
    }
}

void library(QPainter& g)
{
    spines(g, {kBlue, kRed, kGreen}, false);
}

void volumes(QPainter& g)
{
    spines(g, {kBrown, kBrown.lighter(125), kBrown}, true);
}

void shelf(QPainter& g)
{
    g.setPen(line(kBrown.darker(140)));
    g.setBrush(kBrown);
    g.drawRect(QRectF(0.5, 0.5, 15, 15));
    g.setBrush(QColor(0xf3, 0xe6, 0xd2));
    g.drawRect(QRectF(2, 2, 12, 5));
    g.drawRect(QRectF(2, 9, 12, 5));
    const QColor colours[] = {kBlue, kRed, kGreen, kYellow, kPurple};
    for (int i = 0; i < 4; ++i) {
        g.setPen(Qt::NoPen);
        g.setBrush(colours[i]);
        // What is added to the top is taken off the height, so tall and short books alike end on
        // the board: at y = 7 here and at y = 14 in the lower row.
        g.drawRect(QRectF(2.5 + i * 2.2, 3 + (i % 2), 1.7, 4 - (i % 2)));
        // Two colours further on, wrapping round at five, so books of the same index differ
        // between the rows: i = 3 is yellow above and blue below.
        g.setBrush(colours[(i + 2) % 5]);
        g.drawRect(QRectF(5 + i * 2.2, 10 + (i % 2 ? 0 : 1), 1.7, 4 - (i % 2 ? 0 : 1)));
    }
}

// A smaller right end leaves room beside the lines for another shape, as gotoUnread and the
// bookmark list need.
void listLines(QPainter& g, qreal right = 14.5)
{
    for (qreal y : {2.5, 6.5, 10.5, 14.0}) {
        g.setPen(Qt::NoPen);
        g.setBrush(kBlue);
        g.drawRect(QRectF(1, y - 1.1, 2.4, 2.4));
        g.setPen(line(kInk, 1.4));
        g.drawLine(QPointF(5.5, y), QPointF(right, y));
    }
}

void ribbon(QPainter& g, qreal left = 4.5, qreal right = 11.5)
{
    g.setPen(line(kRed.darker(150)));
    g.setBrush(kRed);
    // The notch sits midway between the edges whatever the width: at x = 8 by default, at 12.75
    // for a ribbon from 10 to 15.5.
    g.drawPolygon(QPolygonF{{left, 0.5}, {right, 0.5}, {right, 15.5}, {(left + right) / 2, 11.5}, {left, 15.5}});
    g.setPen(line(kRed.lighter(150), 1));
    g.drawLine(QPointF(left + 1.5, 2), QPointF(left + 1.5, 12));
}

void magnifier(QPainter& g)
{
    g.setPen(line(kInk.darker(120), 3));
    // The handle starts just inside the rim, which crosses the diagonal at 6.5 + 5 × 0.707, about
    // 10.04. Drawing the lens afterwards covers that end.
    g.drawLine(QPointF(10, 10), QPointF(14.5, 14.5));
    g.setPen(line(kInk, 1.6));
    g.setBrush(QColor(0xd6, 0xea, 0xfa));
    g.drawEllipse(QPointF(6.5, 6.5), 5, 5);
    g.setPen(line(Qt::white, 1.2));
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock; this glint
    // runs from 100° to 170°, at the upper left.
    g.drawArc(QRectF(3.5, 3.5, 6, 6), 100 * 16, 70 * 16);
}

void gear(QPainter& g, const QColor& colour)
{
    QPolygonF outline;
    constexpr int kTeeth = 8;
    for (int i = 0; i < kTeeth * 4; ++i) {
        // Each tooth takes four points, two on the outer radius and two on the inner, so 32 points
        // stand 11.25° apart. The shift by half a step centres the first tooth on the axis: its
        // outer points lie at -5.625° and 5.625°.
        const qreal angle = (i - 0.5) * M_PI * 2 / (kTeeth * 4);
        const qreal r = (i % 4 < 2) ? 7.4 : 5.4;
        outline << QPointF(8 + r * qCos(angle), 8 + r * qSin(angle));
    }
    g.setPen(line(colour.darker(150)));
    g.setBrush(colour);
    g.drawPolygon(outline);
    g.setBrush(kPaper);
    g.drawEllipse(QPointF(8, 8), 2.3, 2.3);
}

void door(QPainter& g)
{
    g.setPen(line(kInk));
    g.setBrush(QColor(0xe8, 0xe8, 0xe8));
    g.drawRect(QRectF(1.5, 0.5, 9, 15));
    g.setPen(line(kBrown.darker(140)));
    g.setBrush(kBrown);
    // The leaf hangs on the frame's left edge; its top slants down to the free side, which makes
    // it look swung open. The arrow comes last because it starts at the gap and crosses the frame.
    g.drawPolygon(QPolygonF{{1.5, 0.5}, {6.5, 2}, {6.5, 15.5}, {1.5, 15.5}});
    g.setBrush(kYellow);
    g.setPen(Qt::NoPen);
    g.drawEllipse(QPointF(5.3, 8.5), 0.8, 0.8);
    arrow(g, QPointF(7, 8), QPointF(15.5, 8), kGreen, 2.4, 4);
}

void trash(QPainter& g)
{
    g.setPen(line(kInk));
    g.setBrush(QColor(0xc8, 0xcf, 0xd6));
    g.drawPolygon(QPolygonF{{3, 4.5}, {13, 4.5}, {12, 15.5}, {4, 15.5}});
    g.drawRect(QRectF(1.5, 2.5, 13, 2));
    g.setBrush(Qt::NoBrush);
    g.drawRect(QRectF(6, 0.5, 4, 2));
    g.setPen(line(kInk, 1));
    for (qreal x : {6.0, 8.0, 10.0})
        g.drawLine(QPointF(x, 6.5), QPointF(x, 13.5));
}

void globe(QPainter& g)
{
    g.setPen(line(kBlue.darker(130), 1.2));
    g.setBrush(kSky);
    g.drawEllipse(QPointF(8, 8), 7, 7);
    g.setBrush(Qt::NoBrush);
    g.drawEllipse(QPointF(8, 8), 3, 7);
    g.drawLine(QPointF(1, 8), QPointF(15, 8));
    g.drawLine(QPointF(8, 1), QPointF(8, 15));
    // These parallels lie 3.5 units from the centre, where a circle of radius 7 is about 6.06 wide
    // to each side; ending at 5.8 keeps them inside the outline.
    g.drawLine(QPointF(2.2, 4.5), QPointF(13.8, 4.5));
    g.drawLine(QPointF(2.2, 11.5), QPointF(13.8, 11.5));
}

void picture(QPainter& g, bool broken)
{
    g.setPen(line(kInk));
    g.setBrush(kPaper);
    g.drawRect(QRectF(0.5, 2.5, 15, 11));
    g.setPen(Qt::NoPen);
    g.setBrush(kSky);
    g.drawRect(QRectF(2, 4, 12, 8));
    g.setBrush(kYellow);
    g.drawEllipse(QPointF(11, 6.3), 1.5, 1.5);
    g.setBrush(kGreen);
    g.drawPolygon(QPolygonF{{2, 12}, {6, 6.5}, {9, 10}, {11, 8.5}, {14, 12}});
    if (broken) {
        // The wide white stroke splits the picture and the thin red one marks the crack within it.
        // Both need the same points, or the red line leaves its gap.
        g.setPen(line(kPaper, 1.8));
        g.drawPolyline(QPolygonF{{8.5, 2}, {6.5, 6}, {9.5, 8.5}, {7, 14}});
        g.setPen(line(kRed, 0.8));
        g.drawPolyline(QPolygonF{{8.5, 2}, {6.5, 6}, {9.5, 8.5}, {7, 14}});
    }
}

void person(QPainter& g)
{
    g.setPen(line(kBlue.darker(140)));
    g.setBrush(kBlue);
    // The chord takes the upper half of an ellipse spanning y = 9 to 21, so the shoulders end in a
    // flat edge at y = 15, inside the grid.
    g.drawChord(QRectF(1.5, 9, 13, 12), 0, 180 * 16);
    g.setBrush(QColor(0xf2, 0xc9, 0x9e));
    g.setPen(line(kBrown));
    g.drawEllipse(QPointF(8, 5), 3.6, 3.8);
}

void screenCorners(QPainter& g)
{
    g.setPen(line(kInk, 1));
    g.setBrush(QColor(0xd6, 0xea, 0xfa));
    g.drawRect(QRectF(4.5, 4.5, 7, 7));
    g.setPen(line(kBlue, 1.8));
    g.setBrush(Qt::NoBrush);
    // a and c are the outer corner coordinates, b and d the ends of the arms. Each pair adds up to
    // 16, which keeps the four corners symmetrical about the centre.
    const qreal a = 1.2, b = 5.5, c = 14.8, d = 10.5;
    g.drawPolyline(QPolygonF{{a, b}, {a, a}, {b, a}});
    g.drawPolyline(QPolygonF{{d, a}, {c, a}, {c, b}});
    g.drawPolyline(QPolygonF{{c, d}, {c, c}, {d, c}});
    g.drawPolyline(QPolygonF{{b, c}, {a, c}, {a, d}});
}

void readingStyle(QPainter& g)
{
    g.setPen(line(kInk, 2));
    g.setBrush(Qt::NoBrush);
    g.drawPolyline(QPolygonF{{1, 14.5}, {5, 1.5}, {9, 14.5}});
    g.drawLine(QPointF(2.8, 9.5), QPointF(7.2, 9.5));
    const QColor colours[] = {kRed, kGreen, kBlue};
    for (int i = 0; i < 3; ++i) {
        g.setPen(line(colours[i].darker(140)));
        g.setBrush(colours[i]);
        g.drawRect(QRectF(11, 1 + i * 5, 4, 4));
    }
}

void table(QPainter& g)
{
    g.setPen(line(kInk));
    g.setBrush(kPaper);
    g.drawRect(QRectF(0.5, 1.5, 15, 13));
    g.setBrush(kBlue);
    // The filled head row ends at y = 5, where the column lines start.
    g.drawRect(QRectF(0.5, 1.5, 15, 3.5));
    g.setPen(line(kGrey, 1));
    for (qreal y : {8.3, 11.5})
        g.drawLine(QPointF(1, y), QPointF(15, y));
    for (qreal x : {5.5, 10.5})
        g.drawLine(QPointF(x, 5), QPointF(x, 14.5));
}

void clock(QPainter& g)
{
    g.setPen(line(kInk, 1.2));
    g.setBrush(kPaper);
    g.drawEllipse(QPointF(8, 8), 7, 7);
    g.setPen(line(kInk, 1.6));
    g.drawLine(QPointF(8, 8), QPointF(8, 3.5));
    g.drawLine(QPointF(8, 8), QPointF(11.5, 9.5));
}

void floppy(QPainter& g)
{
    g.setPen(line(kBlue.darker(150)));
    g.setBrush(kBlue);
    g.drawPolygon(QPolygonF{{1.5, 1.5}, {12.5, 1.5}, {14.5, 3.5}, {14.5, 14.5}, {1.5, 14.5}});
    g.setBrush(QColor(0xe8, 0xe8, 0xe8));
    g.drawRect(QRectF(4, 1.5, 7.5, 4.5));
    g.setBrush(kInk);
    g.drawRect(QRectF(8.5, 2.3, 1.8, 3));
    g.setBrush(kPaper);
    g.drawRect(QRectF(3.5, 8.5, 9, 6));
}

void note(QPainter& g)
{
    g.setPen(line(QColor(0xb0, 0x88, 0x10)));
    g.setBrush(kYellow);
    g.drawPolygon(QPolygonF{{1.5, 1.5}, {14.5, 1.5}, {14.5, 10.5}, {10.5, 14.5}, {1.5, 14.5}});
    g.setBrush(kYellow.darker(120));
    // Fills the corner cut off the sheet with a darker tone, as a fold. The last text line stops
    // at x = 8 to stay clear of it.
    g.drawPolygon(QPolygonF{{14.5, 10.5}, {10.5, 10.5}, {10.5, 14.5}});
    g.setPen(line(kBrown, 1));
    g.drawLine(QPointF(4, 5), QPointF(12, 5));
    g.drawLine(QPointF(4, 8), QPointF(12, 8));
    g.drawLine(QPointF(4, 11), QPointF(8, 11));
}

void folder(QPainter& g)
{
    g.setPen(line(QColor(0xb0, 0x80, 0x10)));
    g.setBrush(kYellow);
    g.drawPolygon(QPolygonF{{0.5, 3.5}, {6, 3.5}, {7.5, 5}, {15.5, 5}, {15.5, 14.5}, {0.5, 14.5}});
    g.setBrush(kYellow.lighter(115));
    g.drawRect(QRectF(0.5, 6.5, 15, 8));
}

// A round arrow of about three quarters of a circle.
void roundArrow(QPainter& g, const QColor& colour, qreal width = 2.2)
{
    const QRectF ring(2.5, 2.5, 11, 11);
    g.setPen(line(colour, width));
    g.setBrush(Qt::NoBrush);
    // The arc starts at the top and runs anticlockwise by the left and the bottom to three
    // o'clock. The upper right quarter stays open, and the head points into it, so the whole reads
    // as a clockwise turn.
    g.drawArc(ring, 90 * 16, 270 * 16);
    // The head at the arc's end (the top), pointing on round.
    g.setPen(Qt::NoPen);
    g.setBrush(colour);
    g.drawPolygon(QPolygonF{{8.5, -0.2}, {12.2, 2.5}, {8.5, 5.2}});
}

void stopSign(QPainter& g)
{
    QPolygonF octagon;
    for (int i = 0; i < 8; ++i) {
        // The half step turns the octagon so that flat sides, not corners, face up, down, left and
        // right; the first corner lies at 22.5°.
        const qreal angle = (i + 0.5) * M_PI / 4;
        octagon << QPointF(8 + 7.5 * qCos(angle), 8 + 7.5 * qSin(angle));
    }
    g.setPen(line(kRed.darker(150)));
    g.setBrush(kRed);
    g.drawPolygon(octagon);
    g.setPen(Qt::NoPen);
    g.setBrush(kPaper);
    g.drawRect(QRectF(3.8, 6.7, 8.4, 2.6));
}

void crossCircle(QPainter& g, const QColor& colour)
{
    g.setPen(line(colour.darker(150)));
    g.setBrush(colour);
    g.drawEllipse(QPointF(8, 8), 7.3, 7.3);
    g.setPen(line(kPaper, 2.4));
    g.drawLine(QPointF(5, 5), QPointF(11, 11));
    g.drawLine(QPointF(11, 5), QPointF(5, 11));
}

void arrowCircle(QPainter& g, const QColor& colour, QPointF from, QPointF to)
{
    g.setPen(line(colour.darker(150)));
    g.setBrush(colour);
    g.drawEllipse(QPointF(8, 8), 7.3, 7.3);
    // The disc has a radius of 7.3, so a white arrow shows up only while its points stay within
    // that distance of (8, 8).
    arrow(g, from, to, kPaper, 2.6, 4.2);
}

void gotoUnread(QPainter& g)
{
    // The box is the whole grid, so nothing is scaled; the lines stop at x = 9 to leave the right
    // side to the dot and the arrow.
    inBox(g, QRectF(0, 0, 16, 16), [](QPainter& p) { listLines(p, 9); });
    g.setPen(line(kBlue.darker(140)));
    g.setBrush(QColor(0x2f, 0x8f, 0xe8));
    g.drawEllipse(QPointF(12.8, 10.5), 2.7, 2.7);
    arrow(g, QPointF(9, 3), QPointF(13, 7), kGreen, 1.8, 3);
}

void insertBetween(QPainter& g)
{
    // The two boxes cover y = 0.5 to 6 and 10 to 15.5. The arrow runs through the gap between
    // them, but its head reaches 3.8 to either side and overlaps both, so it has to be drawn last.
    for (qreal top : {0.5, 10.0}) {
        g.setPen(line(kInk));
        g.setBrush(kPaper);
        g.drawRect(QRectF(5.5, top, 10, 5.5));
        g.setPen(line(kTextLine, 1));
        g.drawLine(QPointF(7, top + 2.8), QPointF(14, top + 2.8));
    }
    arrow(g, QPointF(0.3, 8), QPointF(12, 8), kGreen, 2.4, 4);
}

void separatorLine(QPainter& g)
{
    g.setPen(line(kGrey, 1.5));
    g.drawLine(QPointF(8, 1.5), QPointF(8, 14.5));
    // A light line right beside the grey one makes the separator look engraved.
    g.setPen(line(kPaper, 1));
    g.drawLine(QPointF(9.2, 1.5), QPointF(9.2, 14.5));
}

// ---- Corner signs ---------------------------------------------------------------------------------------------

enum class Sign { Add, Info, Edit, Download, Refresh, Remove, Clock, Jump, Up, Down, Make, Sync, External };

// Paints a sign over the full grid; withSign shrinks it into the corner. The switch has no
// default, so compilers that check enum switches can report a new Sign left without a case.
void signShape(QPainter& g, Sign sign)
{
    // Leaves its own pen and brush set, so a case that draws on the disc must choose new ones
    // first.
    auto disc = [&g](const QColor& c) {
        g.setPen(line(c.darker(150)));
        g.setBrush(c);
        g.drawEllipse(QPointF(8, 8), 7.3, 7.3);
    };
    switch (sign) {
    case Sign::Add:
        disc(kGreen);
        g.setPen(line(kPaper, 3));
        g.drawLine(QPointF(8, 4), QPointF(8, 12));
        g.drawLine(QPointF(4, 8), QPointF(12, 8));
        break;
    case Sign::Info:
        disc(kBlue);
        g.setPen(Qt::NoPen);
        g.setBrush(kPaper);
        g.drawEllipse(QPointF(8, 4.3), 1.5, 1.5);
        g.drawRect(QRectF(6.7, 7, 2.6, 5.8));
        break;
    // The braces give body a scope of its own; without them the later case labels would jump past
    // its initialisation, which C++ forbids.
    case Sign::Edit: {
        QPolygonF body{{3, 10.5}, {10.5, 3}, {13, 5.5}, {5.5, 13}};
        g.setPen(line(kInk));
        g.setBrush(kOrange);
        g.drawPolygon(body);
        g.setBrush(QColor(0xf4, 0xd9, 0xb0));
        g.drawPolygon(QPolygonF{{3, 10.5}, {5.5, 13}, {1, 15}});
        g.setBrush(QColor(0xe8, 0x8f, 0xa0));
        g.drawPolygon(QPolygonF{{10.5, 3}, {12, 1.5}, {14.5, 4}, {13, 5.5}});
        break;
    }
    case Sign::Download:
        disc(kGreen);
        arrow(g, QPointF(8, 2.5), QPointF(8, 11), kPaper, 2.6, 3.6);
        g.setPen(line(kPaper, 1.6));
        g.drawLine(QPointF(4, 12.8), QPointF(12, 12.8));
        break;
    case Sign::Refresh:
        disc(kGreen);
        // The arrow is scaled by 11 / 16, so its pen of 2.6 comes out about 1.8 wide and clears
        // the disc's edge.
        inBox(g, QRectF(2.5, 2.5, 11, 11), [](QPainter& p) { roundArrow(p, kPaper, 2.6); });
        break;
    case Sign::Remove:
        crossCircle(g, kRed);
        break;
    case Sign::Clock:
        clock(g);
        break;
    case Sign::Jump:
        arrowCircle(g, kBlue, QPointF(3, 8), QPointF(13, 8));
        break;
    case Sign::Up:
        arrowCircle(g, kBlue, QPointF(8, 13), QPointF(8, 3));
        break;
    case Sign::Down:
        arrowCircle(g, kBlue, QPointF(8, 3), QPointF(8, 13));
        break;
    case Sign::Make:
        gear(g, kGrey);
        break;
    case Sign::Sync:
        disc(kOrange);
        arrow(g, QPointF(3, 5.5), QPointF(13, 5.5), kPaper, 1.8, 3);
        arrow(g, QPointF(13, 10.5), QPointF(3, 10.5), kPaper, 1.8, 3);
        break;
    case Sign::External:
        g.setPen(line(kBlue.darker(150)));
        g.setBrush(kPaper);
        g.drawRect(QRectF(1.5, 4.5, 10, 10));
        arrow(g, QPointF(5, 11), QPointF(15, 1), kBlue, 2.4, 4.5);
        break;
    }
}

// A shape with a sign at its lower right, on a white halo so it stands out from the shape.
Draw withSign(const Draw& shape, Sign sign)
{
    // Shape and sign are captured by value because the returned drawing outlives this call; it
    // lives on in the table and in the icons.
    return [shape, sign](QPainter& g) {
        shape(g);
        // The box ends exactly at the grid's lower right corner, 16, and scales the sign by 9.5 /
        // 16, about 0.59.
        const QRectF box(6.5, 6.5, 9.5, 9.5);
        g.setPen(Qt::NoPen);
        g.setBrush(QColor(255, 255, 255, 220));
        // The halo reaches 0.8 beyond the box on each side, from 5.7 to 16.8; in a square icon the
        // part past 16 is cut off. It must come after the shape and before the sign.
        g.drawEllipse(box.adjusted(-0.8, -0.8, 0.8, 0.8));
        inBox(g, box, [sign](QPainter& p) { signShape(p, sign); });
    };
}

// ---- The pictures by name -------------------------------------------------------------------------------------

const QHash<QString, Draw>& drawings()
{
    // A local static is built once, on the first call, and C++ guards that against concurrent
    // callers. The table is const afterwards, so references and iterators into it stay valid.
    static const QHash<QString, Draw> all = [] {
        const Draw sheet = [](QPainter& g) { page(g); };
        // A dashed, empty sheet, which sets the picture for empty chapters apart from those using
        // sheet.
        const Draw blank = [](QPainter& g) { page(g, false, true); };
        const Draw novel = [](QPainter& g) { book(g, kBrown); };
        const Draw ebook = [](QPainter& g) { book(g, kPurple); };
        const Draw contents = [](QPainter& g) { listLines(g); };
        const Draw mark = [](QPainter& g) { ribbon(g); };
        const Draw lens = [](QPainter& g) { magnifier(g); };
        const Draw leave = [](QPainter& g) { door(g); };
        const Draw bin = [](QPainter& g) { trash(g); };
        const Draw pad = [](QPainter& g) { note(g); };
        const Draw tomes = [](QPainter& g) { volumes(g); };
        // insert replaces an entry of the same name, so each name must occur once here, or the
        // earlier picture is lost.
        QHash<QString, Draw> d;
        // The main window's toolbar.
        d.insert(QStringLiteral("novel-add"), withSign(novel, Sign::Add));
        d.insert(QStringLiteral("novel-properties"), withSign(novel, Sign::Info));
        d.insert(QStringLiteral("delete"), bin);
        d.insert(QStringLiteral("ebook-make"), withSign(ebook, Sign::Make));
        d.insert(QStringLiteral("update-all"), withSign([](QPainter& g) { library(g); }, Sign::Refresh));
        d.insert(QStringLiteral("update-stop"), [](QPainter& g) { stopSign(g); });
        d.insert(QStringLiteral("bookcase"), [](QPainter& g) { shelf(g); });
        d.insert(QStringLiteral("settings"), [](QPainter& g) { gear(g, kGrey); });
        d.insert(QStringLiteral("exit"), leave);
        // The reading toolbar.
        d.insert(QStringLiteral("back"), [](QPainter& g) { arrowCircle(g, kGreen, QPointF(13, 8), QPointF(2.5, 8)); });
        d.insert(QStringLiteral("forward"),
                 [](QPainter& g) { arrowCircle(g, kGreen, QPointF(3, 8), QPointF(13.5, 8)); });
        d.insert(QStringLiteral("load-stop"), [](QPainter& g) { crossCircle(g, kRed); });
        d.insert(QStringLiteral("reload"), [](QPainter& g) { roundArrow(g, kBlue, 2.6); });
        d.insert(QStringLiteral("goto-unread"), [](QPainter& g) { gotoUnread(g); });
        d.insert(QStringLiteral("chapter-previous"), withSign(sheet, Sign::Up));
        d.insert(QStringLiteral("chapter-next"), withSign(sheet, Sign::Down));
        d.insert(QStringLiteral("chapter-redownload"), withSign(sheet, Sign::Download));
        d.insert(QStringLiteral("chapter-add"), withSign(sheet, Sign::Add));
        d.insert(QStringLiteral("chapter-edit"), withSign(sheet, Sign::Edit));
        d.insert(QStringLiteral("chapter-properties"), withSign(sheet, Sign::Info));
        d.insert(QStringLiteral("chapter-insert"), [](QPainter& g) { insertBetween(g); });
        d.insert(QStringLiteral("chapter-batch"), withSign([](QPainter& g) { pages(g); }, Sign::Add));
        d.insert(QStringLiteral("find"), lens);
        d.insert(QStringLiteral("contents"), contents);
        // The lines end at 8.5 so that the narrowed ribbon, from 10 to 15.5, stands free beside
        // them.
        d.insert(QStringLiteral("bookmark-list"), [](QPainter& g) {
            listLines(g, 8.5);
            ribbon(g, 10, 15.5);
        });
        d.insert(QStringLiteral("bookmark-add"), withSign(mark, Sign::Add));
        d.insert(QStringLiteral("bookmark-jump"), withSign(mark, Sign::Jump));
        d.insert(QStringLiteral("reading-settings"), [](QPainter& g) { readingStyle(g); });
        d.insert(QStringLiteral("full-screen"), [](QPainter& g) { screenCorners(g); });
        d.insert(QStringLiteral("open-browser"), withSign([](QPainter& g) { globe(g); }, Sign::External));
        d.insert(QStringLiteral("full-text"), [](QPainter& g) { openBook(g, kBrown); });
        d.insert(QStringLiteral("sync-contents"), withSign(contents, Sign::Sync));
        d.insert(QStringLiteral("volume-names"), withSign(tomes, Sign::Edit));
        d.insert(QStringLiteral("overview"), [](QPainter& g) { table(g); });
        d.insert(QStringLiteral("last-search"), withSign(lens, Sign::Clock));
        d.insert(QStringLiteral("redownload-missing-pictures"),
                 withSign([](QPainter& g) { picture(g, true); }, Sign::Download));
        d.insert(QStringLiteral("redownload-pictures"),
                 withSign([](QPainter& g) { picture(g, false); }, Sign::Download));
        d.insert(QStringLiteral("redownload-empty"), withSign(blank, Sign::Download));
        d.insert(QStringLiteral("redownload-info"), withSign([](QPainter& g) { person(g); }, Sign::Download));
        d.insert(QStringLiteral("redownload-volumes"), withSign(tomes, Sign::Download));
        d.insert(QStringLiteral("separator"), [](QPainter& g) { separatorLine(g); });
        // The bookcase, and the category nodes of the trees.
        d.insert(QStringLiteral("folder"), [](QPainter& g) { folder(g); });
        d.insert(QStringLiteral("category-add"), withSign([](QPainter& g) { folder(g); }, Sign::Add));
        d.insert(QStringLiteral("category-edit"), withSign([](QPainter& g) { folder(g); }, Sign::Edit));
        d.insert(QStringLiteral("book-add"), withSign(ebook, Sign::Add));
        d.insert(QStringLiteral("book-properties"), withSign(ebook, Sign::Info));
        d.insert(QStringLiteral("book-read"), [](QPainter& g) { openBook(g, kPurple); });
        // The writing workspace.
        d.insert(QStringLiteral("save"), [](QPainter& g) { floppy(g); });
        d.insert(QStringLiteral("note-add"), withSign(pad, Sign::Add));
        d.insert(QStringLiteral("note-properties"), withSign(pad, Sign::Info));
        d.insert(QStringLiteral("note-delete"), withSign(pad, Sign::Remove));
        return d;
    }();
    return all;
}

// Lets Qt ask for a picture at whatever size it needs. Each request goes through render(), which
// repeats the drawing instead of stretching a bitmap, so edges stay sharp. The engine holds its
// own copy of the drawing.
class PictureEngine : public QIconEngine
{
public:
    PictureEngine(QString name, Draw draw) : name_(std::move(name)), draw_(std::move(draw)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        // rect is in logical pixels, the picture is rendered in device pixels. At a ratio of 1.5 a
        // 24 × 24 rect yields a 36 × 36 pixmap; marked with that ratio, it fills the rect pixel
        // for pixel.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap p = render(rect.size() * ratio, mode, state);
        p.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, p);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return render(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // 16 × 16 at a scale of 2 gives 32 × 32 real pixels, which still lay out as 16 × 16 once
        // the ratio is set.
        QPixmap p = render(size * scale, mode, state);
        p.setDevicePixelRatio(scale);
        return p;
    }
    // QIcon calls this when a shared icon has to get an engine of its own; the new engine belongs
    // to the caller.
    QIconEngine* clone() const override { return new PictureEngine(name_, draw_); }
    // The key is the same for all pictures and tells the kind of engine; iconName() tells them
    // apart.
    QString key() const override { return QStringLiteral("pelvora-picture"); }
    QString iconName() override { return name_; }
    bool isNull() override { return false; }

private:
    // The state is left out of account: On and Off look alike, and of the modes only Disabled
    // changes the picture.
    QPixmap render(const QSize& size, QIcon::Mode mode, QIcon::State) const
    {
        // A painter can't work on an image without pixels, so an empty size gives a null pixmap.
        if (size.isEmpty())
            return QPixmap();
        // The alpha is not premultiplied in this format, so the greying below can set colour and
        // alpha independently.
        QImage image(size, QImage::Format_ARGB32);
        // A new QImage holds undefined pixels; without this they would show around the shape.
        image.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixels are edited directly below.
            QPainter g(&image);
            g.setRenderHint(QPainter::Antialiasing);
            // The shorter side sets the scale and the drawing is centred along the other: 32 × 24
            // gives a side of 24, an offset of 4 to the right and a scale of 1.5. Translating
            // before scaling keeps that offset in pixels.
            const qreal side = qMin(size.width(), size.height());
            g.translate((size.width() - side) / 2, (size.height() - side) / 2);
            g.scale(side / 16.0, side / 16.0);
            draw_(g);
        }
        if (mode == QIcon::Disabled) {
            // Greyed and faded, as a disabled button's picture looks.
            for (int y = 0; y < image.height(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x) {
                    // Halfway from the pixel's grey to white: kRed has a grey of 103 and becomes
                    // 179, black becomes 127. The alpha is halved, 255 to 127, so transparent
                    // pixels stay transparent.
                    const int level = (qGray(row[x]) + 255) / 2;
                    row[x] = qRgba(level, level, level, qAlpha(row[x]) / 2);
                }
            }
        }
        return QPixmap::fromImage(image);
    }

    QString name_;
    Draw draw_;
};

} // namespace

// The name must match a table entry exactly, case included; an unknown one gives a null icon,
// which callers can test with isNull().
QIcon ToolPictures::icon(const QString& name)
{
    const auto it = drawings().constFind(name);
    if (it == drawings().cend())
        return QIcon();
    // QIcon takes ownership of the engine and deletes it.
    return QIcon(new PictureEngine(name, *it));
}

QStringList ToolPictures::names()
{
    QStringList all = drawings().keys();
    // QHash returns its keys in no dependable order; sorting makes the list the same on each run.
    all.sort();
    return all;
}

} // namespace core::widgets
