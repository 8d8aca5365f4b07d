/*
 * Asks Qt's font database for the weight of each style of a family and whether it supports
 * Simplified Chinese.
 */
#include "reading/ui/installedfonts.h"

#include <QFontDatabase>

namespace reading {

FontFaces InstalledFaces(const QString& family)
{
    FontFaces faces;
    for (const QString& style : QFontDatabase::styles(family))
        faces.weights << QFontDatabase::weight(family, style);
    faces.chinese = QFontDatabase::writingSystems(family).contains(QFontDatabase::SimplifiedChinese);
    return faces;
}

} // namespace reading
