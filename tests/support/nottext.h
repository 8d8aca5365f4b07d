// Answers that are no text as a reader expects it, byte for byte, each with what every reader must make of it: a
// picture (on a chapter path a picture chapter, elsewhere no text), UTF-16 without a mark (read as the text it is),
// or bytes that are no text at all ("网页内容不是文本"). Every reader walks these rows (chapters with one slot and
// four and 重新下载, contents pages, search answers, rule files updated and imported, txt imports): a reader gives the
// document it expects, and each text row carries that document in its own bytes.
#pragma once

#include "core/text/charset.h"
#include "support/fixtureserver.h"

#include <QByteArray>
#include <QList>
#include <QRandomGenerator>
#include <QString>

#include <functional>

namespace testsupport::nottext {

enum class Kind { Picture, Text, NotText };

struct Answer
{
    const char* name;
    QByteArray bytes;
    QByteArray contentType; // the whole Content-Type an answer carries
    Kind kind;
    QString extension; // of a picture: the file's extension
};

inline const QString kReason = QStringLiteral("网页内容不是文本");
// The same of a file on the user's disk, which is no web page.
inline const QString kFileReason = QStringLiteral("文件内容不是文本");

inline QByteArray png()
{
    return QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c4890000000b49444154789c6360000200000500017a5eab3f0000000049454e44ae426082");
}

inline QByteArray jpeg()
{
    return QByteArray::fromHex("ffd8ffe000104a46494600010100000100010000ffd9");
}

inline QByteArray gif()
{
    return QByteArrayLiteral("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00"
                             "\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;");
}

// The same bytes on every run.
inline QByteArray randomBytes(int size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, '\0');
    for (char& c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

// UTF-16 without a byte-order mark.
inline QByteArray utf16(const QString& text, bool littleEndian)
{
    QByteArray bytes = core::charset::encode(text, littleEndian ? QStringLiteral("utf-16le") : QStringLiteral("utf-16be"),
                                             core::charset::Unencodable::NumericEntity);
    return bytes;
}

// The document in UTF-8 with one stray NUL at an even or odd offset: right after its <body> where it has one, else
// at the first place of that parity between two ASCII characters (or at its end), so no character is cut. A
// document with a head declares UTF-8 there too, and holds the mostly ASCII markup of a site's page (a style sheet).
inline QByteArray withStrayNul(const QString& document, bool odd)
{
    QString declared = document;
    const qsizetype head = declared.indexOf(QLatin1String("<head>"));
    if (head >= 0) {
        QString style = QStringLiteral("<style>");
        for (int i = 0; i < 40; ++i)
            style += QStringLiteral(".nav%1 a { color: #336699; margin: 0 4px; }\n").arg(i);
        declared.insert(head + 6, QStringLiteral("<meta charset=\"utf-8\">") + style + QStringLiteral("</style>"));
    }
    QByteArray bytes = declared.toUtf8();
    const auto ascii = [&](qsizetype i) { return i < 0 || i >= bytes.size() || uchar(bytes[i]) < 0x80; };
    qsizetype at = bytes.indexOf("<body>");
    at = at < 0 ? 1 : at + 6;
    while (at < bytes.size() && ((at & 1) != qsizetype(odd) || !ascii(at - 1) || !ascii(at)))
        ++at;
    bytes.insert(at, '\0');
    return bytes;
}

// The rows, the text ones carrying `document` (an HTML page or a file that declares nothing of its own; `declared`
// is the same document declaring UTF-16 in its head, where a document can).
inline QList<Answer> answers(const QString& document, const QString& declared)
{
    QByteArray nulBearing = core::charset::toGbk(document);
    nulBearing.insert(nulBearing.size() / 2, QByteArray(2048, '\0'));
    return {
        {"a PNG", png(), "image/png", Kind::Picture, QStringLiteral(".png")},
        {"a PNG said to be a page", png(), "text/html; charset=utf-8", Kind::Picture, QStringLiteral(".png")},
        {"a JPEG", jpeg(), "image/jpeg", Kind::Picture, QStringLiteral(".jpg")},
        {"a GIF of no declared type", gif(), "application/octet-stream", Kind::Picture, QStringLiteral(".gif")},
        {"gzip bytes said to be a page", FixtureServer::gzipStored(core::charset::toGbk(document)),
         "text/html; charset=utf-8", Kind::NotText, QString()},
        {"6,000 random bytes declared UTF-8", randomBytes(6000, 71), "text/html; charset=utf-8", Kind::NotText,
         QString()},
        {"200 KB of random bytes, nothing declared", randomBytes(200 * 1024, 72), "text/html", Kind::NotText,
         QString()},
        {"GB text with a block of NULs", nulBearing, "text/html", Kind::NotText, QString()},
        {"UTF-16 LE without a mark, declared in the header", utf16(document, true), "text/html; charset=utf-16",
         Kind::Text, QString()},
        {"UTF-16 BE without a mark, declared in the page", utf16(declared, false), "text/html", Kind::Text, QString()},
        {"UTF-16 LE without a mark, declared nowhere", utf16(document, true), "text/html", Kind::Text, QString()},
        {"UTF-16 BE without a mark, the header naming GB", utf16(document, false), "text/html; charset=gbk", Kind::Text,
         QString()},
        {"UTF-8 declared, one stray NUL at an even offset", withStrayNul(document, false), "text/html; charset=utf-8",
         Kind::Text, QString()},
        {"UTF-8 declared, one stray NUL at an odd offset", withStrayNul(document, true), "text/html; charset=utf-8",
         Kind::Text, QString()},
        {"20,000 random bytes said to be a PNG", randomBytes(20000, 73), "image/png", Kind::NotText, QString()},
    };
}

} // namespace testsupport::nottext
