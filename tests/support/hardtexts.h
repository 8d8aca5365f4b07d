// Texts that GBK holds only in part, as chapters that quote foreign text or carry a site's broken bytes have them.
// Every writer in GB must write each character of them, as itself where GBK holds it, else as one numeric entity
// for the whole code point (a surrogate pair is one entity) in pages and markup files, or as one "?" in plain text;
// the bytes then read back as the same text, also by a strict GBK reader. A writer that sizes its buffer for two bytes
// a character overruns it on the first rows: there entities take far more room than the ASCII leaves spare.
#pragma once

#include "core/text/charset.h"
#include "core/text/stringroutines.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <iconv.h>

#include <array>

namespace testsupport::hardtexts {

struct Text
{
    const char* name;
    QString text;
};

inline QString repeated(const QString& piece, int times)
{
    QString out;
    for (int k = 0; k < times; ++k)
        out += piece;
    return out;
}

inline const QString kEmoji = QString::fromUcs4(U"\U0001F600", 1);
inline const QString kExtensionB = QString::fromUcs4(U"\U00020000\U0002A6A5", 2); // GB18030 four-byte forms only
inline const QString kHangul = QStringLiteral("한국어로된문장입니다");

// The rows: each one of text alone (no markup), so a reader of a page or a file finds it whole.
inline QList<Text> texts()
{
    return {
        {"emoji-heavy: 600 emoji among 1,800 Chinese characters", repeated(QStringLiteral("山中天") + kEmoji, 600)},
        {"U+FFFD-heavy: 400 replacement characters", QStringLiteral("第一章") + repeated(QString(QChar(0xFFFD)), 400)},
        {"Hangul-heavy: a page of Korean with little else", repeated(kHangul + QStringLiteral("，"), 12)},
        {"all unencodable", repeated(kEmoji + QChar(0xFFFD) + kHangul + kExtensionB, 40)},
        {"ASCII only", repeated(QStringLiteral("Chapter one, plain words. "), 40)},
        {"mixed: ASCII, Chinese, kana, Latin, emoji, Hangul, U+FFFD, outside the BMP",
         repeated(QStringLiteral("Ab 第一章 风起云涌 かな é ") + kEmoji + kHangul + QChar(0xFFFD) + kExtensionB +
                      QStringLiteral("\r\n"),
                  30)},
        {"characters outside the BMP only", repeated(kExtensionB + kEmoji + QString::fromUcs4(U"\U0001D538", 1), 200)},
        {"one entity after a long run of ASCII, then Chinese to the end",
         repeated(QStringLiteral("a"), 300) + repeated(kEmoji, 300) + repeated(QStringLiteral("中"), 3000)},
        {"a long page of emoji and Chinese (read back in blocks)", repeated(QStringLiteral("中文") + kEmoji, 25000)},
        {"code page 936's extras: the euro sign, GB18030's own two-byte codes, U+FEFF inside the text",
         repeated(QStringLiteral("价格€5 ") + QChar(0xE5E5) + QChar(0x2E81) + QChar(0x01F9) + QChar(0xFEFF) +
                      QStringLiteral("止"),
                  20)},
    };
}

// What iconv writes for one character of the Basic Multilingual Plane alone; empty when it cannot.
inline QByteArray iconvBytes(iconv_t cd, char16_t unit)
{
    std::array<char, 8> out{};
    char* from = reinterpret_cast<char*>(&unit);
    char* to = out.data();
    size_t left = sizeof unit, room = out.size();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const bool written = iconv(cd, &from, &left, &to, &room) != size_t(-1) && left == 0;
    return written ? QByteArray(out.data(), qsizetype(out.size() - room)) : QByteArray();
}

// Whether GBK holds the code point as the program writes GBK: as a two-byte code of GBK itself (not the lone byte
// 80 that code page 936 has for the euro sign, nor GB18030's own two-byte codes, which strict GBK readers refuse).
inline bool inGbk(char32_t cp)
{
    if (cp < 0x80)
        return true;
    if (cp > 0xFFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return false;
    // The descriptor is opened once: the long rows ask for every character.
    static const iconv_t gbk = iconv_open("GBK", "UTF-16LE");
    return iconvBytes(gbk, char16_t(cp)).size() == 2;
}

// Whether a strict GBK reader (iconv's GBK, Python's gbk codec) takes the bytes: ASCII, and two-byte codes of GBK.
inline bool readsAsStrictGbk(const QByteArray& bytes)
{
    static const iconv_t reader = iconv_open("UTF-16LE", "GBK");
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar lead = uchar(bytes[i]);
        if (lead < 0x80)
            continue;
        if (lead == 0x80 || lead == 0xFF || i + 1 >= bytes.size())
            return false;
        char pair[2] = {bytes[i], bytes[i + 1]};
        char16_t unit = 0;
        char* from = pair;
        char* to = reinterpret_cast<char*>(&unit);
        size_t left = 2, room = sizeof unit;
        iconv(reader, nullptr, nullptr, nullptr, nullptr);
        if (iconv(reader, &from, &left, &to, &room) == size_t(-1) || left != 0 || room != 0)
            return false;
        ++i;
    }
    return true;
}

// The text as a plain-text GB writer gives it back: each code point GBK lacks as one "?".
inline QString withQuestionMarks(const QString& text)
{
    QString out;
    for (const char32_t cp : text.toUcs4())
        out += inGbk(cp) ? core::charset::codePointText(cp) : QStringLiteral("?");
    return out;
}

// GB bytes read back as a browser reads them: decoded, numeric entities as their characters.
inline QString readBack(const QByteArray& gb)
{
    return core::DecodeHtmlEntities(core::charset::decode(gb, QStringLiteral("gbk")));
}

// The characters of a text or of a stored page's body with tags and blanks taken out and entities read: what a
// chapter's clean-up or a text file's import keeps of the text whatever it does to its lines and spaces.
inline QString characters(const QString& textOrHtml)
{
    QString out;
    bool inTag = false;
    for (const QChar c : core::DecodeHtmlEntities(QString(textOrHtml).replace(QStringLiteral("&nbsp;"), " "))) {
        if (c == QLatin1Char('<'))
            inTag = true;
        else if (c == QLatin1Char('>'))
            inTag = false;
        else if (!inTag && !c.isSpace())
            out += c;
    }
    return out;
}

} // namespace testsupport::hardtexts
