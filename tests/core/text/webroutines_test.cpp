/*
 * Checks the routines that turn what a web site sends into usable text and addresses: decoding
 * bytes, splitting and joining addresses, comparing them, and percent and HTML coding. Nearly
 * every test walks a table of inputs and expected results through one routine and prints the
 * failing row's input. Several routines write through reference arguments, so the loops build
 * fresh variables for each row. The tests share no state and may run in any order. The tables pin
 * exact strings, letter case and trailing slashes included, so code that stores or compares such
 * strings depends on these rows.
 */
#include "core/text/charset.h"
#include "core/text/webroutines.h"

#include "support/tempdatadir.h"

#include <QDir>
#include <QFile>
#include <QUrl>
#include <gtest/gtest.h>

using namespace core;

namespace {

// The length is not passed, so the literal is read up to its terminating zero; a text with an
// embedded zero would be cut there.
QString q(const char16_t* s)
{
    return QString::fromUtf16(s);
}

} // namespace

// The charset name is an in-out argument: the page's label goes in, and the name of the charset
// that was really used comes out. Known aliases are folded, a name that is already usable keeps
// its spelling ("GB2312", "x-gbk"), and "none" in either case picks the third argument, here big5.
// An unknown or empty label does not pick that argument; it ends as gb2312.
TEST(WebRoutines, BytesToTextNamesTheCharsetItUsed)
{
    const struct
    {
        const char* name;
        const char* used;
    } cases[] = {
        {"GB_2312", "gb2312"}, {"gb2312-80", "gb2312"}, {"GB2312_1980", "gb2312"}, {"GB2312", "GB2312"},
        {"gbk", "gbk"},        {"none", "big5"},        {"NONE", "big5"},          {"UTF8", "utf-8"},
        {"utf8mb4", "utf-8"},  {"utf-8", "utf-8"},      {"xyz", "gb2312"},         {"", "gb2312"},
        {"Big5", "Big5"},      {"x-gbk", "x-gbk"},
    };
    for (const auto& c : cases) {
        // Built anew for each row, since the call overwrites it and the next row would otherwise
        // start from the last result.
        QString name = QString::fromLatin1(c.name);
        BytesToText(QByteArray("abc"), name, QStringLiteral("big5"));
        EXPECT_EQ(name, QString::fromLatin1(c.used)) << c.name;
    }
    // With no bytes nothing is decoded, so the label stays as it was, even one that would
    // otherwise be replaced by gb2312.
    QString name = QStringLiteral("xyz");
    EXPECT_EQ(BytesToText(QByteArray(), name), QString());
    EXPECT_EQ(name, QStringLiteral("xyz"));
}

// Damaged input must cost only the damaged bytes: each unreadable byte or cut-off character
// becomes U+FFFD and the text around it survives. A gb2312 label is read with the larger GBK set,
// and an unknown label is read as Chinese too, so D6 D0 under "no-such-set" still gives one
// character. A UTF-8 byte-order mark is dropped from the text.
TEST(WebRoutines, BytesToTextDecodesWhatTheWebSends)
{
    const struct
    {
        // Each array is given its length explicitly. One literal is split before its "b" because b
        // is a hex digit and would otherwise be read as part of the \xFF escape.
        QByteArray bytes;
        const char* charset;
        QString expected;
    } cases[] = {
        {QByteArray("\x81\x40\xE9\x46", 4), "gb2312", q(u"丂镕")}, // GBK-only characters under a gb2312 label
        {QByteArray("\xA3\xA0", 2), "gb2312", QString(QChar(0xE5E5))},
        {QByteArray("\xA3\xA0", 2), "GBK", QString(QChar(0xE5E5))},
        {QByteArray("ab\xD6", 3), "gbk", QStringLiteral("ab") + QChar(0xFFFD)}, // truncated at the end
        {QByteArray("a\xFF\xFF"
                    "b",
                    4),
         "gb2312", QStringLiteral("a") + QChar(0xFFFD) + QChar(0xFFFD) + "b"},
        {QByteArray("\xA4\xA4\xA4\xE5", 4), "big5", q(u"中文")},
        {QByteArray("\xEF\xBB\xBF\xE4\xB8\xAD", 6), "utf-8", q(u"中")},
        {QByteArray("\xE4\xB8\xAD\xE4", 4), "UTF8", q(u"中") + QChar(0xFFFD)},
        {QByteArray("\xD6\xD0", 2), "no-such-set", q(u"中")},
    };
    for (const auto& c : cases) {
        QString name = QString::fromLatin1(c.charset);
        EXPECT_EQ(BytesToText(c.bytes, name), c.expected) << c.charset;
    }
}

TEST(WebRoutines, SplitPageUrl)
{
    const struct
    {
        const char* address;
        // Empty for pages on disk, which have no host to hang a root on.
        const char* root;
        const char* directory;
    } cases[] = {
        {"http://h/a/b.htm", "http://h/", "http://h/a"},
        {"http://h/a/b", "http://h/", "http://h/a"}, // a page without extension, as a browser reads it
        {"http://h/a/", "http://h/", "http://h/a"},
        {"http://h/a/?page=2", "http://h/", "http://h/a"},
        {"http://h/a//b.htm", "http://h/", "http://h/a"},
        {"http://host", "http://host/", "http://host"},
        {"http://www.a.com", "http://www.a.com/", "http://www.a.com"},
        {"https://www.a.com", "https://www.a.com/", "https://www.a.com"},
        {"https://b.com/book/1/index.html", "https://b.com/", "https://b.com/book/1"},
        {"HTTPS://B.com/x/", "https://B.com/", "HTTPS://B.com/x"},
        {"http://a.com/go?u=https://b.com/x", "http://a.com/", "http://a.com"}, // a query holds no folder
        {"http://h/", "http://h/", "http://h"},
        {"file:///home/u/list.htm", "", "file:///home/u"},
        {"/home/u/list.htm", "", "/home/u"},
    };
    for (const auto& c : cases) {
        // Both outputs start with a wrong value, so a row that expects an empty root also proves
        // that the routine clears it instead of leaving it untouched.
        QString root = QStringLiteral("old");
        QString directory = QStringLiteral("old");
        SplitPageUrl(QString::fromLatin1(c.address), root, directory);
        EXPECT_EQ(root, QString::fromLatin1(c.root)) << c.address;
        EXPECT_EQ(directory, QString::fromLatin1(c.directory)) << c.address;
    }
}

TEST(WebRoutines, ResolveUrlJoinsEveryLinkFormAsABrowserDoes)
{
    const struct
    {
        // The page's full address, not its folder: what follows the last slash is replaced, so
        // "13" lands beside /book/12 but inside /book/12/. A base that is neither a web address
        // nor an absolute path, such as "book/list.htm", yields nothing.
        const char* base;
        // A colon makes a scheme only after characters a scheme may hold: "a:b.html" is refused as
        // an unknown scheme, while the Chinese file name with a colon is joined as a path.
        // "http:1.html", which has the page's own scheme but no slashes, counts as relative.
        const char* link;
        // An empty result means the link is refused. That covers schemes other than http and https
        // on a web page, and a link to another host without a scheme on a page from disk. Callers
        // have to check for it before they fetch.
        const char* resolved;
    } cases[] = {
        {"http://h/a/b/index.htm", "1.html", "http://h/a/b/1.html"},
        {"http://h/a/b/index.htm", "./1.html", "http://h/a/b/1.html"},
        {"http://h/a/b/index.htm", "../1.html", "http://h/a/1.html"},
        {"http://h/a/b/index.htm", "../../1.html", "http://h/1.html"},
        {"http://h/a/b/index.htm", "../../../../1.html", "http://h/1.html"}, // never above the root
        {"http://h/a/b/index.htm", "x/./y/../1.html", "http://h/a/b/x/1.html"},
        // Dots inside names are no dot segments: such a path stays as it is.
        {"http://h/a/b/index.htm", "..x/.y/z../1..html", "http://h/a/b/..x/.y/z../1..html"},
        {"http://h/a/b/index.htm", "x/..", "http://h/a/b/"},
        {"http://h/a/b/index.htm", "x/.", "http://h/a/b/x/"},
        {"http://h/a/b/index.htm", "/1.html", "http://h/1.html"},
        {"http://h/a/b/index.htm", "//h/book/1.html", "http://h/book/1.html"},
        {"https://www.h.com/info/12", "//read.h.com/chapter/x/y2", "https://read.h.com/chapter/x/y2"},
        {"http://h/a/b/index.htm", "?page=2", "http://h/a/b/index.htm?page=2"},
        {"http://h/a/b/list.php?id=1", "?id=2", "http://h/a/b/list.php?id=2"},
        {"http://h/a/b/index.htm", "#top", "http://h/a/b/index.htm#top"},
        {"http://h/a/b/index.htm", "1.html#note", "http://h/a/b/1.html#note"},
        {"http://h/a/b/index.htm", "\\x\\1.html?a\\b", "http://h/x/1.html?a\\b"},
        {"http://h/a/b/index.htm", " \t1.\nhtml ", "http://h/a/b/1.html"},
        {"http://h/book/12", "13", "http://h/book/13"},
        {"http://h/book/12/", "13", "http://h/book/12/13"},
        {"http://h", "1.html", "http://h/1.html"},
        {"http://h/a/b/index.htm", "http:1.html", "http://h/a/b/1.html"},
        {"http://h/a/b/index.htm", "HTTPS://Other.com/a/../b.htm", "HTTPS://Other.com/b.htm"},
        {"http://h/a/b/index.htm", "第1章:开始.html", "http://h/a/b/第1章:开始.html"},
        {"http://h/a/b/index.htm", "file:///etc/passwd", ""},
        {"http://h/a/b/index.htm", "javascript:void(0)", ""},
        {"http://h/a/b/index.htm", "mailto:me@h.com", ""},
        {"http://h/a/b/index.htm", "data:text/html,<p>", ""},
        {"http://h/a/b/index.htm", "ftp://h/1.txt", ""},
        {"/home/u/book/list.htm", "../c/1.htm", "/home/u/c/1.htm"},
        {"file:///home/u/book/list.htm", "1.htm", "file:///home/u/book/1.htm"},
        {"/home/u/book/list.htm", "//h/1.htm", ""}, // no other host from a page on disk
        // Plain links are joined as they stand, as long as nothing in them or the base's folder needs taking apart.
        {"http://h/a/./b/index.htm", "1.html", "http://h/a/b/1.html"},
        {"http://h:8080/a/b/index.htm?x=1#f", "1.html?y=./2#g", "http://h:8080/a/b/1.html?y=./2#g"},
        {"http://h/a/b/index.htm", "1.html#a?b", "http://h/a/b/1.html#a?b"},
        {"http://h/a/b/index.htm", "/x/./1.html?a=../b", "http://h/x/1.html?a=../b"},
        {"http://h/a/b/index.htm", "1.html?t=a:b", "http://h/a/b/1.html?t=a:b"},
        {"http://h/a/b/index.htm", "a:b.html", ""},
        {"http://h/a/b/index.htm", "http://o.com/x/1.html?q#f", "http://o.com/x/1.html?q#f"},
        {"http://h/a/b/index.htm", "Https://o.com", "Https://o.com"},
        {"http://h/a/b/index.htm", "http://o.com/x/../1.html", "http://o.com/1.html"},
        {"/home/u/book/list.htm", "/c/1.htm", "/c/1.htm"},
        {"/home/u/book/list.htm", "http://h/1.htm", "http://h/1.htm"},
        {"book/list.htm", "1.htm", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolveUrl(QString::fromUtf8(c.base), QString::fromUtf8(c.link)), QString::fromUtf8(c.resolved))
            << c.base << " + " << c.link;
}

// Plain links of a contents page are joined to the page's folder without taking either apart: every form a list
// writes must come out as the URL parser's own resolution does, under each kind of page address.
TEST(WebRoutines, ResolveUrlJoinsAListsLinksAsTheUrlParserDoes)
{
    // These vary what has to be cut from the base before joining: a file name, nothing after a
    // closing slash, a missing path, a port with query and fragment, and a folder that itself
    // holds dot segments.
    const char* bases[] = {"http://www.h.com/book/12/index.html", "https://h.com/book/12/", "http://h.com",
                           "http://h.com:8080/a/b/list.php?id=1#top", "http://h.com/a/./b/../c/index.htm"};
    // Only forms on which the routine and the URL parser agree belong here. Refused schemes and
    // backslashes differ by design and are checked in the fixed table of the test before.
    const char* links[] = {
        "1000123.html",       "sub/1.html",        "./1.html",       "../1.html",          "../../x/../1.html",
        "/book/12/1.html",    "//o.com/c/1.html",  "//o.com",        "http://o.com/1.html", "https://o.com/a/../1.htm",
        "1.html?id=2&p=3",    "?page=2",           "#frag",          "1.html#a?b",          "1.html?t=a:b",
        "read.php?a=../b#c",  "..x/.y/1..html",    "x/.",            "x/..",                ".",
        "..",                 "/",                 "1.html?",        "1.html#",             "a%20b.html",
    };
    // Each of the 5 bases meets each of the 25 links, 125 pairs in all, so a shortcut that is
    // right for one kind of base cannot hide a mistake under another.
    for (const char* base : bases) {
        const QUrl baseUrl(QString::fromLatin1(base));
        for (const char* link : links) {
            // The expected value is computed, not written down. The fully encoded form is needed
            // so that "a%20b.html" keeps its escape, as the link had it.
            const QString expected = baseUrl.resolved(QUrl(QString::fromLatin1(link))).toString(QUrl::FullyEncoded);
            EXPECT_EQ(ResolveUrl(QString::fromLatin1(base), QString::fromLatin1(link)).toStdString(), expected.toStdString())
                << base << " + " << link;
        }
    }
}

// Two addresses are the same page when their keys are equal. Case of scheme and host, the scheme's
// default port, dot segments, the fragment and a missing root slash do not count. Case in the
// path, the scheme itself and the query do, because a server may answer differently for them.
TEST(WebRoutines, AddressKeyMakesOneFormOfOnePage)
{
    const struct
    {
        const char* a;
        const char* b;
        // Rows with false matter as much as those with true: a key that folds too much would make
        // two different pages count as one.
        bool same;
    } cases[] = {
        {"http://h/a/1.html", "HTTP://H/a/1.html", true},
        {"http://h:80/a/1.html", "http://h/a/1.html", true},
        {"https://h:443/a/1.html", "https://h/a/1.html", true},
        {"http://h/a/./b/../1.html", "http://h/a/1.html", true},
        {"http://h/a.b/..c/1.html", "http://h/a.b/..c/1.html", true},
        {"http://h/a.b/..c/1.html", "http://h/1.html", false},
        {"http://h/a/1.html#top", "http://h/a/1.html", true},
        {"http://h", "http://h/", true},
        {"http://www.h.com//read.h.com/c/1", "http://read.h.com/c/1", true}, // how the old join stored it
        {"http://h/a/1.html", "http://h/a/1.HTML", false},
        {"http://h/a/1.html", "https://h/a/1.html", false},
        {"http://h/a/1.html?x=1", "http://h/a/1.html?x=2", false},
        {"http://h//x/1.html", "http://x/1.html", false}, // not a host name
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddressKey(QString::fromUtf8(c.a)) == AddressKey(QString::fromUtf8(c.b)), c.same)
            << c.a << " / " << c.b;

    // Addresses in their compared form already come back as they are; any other is brought to it.
    const struct
    {
        const char* address;
        // The key is readable text, not an encoded URL: Chinese characters in the host or path
        // stay as they are. Backslashes turn into slashes in the path only; in the query they are
        // data.
        const char* key;
    } forms[] = {
        {"http://h.com/a/1.html", "http://h.com/a/1.html"},
        {"https://h.com:8080/a/1.html?x=1&y=/z", "https://h.com:8080/a/1.html?x=1&y=/z"},
        {"http://H.com/a/1.html", "http://h.com/a/1.html"},
        {"Http://h.com/a/1.html", "http://h.com/a/1.html"},
        {"http://h.com:80/a/1.html", "http://h.com/a/1.html"},
        {"https://h.com:443/a", "https://h.com/a"},
        {"http://h.com:443/a", "http://h.com:443/a"},
        {"http://h.com/a/../1.html", "http://h.com/1.html"},
        {"http://h.com/a/.", "http://h.com/a/"},
        {"http://h.com/a\\1.html", "http://h.com/a/1.html"},
        {"http://h.com/a?b\\c", "http://h.com/a?b\\c"},
        {"http://h.com/a#top", "http://h.com/a"},
        {"http://h.com/a?x#top", "http://h.com/a?x"},
        {"http://h.com", "http://h.com/"},
        {"http://h.com?x", "http://h.com/?x"},
        {" http://h.com/a ", "http://h.com/a"},
        {"http://h.com//x.com/a", "http://x.com/a"},
        {"http://例子.com/a", "http://例子.com/a"},
        {"http://h.com/章/1.html", "http://h.com/章/1.html"},
    };
    for (const auto& f : forms)
        EXPECT_EQ(AddressKey(QString::fromUtf8(f.address)), QString::fromUtf8(f.key)) << f.address;
}

// The three encoders differ in how much they escape and in which bytes they write, so they cannot
// be swapped for one another. The decoder has to undo them and leave alone whatever is not a
// complete escape.
TEST(WebRoutines, PercentEncodingAndDecoding)
{
    // Every byte of the GBK form is escaped, plain letters included: the Chinese character gives
    // D6 D0 and "a" gives 61.
    EXPECT_EQ(UrlEncodeAnsi(q(u"中a")), QStringLiteral("%D6%D0%61"));
    EXPECT_EQ(UrlEncodeAnsi(QStringLiteral("\t %")), QStringLiteral("%09%20%25"));
    // Only double-byte characters and the percent sign are escaped here; spaces and "&" pass
    // through. Escaping the percent sign is what makes the round trip at the end of this test
    // work: "%D6%D0 literal" is stored as "%25D6%25D0 literal" and decodes to the same text
    // instead of a Chinese character.
    EXPECT_EQ(UrlEncodeDbcs(q(u"中a b")), QStringLiteral("%D6%D0a b"));
    EXPECT_EQ(UrlEncodeDbcs(QStringLiteral("100%&x")), QStringLiteral("100%25&x"));
    EXPECT_EQ(UrlEncodeUtf8(q(u"中a")), QStringLiteral("%E4%B8%ADa"));
    EXPECT_EQ(UrlEncodeUtf8(q(u"é")), QStringLiteral("%C3%A9"));
    // This character takes two UTF-16 units in a QString. They have to be encoded together into
    // the four bytes F0 9F 98 80, not each on its own.
    EXPECT_EQ(UrlEncodeUtf8(QString::fromUcs4(U"\U0001F600", 1) + "/"), QStringLiteral("%F0%9F%98%80/"));

    const struct
    {
        // Anything incomplete stays literal: a percent sign without two hex digits, or "%D6"
        // alone, which is only half of a double-byte character. Decoding runs once, so
        // "%25D6%25D0" stops at "%D6%D0".
        const char16_t* in;
        const char16_t* out;
    } decodes[] = {
        {u"x%D6%D0y", u"x中y"},     {u"x%d6%d0y", u"x中y"}, {u"a%ZZ%QQb", u"a%ZZ%QQb"},
        {u"100%", u"100%"},         {u"%41%42", u"AB"},     {u"a%", u"a%"},
        {u"%D6%D0%", u"中%"},       {u"%%D6%D0", u"%中"},   {u"%D6", u"%D6"},
        {u"%25D6%25D0", u"%D6%D0"},
    };
    for (const auto& c : decodes)
        EXPECT_EQ(UrlDecode(q(c.in)), q(c.out)) << q(c.in).toStdString();
    EXPECT_EQ(UrlDecodeHex(QStringLiteral("%D6%D0")), q(u"中"));
    // Input that does not decode comes back unchanged.
    EXPECT_EQ(UrlDecodeHex(QStringLiteral("%ZZ%D0")), QStringLiteral("%ZZ%D0"));

    // The site file's values come back unchanged, whatever they hold.
    for (const QString& text : {q(u"起点 100% 中文网"), q(u"%D6%D0 literal"), q(u"a&b=c d")})
        EXPECT_EQ(UrlDecode(UrlEncodeDbcs(text)), text) << text.toStdString();
}

TEST(WebRoutines, HtmlDecodeAndEncode)
{
    // Shared by the decoding table and the plain-text table further down.
    struct InOut
    {
        const char16_t* in;
        const char16_t* out;
    };
    // Unescaping acts as if "&amp;" were undone after the named entities but before "&#39;":
    // "&amp;lt;" stops at "&lt;", while "&amp;#39;" goes all the way to the apostrophe. An escaped
    // br tag becomes a line break, yet a real one is left alone. Upper-case and unlisted entities
    // are left alone too.
    const InOut decodes[] = {
        {u"a&lt;br&gt;b", u"a\r\nb"},
        {u"&amp;quot;", u"&quot;"},
        {u"&amp;lt;", u"&lt;"},
        {u"&amp;#39;", u"'"},
        {u"&quot;x&quot;&nbsp;&#91;1&#93;&#13;&#10;&#183;", u"\"x\" [1]\r\n\u00B7"},
        {u"<BR><br/>&AMP;&#160;&copy;", u"<BR><br/>&AMP;&#160;&copy;"},
        {u"", u""},
    };
    for (const auto& c : decodes)
        EXPECT_EQ(HtmlDecode(q(c.in)), q(c.out)) << q(c.in).toStdString();

    EXPECT_EQ(HtmlEncode(QStringLiteral("a <b>")), QStringLiteral("a&nbsp;&lt;b&gt;"));
    EXPECT_EQ(HtmlEncode(QStringLiteral("x\r\ny")), QStringLiteral("x<br>\ny"));
    // "&" and quotes are not escaped, so text that already contains entities passes through
    // unharmed, but literal text such as "&lt;" would be shown as "<". PlainTextToHtml below is
    // the one that keeps it literal.
    EXPECT_EQ(HtmlEncode(QStringLiteral("a&\"b")), QStringLiteral("a&\"b"));
    EXPECT_EQ(HtmlEncode(QString()), QString());

    // Plain text as page text: every line end one break, "&" before the rest, whatever text came before it.
    const InOut plain[] = {
        {u"第1章 a&b<c>", u"第1章&nbsp;a&amp;b&lt;c&gt;"},
        {u"&lt;", u"&amp;lt;"},
        {u"x\r\ny\nz\rw", u"x<br>\ny<br>\nz<br>\nw"},
        {u"\r\r\n\n\r", u"<br>\n<br>\n<br>\n<br>\n"},
        {u"", u""},
    };
    // A carriage return followed by a line feed counts once and either alone counts once, so
    // "\r\r\n\n\r" is read as four line ends and gives four breaks.
    for (const auto& c : plain) {
        EXPECT_EQ(PlainTextToHtml(q(c.in)), q(c.out)) << q(c.in).toStdString();
        // The markup already in the target must survive: only the added text is escaped, not the
        // whole string.
        QString appended = QStringLiteral("<TD>");
        AppendPlainTextAsHtml(appended, q(c.in));
        EXPECT_EQ(appended, QStringLiteral("<TD>") + q(c.out));
    }
}

namespace {

// The text may hold only characters that GBK has, since the conversion is told to fail on others
// instead of replacing them.
QByteArray gbk(const QString& text)
{
    return charset::toGbk(text, charset::Unencodable::Fail);
}

} // namespace

// Header and meta tag are only hints; a charset is accepted when the bytes really read as it. The
// returned text then has its declaration rewritten to gb2312, whatever was used for decoding, and
// the real charset is reported separately. Only the name is exchanged, so quotes and the rest of
// the tag stay as they were.
TEST(WebRoutines, DecodePageReadsWhatTheBytesAreWhateverThePageClaims)
{
    // Holds enough Chinese text to tell UTF-8 from GBK, and no charset name, so the declaration
    // each row puts in front is the only one in its page.
    const QString body = q(u"<p>第1章 天黑别出门</p>\r\n<p>第2章 四灵血</p>\r\n");
    const struct
    {
        const char* what;
        QByteArray bytes;
        // The charset named by the server's reply; left empty when it named none.
        QString header;
        QString expected; // the text after the page's declarations were made to name gb2312
        // GBK bytes under a false utf-8 label report gb18030, a page without any declaration
        // reports gb2312, and a true label is reported as itself.
        QString charset;
    } cases[] = {
        {"GBK bytes declaring utf-8",
         gbk(q(u"<meta content=\"text/html; charset=utf-8\">\r\n") + body),
         {},
         q(u"<meta content=\"text/html; charset=gb2312\">\r\n") + body,
         "gb18030"},
        {"charset=utf8 without hyphen",
         (q(u"<meta content=\"text/html; charset=utf8\" />") + body).toUtf8(),
         {},
         q(u"<meta content=\"text/html; charset=gb2312\" />") + body,
         "utf-8"},
        {"HTML5 meta charset",
         (q(u"<!DOCTYPE html>\r\n<meta charset=\"UTF-8\">\r\n") + body).toUtf8(),
         {},
         q(u"<!DOCTYPE html>\r\n<meta charset=\"gb2312\">\r\n") + body,
         "utf-8"},
        {"charset only in a meta tag",
         gbk(q(u"<meta http-equiv=Content-Type content=\"text/html; charset=gbk\"/>") + body),
         {},
         q(u"<meta http-equiv=Content-Type content=\"text/html; charset=gb2312\"/>") + body,
         "gbk"},
        {"no declaration at all", gbk(body), {}, body, "gb2312"},
        {"a header that lies, a meta tag that does not", gbk(q(u"<meta charset=gbk>") + body), QStringLiteral("utf-8"),
         q(u"<meta charset=gb2312>") + body, "gbk"},
        {"header and meta both lie", (q(u"<meta charset=gbk>") + body).toUtf8(), QStringLiteral("GBK"),
         q(u"<meta charset=gb2312>") + body, "utf-8"},
        {"a byte-order mark beats the header", QByteArray("\xEF\xBB\xBF") + body.toUtf8(), QStringLiteral("gbk"), body,
         "utf-8"},
        {"an XML declaration",
         (q(u"<?xml version=\"1.0\" encoding=\"utf-8\"?><rss>") + body).toUtf8(),
         {},
         q(u"<?xml version=\"1.0\" encoding=\"gb2312\"?><rss>") + body,
         "utf-8"},
    };
    for (const auto& c : cases) {
        const PageText page = DecodePage(c.bytes, c.header);
        EXPECT_TRUE(page.ok) << c.what;
        EXPECT_EQ(page.text, c.expected) << c.what;
        EXPECT_EQ(page.charset.toLower(), c.charset) << c.what;
    }
}

TEST(WebRoutines, DecodePageKeepsTextAndRefusesOnlyWhatNoCharsetReads)
{
    // A charset name inside the text is text; only the declaration names gb2312.
    const PageText named =
        DecodePage(gbk(q(u"<meta charset=GBK><a href=7.htm>第7章 坏GBK</a> gbk")), QStringLiteral("GBK"));
    EXPECT_EQ(named.text, q(u"<meta charset=gb2312><a href=7.htm>第7章 坏GBK</a> gbk"));

    // One stray byte in a long page is a flaw of the page, not a wrong charset.
    QString chapter;
    // One round is 8 Chinese characters and a space, 17 bytes in GBK, so 40 rounds make 680 bytes
    // on each side of the one bad byte.
    for (int i = 0; i < 40; ++i)
        chapter += q(u"第一章 小小灵娥。");
    const PageText flawed = DecodePage(gbk(chapter) + QByteArray("\xFF") + gbk(chapter), QStringLiteral("gbk"));
    EXPECT_TRUE(flawed.ok);
    EXPECT_EQ(flawed.charset, QStringLiteral("gbk"));
    // Only the text before the stray byte is pinned; how the byte itself is shown is left open.
    EXPECT_TRUE(flawed.text.startsWith(chapter));

    // Bytes that no charset reads are refused, whatever the page declares.
    QByteArray noise("<meta charset=utf-8><p>");
    // Each group breaks both families of charset: FF starts no character in either, and after C3
    // the byte 28 is neither a UTF-8 continuation nor a GBK second byte. With 200 groups the
    // damage is far beyond a stray flaw.
    for (int i = 0; i < 200; ++i)
        noise += QByteArray("\xFF\x80\xFE\x20\xC3\x28", 6);
    EXPECT_FALSE(DecodePage(noise, QString()).ok);
    EXPECT_FALSE(DecodePage(noise, QStringLiteral("gbk")).ok);

    // A replacement character the page really holds is no damage; nor is an empty page.
    EXPECT_TRUE(DecodePage(q(u"<meta charset=utf-8>\uFFFD\uFFFD").toUtf8(), QString()).ok);
    // Nothing can be detected here, so the charset is the same gb2312 that a page without a
    // declaration gets.
    const PageText empty = DecodePage(QByteArray(), QString());
    EXPECT_TRUE(empty.text.isEmpty());
    EXPECT_EQ(empty.charset, QStringLiteral("gb2312"));
}
