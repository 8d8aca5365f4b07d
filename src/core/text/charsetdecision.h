// What bytes mean: the one decision every reader of pages, documents and plain text files takes, whether the bytes
// came from a site, a stored page, a rule file, an imported file or a list of the program's own.
//
// The byte-order mark decides first (UTF-8, UTF-16 LE or BE; a document that opens with an XML declaration in
// UTF-16 tells its form without one). Then the charset the answer's header names, then the one the document
// declares (a `charset` of a meta element in its head, else the encoding of an XML declaration at its start). When
// nothing is declared: UTF-8 when the bytes read as UTF-8 throughout, mostly in characters of three or four bytes as
// Chinese text does or in many characters, else GB18030 (a short GB text, such as one name, is often valid UTF-8 of a
// few two-byte characters).
//
// A declared charset is kept when it reads the bytes but for a few broken sequences, which become U+FFFD: a page cut
// inside its last character, a stray byte, one garbled title. A declaration gives way only where it plainly lies:
//  - one that names UTF-8 on bytes that UTF-8 breaks throughout (more than a few broken sequences, and more broken
//    sequences than characters it reads whole), as a GB page that claims UTF-8;
//  - one that names any other charset on bytes that read as UTF-8 throughout (characters beyond ASCII, at most a
//    few broken sequences and at least four characters read whole for each) and read mostly as characters of three
//    or four bytes, as Chinese text in UTF-8 does, or as many characters: a UTF-8 page that claims GB (a short GB
//    text, such as one name, is often valid UTF-8 of a few two-byte characters, and keeps its declaration);
//  - one that names another charset on bytes it breaks throughout.
// GB18030 reads almost any bytes without an error, so its lack of errors proves nothing and is never compared.
//
// Only text is read as text, whatever a declaration says. Before any charset is tried:
//  - UTF-16 without a mark is told by its zero bytes: the markup, digits and line ends of a page or a text file are
//    characters below U+0100, each a zero byte on one side of its code unit, and no other text holds a zero byte.
//    The zeros must say it throughout: on one side, in (nearly) every part of the bytes, and not beside units that
//    are mostly two ASCII characters (a text of one-byte characters with a stray NUL). Bytes that declare a charset
//    in ASCII (a meta element, an XML declaration) are no UTF-16, whatever zeros they hold. Read in that order (LE or
//    BE), it must give characters a text holds: no control characters, no lone surrogates, no more than a few from
//    the private use area;
//  - bytes that begin with the signature of a binary file (a picture, gzip, zip, PDF, other archives and programs)
//    are no text;
//  - bytes that declare nothing (no header charset, no declaration of their own) holding NULs or control characters
//    (other than tab, line ends, form feed and escape, and the DOS end mark at the very end) more than a few, and
//    more than one in a thousand, are no text. A charset the header or the document names is believed however many
//    control bytes it holds, as long as it reads the bytes; a declaration that lies leaves the bytes undeclared.
// A text read keeps no control character but tab, line ends, form feed and escape: a stray one shows nothing and is
// dropped.
#pragma once

#include <QByteArray>
#include <QList>
#include <QStringView>
#include <QString>

namespace core {

// A text read from bytes, with what decided how.
struct CharsetReading
{
    enum class Source {
        Mark,        // a byte-order mark (or an XML declaration in UTF-16)
        Header,      // the charset the answer's header names
        Declaration, // the charset the document declares
        Bytes        // nothing declared, or every declaration lied: the bytes themselves
    };

    QString text;
    // The label it was read in: as the header or the declaration spells it, else "utf-8", "utf-16le", "utf-16be"
    // or "gb18030".
    QString charset;
    Source source = Source::Bytes;
    qsizetype broken = 0;  // broken sequences, each one U+FFFD in the text
    bool readable = true;  // false when even this reading breaks the bytes throughout: they are no text
    bool lied = false;     // a declaration (header or document) gave way
    // False when the bytes are no text at all (a picture, compressed or binary bytes, NULs or control characters):
    // `readable` is false too and the text is empty, so nothing of them is ever taken for text.
    bool isText = true;

    // Why the bytes are not taken as text, in the user's words; empty when they are.
    QString refusal() const;
};

class CharsetDecision
{
public:
    // How many broken sequences are "a few".
    static constexpr qsizetype kFewBroken = 3;

    // A page or document: the mark, the header's charset (empty: none; a name iconv does not know counts as none),
    // the document's declaration, the bytes. Empty bytes give the empty text read in the header's charset.
    static CharsetReading readDocument(const QByteArray& bytes, const QString& headerCharset = QString());
    // A plain text file, which declares nothing of its own (a "charset=" in it is text): the mark, else the bytes.
    static CharsetReading readPlainText(const QByteArray& bytes);

    // The words for bytes that are no text, and for bytes no charset reads without damage.
    static QString notTextReason() { return QStringLiteral("网页内容不是文本"); }
    // The same for a file of the user's disk, which is no web page.
    static QString notTextFileReason() { return QStringLiteral("文件内容不是文本"); }
    static QString undecodableReason() { return QStringLiteral("网页的字符编码无法识别"); }

    // The picture bytes are, as its extension (".png", ".jpg", ".gif", ".bmp", ".webp", ".tif", ".ico", ".psd",
    // ".wmf", ".emf"): by their first bytes, whatever type an answer claims or name a file has. A format without a
    // signature (".tga", ".pcx", ".pic", ".pix") is known by the extension its address or file name ends in, for bytes
    // that are no text. Empty when the bytes are no picture: random bytes answered as `image/png` are none.
    static QString pictureExtension(const QByteArray& bytes, const QString& address = QString());
    // Whether the bytes are no text (see above): a binary signature, or NULs and control characters where no UTF-16
    // reads them. Empty bytes are text.
    static bool isNotText(const QByteArray& bytes);

    // The charset the document declares in its own bytes, as spelt there; empty when it declares none. (Reading
    // bytes, a declaration of UTF-16 counts as none: a page that names a charset in ASCII is no UTF-16 page.)
    static QString declaredCharset(const QByteArray& bytes);

    // Where a page's text declares its charset, read as a browser's prescan reads it: each meta tag outside a comment
    // (a ">" in a quoted value ends no tag) with a charset attribute, else a content attribute naming a charset
    // ("text/html; charset=gbk"), up to the end of the head (within its first 4 KB when the scan meets neither a
    // "</head>" nor a "<body>"), in page order. The first is the one that counts.
    struct Declaration
    {
        QString label; // as spelt
        qsizetype from = 0; // [from, to) of the label in the text
        qsizetype to = 0;
    };
    static QList<Declaration> charsetDeclarations(QStringView text);

    // The rules above, for a reading of `good` characters beyond ASCII read whole and `broken` sequences.
    static bool breaksThroughout(qsizetype good, qsizetype broken);
    static bool readsThroughout(qsizetype good, qsizetype broken);
};

} // namespace core
