/*
 * Checks two things about picture buttons: that each named tool picture can be told from the
 * others and is really drawn at three sizes, and that a button showing only a picture still has a
 * name for a screen reader. The first test takes the whole list from ToolPictures::names(),
 * renders each icon and compares raw pixels, so a newly added picture is covered without changing
 * the test. The second builds a tool bar and reads the names back through Qt's accessibility
 * interface, as assistive software would.
 */
#include "core/widgets/toolpictures.h"
#include "core/widgets/windowhelpers.h"

#include <QAccessible>
#include <QAction>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace core::widgets;

namespace {
// Counts the pixels that are not fully transparent, whatever their colour, so a faint pixel counts
// as much as a solid one.
int paintedPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qAlpha(image.pixel(x, y)) > 0;
    return n;
}
} // namespace

TEST(ToolPictures, EachNameDrawsAPictureOfItsOwnAtEverySize)
{
    const QStringList names = ToolPictures::names();
    ASSERT_GE(names.size(), 50);
    QHash<QByteArray, QString> seen;
    for (const QString& name : names) {
        const QIcon icon = ToolPictures::icon(name);
        ASSERT_FALSE(icon.isNull()) << qPrintable(name);
        for (int size : {16, 24, 48}) {
            const QImage image = icon.pixmap(size, size).toImage();
            EXPECT_EQ(image.size(), QSize(size, size)) << qPrintable(name);
            // More than an eighth of the square must be painted: at size 16 that is over 32 of 256
            // pixels, so a blank or nearly blank picture fails.
            EXPECT_GT(paintedPixels(image), size * size / 8) << qPrintable(name) << " at " << size;
        }
        // One fixed format makes the byte arrays comparable; at four bytes a pixel the rows have
        // no padding that could differ between equal pictures.
        const QImage normal = icon.pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32);
        const QByteArray bytes(reinterpret_cast<const char*>(normal.constBits()), normal.sizeInBytes());
        EXPECT_FALSE(seen.contains(bytes)) << qPrintable(name) << " looks like " << qPrintable(seen.value(bytes));
        seen.insert(bytes, name);
        // Disabled: grey, fainter.
        const QImage off = icon.pixmap(24, 24, QIcon::Disabled).toImage().convertToFormat(QImage::Format_ARGB32);
        // The disabled picture must keep nine tenths of the painted pixels, since a very faint
        // edge may fade to nothing.
        EXPECT_GE(paintedPixels(off), paintedPixels(normal) * 9 / 10) << qPrintable(name);
        for (int y = 0; y < off.height(); ++y)
            for (int x = 0; x < off.width(); ++x) {
                const QRgb p = off.pixel(x, y);
                if (qAlpha(p) > 0) {
                    EXPECT_EQ(qRed(p), qGreen(p)) << qPrintable(name);
                    EXPECT_LE(qAlpha(p), qAlpha(normal.pixel(x, y))) << qPrintable(name);
                }
            }
    }
    EXPECT_TRUE(ToolPictures::icon(QStringLiteral("no such picture")).isNull());
}

TEST(NameUncaptionedButtons, PictureOnlyButtonsAreNamedByWhatTheyDo)
{
    QToolBar bar;
    QAction* picture = bar.addAction(ToolPictures::icon(QStringLiteral("find")), QString());
    picture->setToolTip(QStringLiteral("查找/替换"));
    bar.addAction(QStringLiteral("退出(&X)"));
    auto* swatch = new QPushButton(&bar);
    swatch->setToolTip(QStringLiteral("背景颜色"));
    auto* named = new QPushButton(&bar);
    named->setAccessibleName(QStringLiteral("自己的名字"));
    named->setToolTip(QStringLiteral("另一个"));

    NameUncaptionedButtons(&bar);
    auto name = [](QWidget* w) { return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name); };
    EXPECT_EQ(name(bar.widgetForAction(picture)), QStringLiteral("查找/替换"));
    QWidget* captioned = bar.widgetForAction(bar.actions().at(1));
    // The helper leaves a captioned button's accessible name unset, so Qt goes on deriving the
    // name from the caption.
    EXPECT_TRUE(captioned->accessibleName().isEmpty()) << "a caption names it already";
    EXPECT_TRUE(name(captioned).startsWith(QStringLiteral("退出")));
    EXPECT_EQ(name(swatch), QStringLiteral("背景颜色"));
    EXPECT_EQ(name(named), QStringLiteral("自己的名字"));
}
