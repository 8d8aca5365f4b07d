// The byte forms a page, document or file comes in, as sites, other tools and older versions make them, each with
// the text every reader must take from it. Every reader of bytes walks these rows (contents pages and chapters with
// one slot and four, search answers, the learner, rule files updated and imported, txt, folder and help-file
// imports, the play list): a reader builds its document around the sample with `bytesOf`, reads it, and checks
// that the sample came out as `expectedSample` says, where it stood.
//
// The sample's characters are alike in GBK and Big5 and in simplified and traditional script, so a reader that turns
// Big5 text simplified gives it back unchanged. A row that breaks one character breaks it as a site that cut a
// character short does: its last byte is missing, which reads as one U+FFFD.
#pragma once

#include "core/text/charset.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <functional>

namespace testsupport::byteforms {

inline const QString kSample = QStringLiteral("第一章 山中天下大事");

enum class Encoding { Utf8, Gb, Big5, Utf16Le };
enum class Break { None, Start, Middle, End, Cut };

struct Row
{
    const char* name;
    Encoding encoding;
    QByteArray mark;      // bytes before the document
    QString declared;     // the charset the document declares ("": none)
    QByteArray header;    // the charset the answer's Content-Type names ("": none); readers of files leave it out
    Break broken = Break::None;
    // Only the declaration tells these bytes' charset (Big5): a reader of plain text, which has none, skips the row.
    bool needsDeclaration = false;
};

inline QList<Row> rows()
{
    const QByteArray utf8Mark("\xEF\xBB\xBF");
    const QByteArray utf16Mark("\xFF\xFE");
    return {
        {"UTF-8, declared", Encoding::Utf8, {}, QStringLiteral("utf-8"), {}},
        {"GB, declared gb2312", Encoding::Gb, {}, QStringLiteral("gb2312"), {}},
        {"Big5, declared", Encoding::Big5, {}, QStringLiteral("big5"), {}, Break::None, true},
        {"UTF-16 with its mark, declared utf-16", Encoding::Utf16Le, utf16Mark, QStringLiteral("utf-16"), {}},
        {"GB, named by the answer's header alone", Encoding::Gb, {}, {}, "gbk"},
        {"GB, nothing declared", Encoding::Gb, {}, {}, {}},
        {"UTF-8, nothing declared", Encoding::Utf8, {}, {}, {}},
        {"UTF-8 with its mark, declared gb2312", Encoding::Utf8, utf8Mark, QStringLiteral("gb2312"), {}},
        {"GB declared utf-8: the declaration lies", Encoding::Gb, {}, QStringLiteral("utf-8"), {}},
        {"UTF-8 declared gb2312: the declaration lies", Encoding::Utf8, {}, QStringLiteral("gb2312"), {}},
        {"UTF-8, one character broken at the start", Encoding::Utf8, {}, QStringLiteral("utf-8"), "utf-8",
         Break::Start},
        {"UTF-8, one character broken in the middle", Encoding::Utf8, {}, QStringLiteral("utf-8"), "utf-8",
         Break::Middle},
        {"UTF-8, one character broken at the end", Encoding::Utf8, {}, QStringLiteral("utf-8"), "utf-8",
         Break::End},
        {"UTF-8, the answer cut inside its last character", Encoding::Utf8, {}, QStringLiteral("utf-8"), "utf-8",
         Break::Cut},
    };
}

// The index of the broken character in the sample, -1 for none.
inline qsizetype brokenAt(const Row& row)
{
    switch (row.broken) {
    case Break::None:
        return -1;
    case Break::Start:
        return 0;
    case Break::Middle:
        return 5;
    case Break::End:
    case Break::Cut:
        return kSample.size() - 1;
    }
    return -1;
}

inline bool isBroken(const Row& row)
{
    return row.broken != Break::None;
}

// The text a reader must take from the sample's place: the sample, one U+FFFD where its character was broken.
inline QString expectedSample(const Row& row)
{
    QString text = kSample;
    const qsizetype at = brokenAt(row);
    if (at >= 0)
        text[at] = QChar(0xFFFD);
    return text;
}

// The text in the encoding; a character the encoding lacks fails the test (a document of a Big5 row holds only what
// Big5 has).
inline QByteArray encoded(const QString& text, Encoding encoding)
{
    using core::charset::Unencodable;
    bool ok = true;
    QByteArray bytes;
    switch (encoding) {
    case Encoding::Utf8:
        return text.toUtf8();
    case Encoding::Gb:
        bytes = core::charset::encode(text, QStringLiteral("gbk"), Unencodable::Fail, &ok);
        break;
    case Encoding::Big5:
        bytes = core::charset::encode(text, QStringLiteral("big5"), Unencodable::Fail, &ok);
        break;
    case Encoding::Utf16Le:
        return core::charset::toUtf16LeWithBom(text).mid(2);
    }
    EXPECT_TRUE(ok) << "not in the row's encoding: " << text.toStdString();
    return bytes;
}

// The document's beginning, up to where the sample goes, declaring `declared` ("": nothing) as the reader's kind of
// document does it.
using Head = std::function<QString(const QString& declared)>;

// The bytes of the document: the row's mark, the head, the sample (one character broken as the row says) and the
// tail; a cut answer ends inside the sample's last character, without the tail.
inline QByteArray bytesOf(const Row& row, const Head& head, const QString& tail)
{
    const QString before = head(row.declared);
    const qsizetype at = brokenAt(row);
    QByteArray bytes = row.mark;
    if (at < 0)
        return bytes + encoded(before + kSample + tail, row.encoding);
    bytes += encoded(before + kSample.left(at), row.encoding);
    bytes += encoded(kSample.mid(at, 1), row.encoding).chopped(1);
    if (row.broken != Break::Cut)
        bytes += encoded(kSample.mid(at + 1) + tail, row.encoding);
    return bytes;
}

// The Content-Type of the answer that carries the row's bytes.
inline QByteArray contentType(const Row& row, const QByteArray& type = "text/html")
{
    return row.header.isEmpty() ? type : type + "; charset=" + row.header;
}

// Heads of the common kinds of document.
inline QString htmlHead(const QString& declared, const QString& title = QStringLiteral("天下"))
{
    const QString meta = declared.isEmpty()
                             ? QString()
                             : QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=%1\">")
                                   .arg(declared);
    return QStringLiteral("<html><head>") + meta + QStringLiteral("<title>") + title +
           QStringLiteral("</title></head><body>");
}

inline QString xmlDeclaration(const QString& declared)
{
    return declared.isEmpty() ? QStringLiteral("<?xml version=\"1.0\"?>")
                              : QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>").arg(declared);
}

} // namespace testsupport::byteforms
