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

// The name BytesToText uses for a charset label, by the same rules; `defaultCharset` stands in for "none".
QString CharsetName(const QString& label, const QString& defaultCharset = QStringLiteral("gb2312"));

// A fetched page as text, with the name of the charset that decoded it. `ok` is false when the bytes are broken
// throughout in every charset the decision tried, or are no text at all (then the text is empty): such a page is not
// stored, and `refusal` says why ("网页的字符编码无法识别", "网页内容不是文本").
struct PageText
{
    QString text;
    QString charset;
    bool ok = true;
    QString refusal;
    qsizetype broken = 0; // broken sequences, each one U+FFFD in the text
};

// Decodes a fetched page by the one decision (CharsetDecision::readDocument): the byte-order mark, the charset of
// the HTTP header ("none" standing for `defaultCharset`), the page's own declaration; nothing declared: UTF-8 when it
// reads throughout, else GB18030 (named "gb2312", the program's name for the family). A declaration is kept but for
// a plain lie; a few broken sequences become U+FFFD. The page's own charset declarations are then made to name
// "gb2312", the charset the program writes pages in; a charset name elsewhere in the text stays as it is. `charset`
// is the name used as BytesToText names it ("gb18030" where a declaration gave way to GB).
PageText DecodePage(const QByteArray& bytes, const QString& headerCharset,
                    const QString& defaultCharset = QStringLiteral("gb2312"));

// The site root (scheme, host and "/": ‹http://h/›, https kept) and the directory of a page address: the folder its
// relative links resolve in, as a browser reads it (the address up to the last "/" of its path, query and fragment
// aside, without that "/"; a bare host is its own directory). An address without http:// or https:// has an empty
// root.
void SplitPageUrl(const QString& address, QString& root, QString& directory);

// A link of a page resolved as a browser resolves it (RFC 3986) against the page's address `base`: scheme-relative
// ‹//host/p› (also to another host), rooted ‹/p›, relative ‹p›, ‹./p›, ‹../p›, query-only ‹?q›; dot segments are
// removed, a fragment is kept, "\" counts as "/" in the path. A base that is a local path ("/…" or "file:") gives
// local paths. A link with a scheme other than http and https (javascript:, mailto:, file:, data: …) gives the empty
// text, as does a base that has no scheme and is no local path.
QString ResolveUrl(const QString& base, const QString& link);

// The form in which two addresses count as the same page: scheme and host in lower case, no default port, dot segments
// removed, an empty path as "/", no fragment; and an address that an older join of a scheme-relative link made
// (‹http://h//h2/p›) read as that link (‹http://h2/p›), so addresses stored that way still match.
QString AddressKey(const QString& address);
// True for an address in its compared form already, as most stored and linked addresses are: a web address with a
// lower-case scheme and an ASCII lower-case host without the scheme's own port, a path from "/" without backslashes or
// dot segments, no fragment and no blank at either end. AddressKey gives such an address back as it is.
bool IsAddressKey(QStringView address);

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
// Typed or imported plain text as page text that shows it as it was: every line end (CR LF, LF or CR) a break, "&"
// as "&amp;", then HtmlEncode.
QString PlainTextToHtml(const QString& text);
// The same appended to `out` in one pass (a contents page appends the titles of tens of thousands of rows).
void AppendPlainTextAsHtml(QString& out, QStringView text);
// The entity our pages write for "&", "<" or ">"; null for any other character.
inline QLatin1StringView MarkupEntity(QChar c)
{
    switch (c.unicode()) {
    case '&':
        return QLatin1StringView("&amp;");
    case '<':
        return QLatin1StringView("&lt;");
    case '>':
        return QLatin1StringView("&gt;");
    default:
        return QLatin1StringView();
    }
}
// Appends `text` to `out`, each character for which with(text, index) gives a text (not null; empty drops it)
// replaced by that text, the runs between copied whole: escaping in one pass, without a copy per replacement.
template <typename With> void AppendReplacing(QString& out, QStringView text, const With& with)
{
    qsizetype plain = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QLatin1StringView replacement = with(text, i);
        if (replacement.isNull())
            continue;
        out.append(text.sliced(plain, i - plain)).append(replacement);
        plain = i + 1;
    }
    out.append(text.sliced(plain));
}

} // namespace core
