// Bold wherever a page or a setting asks for it, in every font. The web engine draws a bold of its own only where
// the weight asked for lies more than 200 above the weight of the face it draws with, and it reads neither
// fontconfig's embolden flag nor its rules at match time: with WenQuanYi Zen Hei, the Chinese font of a plain
// Debian (one face, of weight 500), `<b>`, `<strong>` and `font-weight: bold` were drawn at the regular weight, and
// only 800 and above bold. So the faces of a family that has no face of weight 600 or more are given to the program
// (the web engine and Qt alike) as lighter than 400, in their own order: every weight from 600 up is drawn bold,
// 500 and below as the face is. The family is the font's own, whatever name the locale shows it under.
#pragma once

#include <QStringList>

namespace app {

class BoldFaces
{
public:
    // The weight (fontconfig's scale) a face of `weight` is given in a family whose heaviest face weighs
    // `heaviest`: unchanged where the family has a face of semi-bold or more, or none heavier than book.
    static double shownWeight(double weight, double heaviest);
    // Gives the faces of the current fontconfig configuration those weights, and keeps fontconfig from reading its
    // fonts anew (which would undo it). Called before anything reads the fonts (the QApplication, the web engine).
    // Returns the families changed.
    static QStringList makeBoldShow();
};

} // namespace app
