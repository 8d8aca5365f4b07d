// Bytes to text in a named character set, page addresses, percent-encoding and the program's small HTML entity
// decoder and encoder.
#pragma once

#include <QByteArray>
#include <QString>

namespace core {

// Decodes page bytes. `charset` names the character set (letter case ignored) and receives the name really used:
// "_" becomes "-", gb2312 variants become "gb2312", "none" becomes `defaultCharset` (the `charset` setting), names
// beginning "utf8" become "utf-8", and a name the converter does not know becomes "gb2312". The gb2312/gbk family
// is read as GB18030; bad or truncated sequences become U+FFFD. Empty bytes give the empty text and leave `charset`
// alone.
QString BytesToText(const QByteArray& bytes, QString& charset,
                    const QString& defaultCharset = QStringLiteral("gb2312"));

// Writes the bytes to the path through a temporary file renamed into place. Empty bytes write nothing. Returns false
// (with the reason in *error) when the file could not be written; an existing file is then left as it was.
bool SaveBytesToFile(const QByteArray& bytes, const QString& path, QString* error = nullptr);

// The site root (scheme, host and "/": ‹http://h/›, https kept) and the directory of a page address (without its
// last segment and without a final "/"). An address without http:// or https:// has an empty root.
void SplitPageUrl(const QString& address, QString& root, QString& directory);

// Every character percent-encoded in GBK, letters and digits included (‹中a› → ‹%D6%D0%61›).
QString UrlEncodeAnsi(const QString& text);
// Only GBK double-byte characters percent-encoded (‹中a b› → ‹%D6%D0a b›), and "%" as "%25" so that UrlDecode gives
// the text back.
QString UrlEncodeDbcs(const QString& text);
// Every non-ASCII character percent-encoded in UTF-8 (‹中a› → ‹%E4%B8%ADa›).
QString UrlEncodeUtf8(const QString& text);
// Every "%XX%YY" decoded as one GBK code (two one-byte codes give two characters) and "%25" as "%"; any other "%"
// is copied unchanged.
QString UrlDecode(const QString& text);
// The characters encoded by the six characters "%XX%YY"; the argument unchanged when they are not hexadecimal.
QString UrlDecodeHex(const QString& sixChars);

// &quot; &nbsp; &lt; &gt; <br> &#91; &#93; &amp; &#13;&#10; &#39; &#183; turned back into characters, one after the
// other in that order (so ‹&amp;#39;› gives ‹'›); nothing else.
QString HtmlDecode(const QString& text);
// "<" → "&lt;", ">" → "&gt;", carriage return → "<br>", space → "&nbsp;"; a null text gives the empty text.
QString HtmlEncode(const QString& value);

} // namespace core
