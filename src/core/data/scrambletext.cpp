/*
 * Turns text into a chain of two-digit hexadecimal pairs and back. The first pair carries the
 * start value; each later one mixes a character with the pair before it and a byte of Key, so
 * unscrambling runs from the front and a changed pair also spoils the character after it. Only the
 * low byte of a character goes in, so wider text has to be escaped first.
 */
#include "core/data/scrambletext.h"

#include <QRandomGenerator>

#include <cmath>

namespace core {

namespace {

const char Key[4] = {'t', 'v', 'r', 'k'};

// Two upper-case hexadecimal places, a blank in front of a single digit.
QString pair(int value)
{
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char(' ')).toUpper();
}

// The value of the hexadecimal digits at the start of the text, blanks removed; 0 when there are none.
int hexValue(QString piece)
{
    // Drops the blank that pair() puts before a single digit: " A" reads as 10.
    piece.remove(QLatin1Char(' '));
    int value = 0;
    for (QChar c : piece) {
        const int digit = QStringLiteral("0123456789ABCDEF").indexOf(c.toUpper());
        if (digit < 0)
            break;
        value = value * 16 + digit;
    }
    return value;
}

} // namespace

QString ScrambleText(const QString& text, const QString& mode)
{
    if (mode != QLatin1String("E"))
        return ScrambleText(text, mode, 1);
    const double r = QRandomGenerator::global()->generateDouble();
    return ScrambleText(text, mode, int(std::lround(r * 10000)) % 255 + 1);
}

QString ScrambleText(const QString& text, const QString& mode, int startValue)
{
    if (mode == QLatin1String("E")) {
        int p = startValue;
        QString out = QStringLiteral("%1").arg(p, 2, 16, QLatin1Char('0')).toUpper();
        out.reserve(2 + text.size() * 2);
        int k = 0;
        for (QChar c : text) {
            int v = (int(c.unicode() & 0xFF) + p) % 255;
            k = k < 4 ? k + 1 : 1;
            v ^= Key[k - 1];
            out += pair(v);
            p = v;
        }
        return out;
    }
    if (mode == QLatin1String("D")) {
        if (text.size() <= 2)
            return {};
        int p = hexValue(text.left(2));
        QString out;
        out.reserve(text.size() / 2);
        int k = 0;
        for (qsizetype i = 2; i < text.size(); i += 2) {
            const int s = hexValue(text.mid(i, 2));
            k = k < 4 ? k + 1 : 1;
            const int t = s ^ Key[k - 1];
            // Undoes the addition modulo 255: 100 after 200 gave 45, and 45 is not above 200, so
            // 45 + 255 - 200 gives 100 again.
            out += QChar(char16_t(t > p ? t - p : t + 255 - p));
            p = s;
        }
        return out;
    }
    return {};
}

} // namespace core
