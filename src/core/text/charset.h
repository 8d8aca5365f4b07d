// Stands in for the platform's character-set converting byte stream and the ANSI code page (GBK), on glibc iconv.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace core::charset {

// What an encoder writes for a character the target charset cannot hold.
enum class Unencodable {
    Question,      // "?" — plain-text GBK files
    NumericEntity, // "&#NNNN;" (decimal code point) — HTML and XML files
    Fail           // stop; the call reports failure
};

// The iconv name used for a charset label. The web's gb2312/gbk/x-gbk/cp936 labels become GB18030 (a superset,
// as browsers read them); "_" becomes "-"; unknown names are returned as given (upper-cased).
QByteArray iconvName(const QString& label);

// True when iconv knows the label (after the mapping above).
bool isKnown(const QString& label);

// Decodes bytes in the named charset. Bad or truncated sequences become U+FFFD and never abort the decode (in UTF-8
// one U+FFFD for each broken sequence, as browsers read it). A UTF-8 or UTF-16 byte-order mark matching the charset
// is dropped. Returns false in *ok for an unknown charset (the result is then empty). *errors receives the number of
// bad or truncated sequences met; under the label "gb18030" itself a lone byte 80 counts as one, though it reads as
// the euro sign as code page 936 has it.
QString decode(const QByteArray& bytes, const QString& label, bool* ok = nullptr, qsizetype* errors = nullptr);

// How UTF-8 reads the bytes (a leading byte-order mark aside): `good` characters beyond ASCII read whole, `broken`
// sequences. With stopAfterBroken >= 0 the count ends once `broken` passes it, and `complete` says whether the bytes
// were read to their end.
struct Utf8Count
{
    qsizetype good = 0;
    qsizetype wide = 0; // of `good`, those of three or four bytes (Chinese text is; GB bytes seldom make one)
    qsizetype broken = 0;
    bool complete = true;
};
Utf8Count countUtf8(QByteArrayView bytes, qsizetype stopAfterBroken = -1);

// Encodes text into the named charset; characters it lacks are handled as `mode` says. *ok is false for an unknown
// charset or, with Unencodable::Fail, for a character the charset lacks. The gb2312/gbk labels write strict GBK
// (ASCII and two-byte codes a strict GBK reader takes): the euro sign, which code page 936 writes as the lone byte
// 80, and GB18030's own two-byte codes count as characters GBK lacks.
QByteArray encode(const QString& text, const QString& label, Unencodable mode, bool* ok = nullptr);

// The program's ANSI code page (GBK, code page 936), written as strict GBK (see encode); read as GB18030.
QByteArray toGbk(const QString& text, Unencodable mode = Unencodable::Question, bool* ok = nullptr);
QString fromGbk(const QByteArray& bytes);

// True when every character of the text has a strict GBK code (ASCII, or two bytes).
bool fitsGbk(const QString& text);
// True when the code point has a GBK code; `bytes` (optional) receives its one or two bytes.
bool gbkCode(char32_t codePoint, QByteArray* bytes = nullptr);

// UTF-8 bytes as text, every character kept: QString::fromUtf8 takes a U+FEFF at the start for a byte-order mark
// and drops it, but only the mark at the very start of a file or answer is one (read and dropped there); inside a
// text, or as the first character of a part of one, U+FEFF is a character. Broken sequences read as fromUtf8 reads
// them.
QString utf8Text(QByteArrayView bytes);

// One code point as text (a surrogate pair beyond the plane). QString::fromUcs4 drops a U+FEFF at its start as a
// mark; here it is the character it is.
QString codePointText(char32_t codePoint);

// UTF-16LE with the byte-order mark FF FE (the program's "Unicode" text files).
QByteArray toUtf16LeWithBom(const QString& text);
// Decodes UTF-16LE, dropping a leading FF FE; an odd trailing byte becomes U+FFFD.
QString fromUtf16Le(const QByteArray& bytes);

} // namespace core::charset
