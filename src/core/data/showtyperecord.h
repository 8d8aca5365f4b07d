// One named reading-style scheme.
#pragma once

#include <QString>
#include <QStringList>

namespace core {

// Holds one scheme as ten texts that can be reached by name or by position, so that code can walk
// the fields in a loop and pair each value with its name from fieldNames().
struct ShowTypeRecord
{
    QString Name;
    QString BgColor; // "#RRGGBB"
    QString BgImg;   // background picture file name, empty for none
    QString FontSize;
    QString FontColor;
    QString FontName;
    QString FontBold;   // "Bold" or "None"
    QString FontItalic; // "Italic" or "None"
    QString TitleFontName;
    QString TitleFontSize;

    static constexpr int FieldCount = 10;
    static const QStringList& fieldNames()
    {
        static const QStringList names = {QStringLiteral("Name"),          QStringLiteral("BgColor"),
                                          QStringLiteral("BgImg"),         QStringLiteral("FontSize"),
                                          QStringLiteral("FontColor"),     QStringLiteral("FontName"),
                                          QStringLiteral("FontBold"),      QStringLiteral("FontItalic"),
                                          QStringLiteral("TitleFontName"), QStringLiteral("TitleFontSize")};
        return names;
    }
    QString& field(int position)
    {
        // Same order as fieldNames(): position 1 is BgColor in both. A field added to one list
        // must go into the other and into FieldCount, or values land under wrong names. The
        // position is not checked and must be 0 to 9.
        QString* f[FieldCount] = {&Name,     &BgColor,  &BgImg,      &FontSize,      &FontColor,
                                  &FontName, &FontBold, &FontItalic, &TitleFontName, &TitleFontSize};
        return *f[position];
    }
    const QString& field(int position) const { return const_cast<ShowTypeRecord*>(this)->field(position); }

    bool operator==(const ShowTypeRecord&) const = default;
};

} // namespace core
