/*
 * Pins down how the string routines cut, replace, search, change case, decode references, collapse
 * blanks and drive regular expressions. Expected results come from two sources: tables of literal
 * rows, and a slower reference computed on the spot, either Qt's own function or the same
 * replacements run one after another. The tests share only the small helper and the row type in
 * the unnamed namespace, so they can run in any order. Inside a test the order can matter: the
 * name checks add up messages in one sink, and the expression checks reuse one success flag.
 */
#include "core/messagesink.h"
#include "core/text/stringroutines.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace core;

namespace {

// The length is found by reading up to the terminating zero, so a row of a table can't carry a
// NUL. The text with a NUL used for NormalizeText is therefore put together from QChar(0) instead.
QString q(const char16_t* s)
{
    return QString::fromUtf16(s);
}

// Selects the routine a row runs: GetBetween, GetBetweenStrict or GetBetweenLast. The three differ
// mainly in what they do when the end marker is missing and in which start marker they take.
enum Cut { Between, Strict, Last };

struct CutCase
{
    Cut routine;
    const char16_t* source;
    const char16_t* start;
    const char16_t* end;
    const char16_t* expected;
};

} // namespace

TEST(StringRoutines, CuttingBetweenMarkers)
{
    // With both markers present the cut is exact, inner spaces included: "[ x ]" gives " x ".
    // Without the end marker GetBetween and GetBetweenLast take the rest of the source and trim
    // its ASCII spaces, so "title: abc  " gives "abc", while GetBetweenStrict gives nothing. A
    // missing start marker gives empty text, and an empty one means the cut begins at the start of
    // the source. The end is looked for after the start marker, which is why "-" and "-" in
    // "a-b-c" give "b".
    const CutCase cases[] = {
        {Between, u"<B>x</B>", u"<b>", u"</b>", u"x"},
        {Between, u"aXb", u"a", u"b", u"X"}, // cut from the unchanged source
        {Between, u"a-b-c", u"-", u"-", u"b"},
        {Between, u"title: abc  ", u"title:", u"<", u"abc"},
        {Strict, u"title: abc  ", u"title:", u"<", u""},
        {Between, u"[ x ]", u"[", u"]", u" x "},
        {Strict, u"[ x ]", u"[", u"]", u" x "},
        {Between, u"[]", u"[", u"]", u""},
        {Between, u"abc", u"z", u"c", u""},
        {Strict, u"abc", u"z", u"c", u""},
        {Last, u"abc", u"z", u"c", u""},
        {Between, u"ab,cd", u"", u",", u"ab"},
        {Between, u"ab,cd", u"", u"", u""},
        {Between, u"ab,cd", u"cd", u"", u""},
        {Strict, u"ab,cd", u"", u",", u"ab"},
        {Between, u"", u"", u",", u""},
        {Between, u"x: \t a\u3000 ", u"x:", u"<", u"\t a\u3000"}, // trimming removes ASCII spaces only
        {Last, u"1[a]2[b]3", u"[", u"]", u"b"},
        {Last, u"1[a]2[b ", u"[", u"]", u"b"},
        {Between, u"第一章<DIV>正文</div>", u"<div>", u"</DIV>", u"正文"},
    };
    for (const auto& c : cases) {
        // A new Cut value needs its own case below: this starts out empty, so a row expecting
        // empty text would pass without a routine having been called.
        QString got;
        switch (c.routine) {
        case Between:
            got = GetBetween(q(c.source), q(c.start), q(c.end));
            break;
        case Strict:
            got = GetBetweenStrict(q(c.source), q(c.start), q(c.end));
            break;
        case Last:
            got = GetBetweenLast(q(c.source), q(c.start), q(c.end));
            break;
        }
        // The routine shows in a failure as its number: 0 for GetBetween, 1 for GetBetweenStrict,
        // 2 for GetBetweenLast.
        EXPECT_EQ(got, q(c.expected)) << int(c.routine) << " " << q(c.source).toStdString() << " / "
                                      << q(c.start).toStdString() << " / " << q(c.end).toStdString();
    }
}

TEST(StringRoutines, ReplaceAllMatchesQStringReplace)
{
    struct Case
    {
        const char16_t* text;
        const char16_t* before;
        const char16_t* after;
        Qt::CaseSensitivity cs;
    };
    // Rows hold no expected text, as it is worked out from QString::replace in the loop. In "aaab
    // aab" the search for "aab" fails at the first character and must retry at the second, giving
    // "aX X"; skipping ahead by the part that had matched would lose that hit.
    const Case cases[] = {
        {u"<<<", u"<<", u"&lt;&lt;", Qt::CaseSensitive}, // left to right, never overlapping
        {u"a&lt;b&LT;c", u"&lt;", u"<", Qt::CaseSensitive},
        {u"a&lt;b&LT;c", u"&lt;", u"<", Qt::CaseInsensitive},
        {u"x<BR><br>y", u"<br>", u"", Qt::CaseInsensitive},
        {u"abc", u"z", u"y", Qt::CaseSensitive},
        {u"abc", u"", u"y", Qt::CaseSensitive},
        {u"", u"a", u"b", Qt::CaseSensitive},
        {u"\r\n\r\n", u"\r\n", u"<br>", Qt::CaseSensitive},
        {u"aaab aab", u"aab", u"X", Qt::CaseSensitive}, // the first character repeats before a match
        {u"xa", u"ab", u"X", Qt::CaseSensitive},         // a match cut by the end
        {u"ab<br>", u"<br>", u"", Qt::CaseSensitive},    // at the very end
        {u"a.b.c", u".", u"", Qt::CaseSensitive},
        {u"章\U0001F600节\U0001F600", u"\U0001F600", u"!", Qt::CaseSensitive},
    };
    for (const Case& c : cases) {
        // An empty search text is the one place where the two differ: QString::replace would
        // insert the replacement around each character, while ReplaceAll must leave the text
        // alone. The reference then stays the unchanged input.
        QString expected = q(c.text);
        if (!q(c.before).isEmpty())
            expected.replace(q(c.before), q(c.after), c.cs);
        EXPECT_EQ(ReplaceAll(q(c.text), q(c.before), q(c.after), c.cs), expected) << q(c.text).toStdString();
    }

    // A page-sized text of matches comes out whole.
    const QString page(1 << 20, QLatin1Char('<'));
    // The 1,048,576 characters form 524,288 pairs, and each pair of two becomes eight characters,
    // hence four times the size. Replacing back restores the page exactly.
    const QString escaped = ReplaceAll(page, u"<<", u"&lt;&lt;");
    EXPECT_EQ(escaped.size(), page.size() * 4);
    EXPECT_EQ(ReplaceAll(escaped, u"&lt;", u"<"), page);
}

// The cleaning's steps run their replacements in one pass: over texts made of the characters those replacements read
// and write (and others, a character beyond the BMP among them), the one pass gives what the passes one after the
// other give.
TEST(StringRoutines, ReplaceEachGivesWhatTheCleaningsPassesInTurnGive)
{
    // The order inside a step carries meaning. In the last one "&lt;[[lt;" must become "<&lt;":
    // were "[[lt;" turned back first, the "&lt;" it writes would be read again and end as "<".
    // ReplaceEach has to respect this though it goes over the text once.
    const std::vector<std::vector<Replacement>> steps = {
        {{u"&lt;", u"[[lt;"}, {u"&gt;", u"[[gt;"}, {u"<<", u"&lt;&lt;"}, {u">>", u"&gt;&gt;"}},
        {{u"<pre>", u"&lt;PRE&gt;"}, {u"<PRE>", u"&lt;PRE&gt;"}, {u"<p>", u"&lt;p&gt;"}, {u"<P>", u"&lt;P&gt;"}},
        {{u"<br>", u"&lt;br&gt;"}, {u"<BR>", u"&lt;br&gt;"}},
        {{u"&lt;", u"<"}, {u"&gt;", u">"}, {u"[[gt;", u"&gt;"}, {u"[[lt;", u"&lt;"}},
    };
    // Fragments as well as whole search texts are in the list, so that a match can also arise
    // where pieces meet, such as "&", "lt" and ";", or two single "<".
    const QStringList pieces = {"&", "lt", "gt", ";", "<", ">", "[[", "[", "p", "P", "re", "RE", "br", "BR",
                                "&lt;", "&gt;", "<<", ">>", "[[lt;", "字", "\u00a0", QString::fromUtf16(u"\U0001F600"),
                                " ", "&nbsp;"};
    // The seed is fixed and the engine's sequence is laid down by the C++ standard, so a failing
    // text comes up again on the next run.
    std::mt19937 random(93);
    for (const std::vector<Replacement>& step : steps) {
        for (int round = 0; round < 3000; ++round) {
            QString text;
            // Draws 0 to 23 pieces, so an empty text can occur too.
            for (int k = int(random() % 24); k > 0; --k)
                text += pieces[int(random() % pieces.size())];
            QString inTurn = text;
            for (const Replacement& r : step)
                inTurn = ReplaceAll(inTurn, r.before, r.after);
            // The replacements are written out in the call, so a step must have exactly two or
            // four entries. Another length needs its own branch, or entries would be left out or
            // read past the end.
            const QString once =
                step.size() == 2 ? ReplaceEach(text, {step[0], step[1]}) : ReplaceEach(text, {step[0], step[1], step[2], step[3]});
            ASSERT_EQ(once, inTurn) << text.toStdString();
        }
    }
    // Text with nothing to replace comes back as it was, without a copy.
    const QString plain = QStringLiteral("第一章 风起云涌");
    // Equal contents would not show a copy; this asks whether both strings still use the same data
    // block.
    EXPECT_TRUE(ReplaceEach(plain, {{u"&lt;", u"<"}}).isSharedWith(plain));
}

TEST(StringRoutines, AfterLastAndBeforeFirst)
{
    // A separator that isn't found gives empty text from both routines, not the whole source.
    EXPECT_EQ(AfterLast(QStringLiteral("a/b/c.htm"), QStringLiteral("/")), QStringLiteral("c.htm"));
    EXPECT_EQ(BeforeFirst(QStringLiteral("a/b/c.htm"), QStringLiteral("/")), QStringLiteral("a"));
    EXPECT_EQ(AfterLast(QStringLiteral("a/b/c.htm"), QStringLiteral("x")), QString());
    EXPECT_EQ(BeforeFirst(QStringLiteral("a/b/c.htm"), QStringLiteral("x")), QString());
    EXPECT_EQ(BeforeFirst(QStringLiteral("abc"), QString()), QString());
    EXPECT_EQ(AfterLast(QStringLiteral("aXbxc"), QStringLiteral("x")), QStringLiteral("c"));
    // The capital X at index 1 counts as the separator; a search that minds case would stop at
    // index 3 and give "aXb".
    EXPECT_EQ(BeforeFirst(QStringLiteral("aXbxc"), QStringLiteral("x")), QStringLiteral("a"));
}

TEST(StringRoutines, MarkerSearchIgnoresCaseAsQtDoes)
{
    // Markers as novels' rules write them, in texts of every case, with letters that fold to ASCII (the Kelvin sign,
    // the long s), accented and Chinese letters and a character beyond the BMP around them.
    const QString page = QString::fromUtf16(u"<HTML><div ID=List>第一章</Div>\u212Aey <!--LIST END--> <Ä id=ö>"
                                            u"\u017Ftart <!--list end--> 𝒜<a></a>");
    const char16_t* needles[] = {u"<div id=list>", u"</div>", u"<!--List End-->", u"key ", u"<ä ID=Ö>",
                                 u"start <", u"<a></A>", u"<HTML>", u"𝒜<a>", u"目录>", u"id=", u"", u"e"};
    for (const char16_t* n : needles) {
        const QString needle = QString::fromUtf16(n);
        // The starts include the end of the page and one past it, where a search must not read on.
        // They also step over hits: "key " begins at index 28 with the Kelvin sign, so it is found
        // from 0 and 3 but not from 30.
        for (qsizetype from : {qsizetype(0), qsizetype(3), qsizetype(30), page.size() - 4, page.size(), page.size() + 1})
            EXPECT_EQ(IndexOfNoCase(page, needle, from), page.indexOf(needle, from, Qt::CaseInsensitive))
                << needle.toStdString() << " from " << from;
        EXPECT_EQ(LastIndexOfNoCase(page, needle), page.lastIndexOf(needle, -1, Qt::CaseInsensitive))
            << needle.toStdString();
    }
    // The needle is longer than the text, so the last place it could begin would be 2 - 7 = -5.
    // That must end as not found, not as an index.
    EXPECT_EQ(LastIndexOfNoCase(QStringLiteral("<a"), QStringLiteral("<a></a>")), -1);

    // The cut reads the list between markers written in another case than the page's.
    QString list = QStringLiteral("<html><!--List Start-->");
    for (int i = 0; i < 2000; ++i)
        list += QStringLiteral("<a href=%1.htm>第%1章</a>\n").arg(i);
    list += QStringLiteral("<!--LIST END--></html>");
    const QString cut = GetBetween(list, QStringLiteral("<!--list start-->"), QStringLiteral("<!--list end-->"));
    EXPECT_TRUE(cut.startsWith(QStringLiteral("<a href=0.htm>"))) << cut.left(20).toStdString();
    // Both markers are found, so nothing is trimmed and the line feed after the last entry stays.
    EXPECT_TRUE(cut.endsWith(QStringLiteral("第1999章</a>\n")));
}

// The cheaper case mapping gives Qt's own result for every character of the basic plane, alone and within text that
// takes its quick way (ASCII and Chinese), and hands back unchanged text shared.
TEST(StringRoutines, LowerAndUpperCaseAreQtsForEveryCharacter)
{
    // The counter is wider than 16 bits on purpose: a char16_t would wrap from 0xFFFF to 0 and the
    // loop would never end. Lone surrogates are passed through as well.
    for (char32_t c = 0; c <= 0xFFFF; ++c) {
        const QString one = QString(QChar(char16_t(c)));
        const QString texts[] = {one, QStringLiteral("第Ab章") + one + QStringLiteral("，x"),
                                 QStringLiteral("http://www.e") + one + QStringLiteral("xample.com/B/1.htm")};
        for (const QString& t : texts) {
            ASSERT_EQ(LowerCase(t), t.toLower()) << std::hex << unsigned(c);
            ASSERT_EQ(UpperCase(t), t.toUpper()) << std::hex << unsigned(c);
        }
    }
    // The first letter is a surrogate pair, so its case can't be mapped unit by unit, and ß
    // becomes "SS" in upper case, so the result is longer than the source.
    const QString beyond = QString::fromUtf16(u"\U00010400 Straße 𝒜"); // a letter with case beyond the plane, ß
    EXPECT_EQ(LowerCase(beyond), beyond.toLower());
    EXPECT_EQ(UpperCase(beyond), beyond.toUpper());
    const QString lower = QStringLiteral("http://www.example.com/b/第1章.htm");
    EXPECT_TRUE(LowerCase(lower).isSharedWith(lower));
}

// The search in place finds what a search in the lowered text finds, whatever character stands in or beside the
// needle's place (U+0130 lowers to two characters, the Kelvin sign to a "k", others to nothing ASCII).
TEST(StringRoutines, ContainsLowerCaseIsQtsLoweredSearchForEveryCharacter)
{
    // Needles are written in lower case because only the text is lowered, as the reference below
    // does it.
    const QString needles[] = {QStringLiteral("<meta"), QStringLiteral("xml version"), QStringLiteral("<head>"),
                               QStringLiteral("link")};
    for (char32_t c = 0; c <= 0xFFFF; ++c) {
        const QChar one{char16_t(c)};
        // Each text is one character short of a needle or has the character right beside one. With
        // "i" or "I" the second reads "xml version"; with U+0130 it lowers to an "i" and a
        // combining dot before "on", so it must not match.
        const QString texts[] = {QStringLiteral("<") + one + QStringLiteral("ETA"),
                                 QStringLiteral("XML vers") + one + QStringLiteral("on"),
                                 one + QStringLiteral("<Head>"), QStringLiteral("<HEAD") + one,
                                 QStringLiteral("第1章<li") + one + QStringLiteral("K")};
        for (const QString& t : texts)
            for (const QString& n : needles)
                ASSERT_EQ(ContainsLowerCase(t, n), t.toLower().contains(n))
                    << std::hex << unsigned(c) << " " << n.toStdString();
    }
    EXPECT_TRUE(ContainsLowerCase(QStringLiteral("正文<META charset=gbk>"), u"<meta"));
    EXPECT_FALSE(ContainsLowerCase(QStringLiteral("<met"), u"<meta"));
    EXPECT_TRUE(ContainsLowerCase(QString::fromUtf16(u"LINK"), u"link")); // no plain character: Qt's own way
}

TEST(StringRoutines, RegularExpressionRoutines)
{
    // The separator follows each match, the last one too, so the number of "||" is the number of
    // matches as long as no match contains it.
    EXPECT_EQ(RegExpMatchList(QStringLiteral("a1b22c333"), QStringLiteral("\\d+")), QStringLiteral("1||22||333||"));
    EXPECT_EQ(RegExpMatchList(QStringLiteral("abc"), QStringLiteral("\\d+")), QString());
    // An invalid pattern gives the same empty text as a pattern without a match; the result alone
    // does not tell them apart.
    EXPECT_EQ(RegExpMatchList(QStringLiteral("a(1)"), QStringLiteral("(")), QString());
    EXPECT_EQ(RegExpMatchList(QStringLiteral("<A href=1>x</a><a href=2>y</A>"), QStringLiteral("<a [\\s\\S]+?</a>")),
              QStringLiteral("<A href=1>x</a>||<a href=2>y</A>||"));

    // The line feed inside each title needs [\s\S], as "." would stop there. The lazy +? ends each
    // match at its own </a>; a greedy one would join all 20000 links into one.
    QString anchors;
    for (int i = 0; i < 20000; ++i)
        anchors += QStringLiteral("<dd><a href=\"/b/%1.html\">第%1章\n标题</a></dd>").arg(i);
    const QString list = RegExpMatchList(anchors, QStringLiteral("<a [\\s\\S]+?</a>"));
    EXPECT_EQ(list.count(QStringLiteral("||")), 20000);
    EXPECT_TRUE(list.endsWith(QStringLiteral("第19999章\n标题</a>||")));

    bool ok = false;
    // Case is ignored in matching; the groups keep the source's case.
    EXPECT_EQ(RegExpReplace(QStringLiteral("(a)(b)"), QStringLiteral("xABy"), QStringLiteral("[$2$1]"), &ok),
              QStringLiteral("x[BA]y"));
    EXPECT_TRUE(ok);
    EXPECT_EQ(RegExpRemove(QStringLiteral("<[^>]*>"), QStringLiteral("<p>a</P>b"), &ok), QStringLiteral("ab"));
    EXPECT_TRUE(ok);
    // The flag is still true from the check before, so finding it false afterwards shows that the
    // failed call wrote it. The source comes back unchanged.
    EXPECT_EQ(RegExpReplace(QStringLiteral("("), QStringLiteral("a(b"), QStringLiteral("x"), &ok),
              QStringLiteral("a(b"));
    EXPECT_FALSE(ok);
    EXPECT_EQ(RegExpRemove(QStringLiteral("[z"), QStringLiteral("a[zb"), &ok), QStringLiteral("a[zb"));
    EXPECT_FALSE(ok);

    EXPECT_EQ(RegExpEscape(QStringLiteral("a.b(x)*")), QStringLiteral("a\\.b\\(x\\)\\*"));
    // A backslash is passed through as it is, so one in a marker keeps its meaning for the
    // expression.
    EXPECT_EQ(RegExpEscape(QStringLiteral("a\\b")), QStringLiteral("a\\b"));
    // The hyphen stays bare because it is special only inside a character class, so escaped text
    // belongs outside of one.
    EXPECT_EQ(RegExpEscape(QStringLiteral("()[]?^$*+{}|.-")),
              QStringLiteral("\\(\\)\\[\\]\\?\\^\\$\\*\\+\\{\\}\\|\\.-"));
    // An escaped marker works as a literal piece of a pattern.
    const QString start = QStringLiteral("<div id=\"c\">(");
    // Left unescaped, the "(" of the marker would open a group that is never closed, and the
    // invalid pattern would give an empty list.
    EXPECT_EQ(RegExpMatchList(QStringLiteral("x<div id=\"c\">(t)</div>"), RegExpEscape(start) + "[\\s\\S]+?</div>"),
              QStringLiteral("<div id=\"c\">(t)</div>||"));
}

TEST(StringRoutines, NamesAndNormalizedText)
{
    RecordingMessageSink sink;
    EXPECT_FALSE(CheckName(QStringLiteral("第一卷,上"), QStringLiteral("卷名"), sink));
    ASSERT_EQ(sink.messages.size(), 1);
    EXPECT_EQ(sink.messages[0], QStringLiteral("\"卷名\"中不能包括以下字符：\\/:*?\"<>|',&"));
    EXPECT_TRUE(CheckName(QStringLiteral("第一卷"), QStringLiteral("卷名"), sink));
    for (const QString bad : {"a\\b", "a/b", "a:b", "a*b", "a?b", "a\"b", "a<b", "a>b", "a|b", "a'b", "a&b"})
        EXPECT_FALSE(CheckName(bad, QStringLiteral("x"), sink)) << bad.toStdString();
    // One message from the comma and eleven from the loop make twelve, which also shows that the
    // accepted name added none.
    EXPECT_EQ(sink.messages.size(), 12);

    EXPECT_EQ(SafeFileName(QStringLiteral("a/b:c?.txt")), QStringLiteral("a_b_c_.txt"));
    // The set is narrower than CheckName's: comma, apostrophe and ampersand stay. The other six
    // characters each become one "_", so the length is kept.
    EXPECT_EQ(SafeFileName(QStringLiteral("a,b'&\\*\"<>|")), QStringLiteral("a,b'&______"));

    const QString withNul =
        QStringLiteral("a") + QChar(0) + QStringLiteral("b") + QChar(0x0E01) + QString::fromUcs4(U"\U0001F600", 1);
    // Without a charset the NUL is dropped and the rest stays, the surrogate pair included. With
    // "big5" the text is untouched; with "gb2312" it shrinks from six units to five.
    EXPECT_EQ(NormalizeText(withNul), QStringLiteral("ab") + QChar(0x0E01) + QString::fromUcs4(U"\U0001F600", 1));
    EXPECT_EQ(NormalizeText(withNul, QStringLiteral("big5")), withNul);
    EXPECT_EQ(NormalizeText(withNul, QStringLiteral("gb2312")).size(), withNul.size() - 1);
}

TEST(StringRoutines, BadPagesReturnPromptly)
{
    // A 5 MB page of tag soup, a page of only "<", and an empty page.
    QString soup;
    soup.reserve(5 * 1024 * 1024);
    while (soup.size() < 5 * 1024 * 1024)
        soup += QStringLiteral("<div><a href='x.htm'>章节<span></div></a><p <<");
    const QString onlyLt(1024 * 1024, QLatin1Char('<'));
    for (const QString& page : {soup, onlyLt, QString()}) {
        EXPECT_TRUE(GetBetween(page, QStringLiteral("<dl>"), QStringLiteral("</dl>")).isEmpty());
        // In the soup "div>" stands between the first two "<". In the page of only "<" the second
        // follows the first at once, so the cut is empty, as it is for the empty page.
        EXPECT_EQ(GetBetweenStrict(page, QStringLiteral("<"), QStringLiteral("<")).isEmpty(), page != soup);
        const QString links = RegExpMatchList(page, QStringLiteral("<a [^>]*>[\\s\\S]+?</a>"));
        EXPECT_EQ(links.isEmpty(), page != soup);
        bool ok = false;
        // The page of only "<" has no ">" to close a tag, so nothing is removed and it comes back
        // whole. The flag must still be true: trying each of its 1,048,576 places to the end of
        // the page must not make the run give up.
        EXPECT_EQ(RegExpRemove(QStringLiteral("<[^>]+>"), page, &ok).isEmpty(), page.isEmpty());
        EXPECT_TRUE(ok);
    }
}

TEST(StringRoutines, DecodeHtmlEntitiesReadsEveryReferenceAsABrowserDoes)
{
    // Decoding happens once, so "&amp;amp;" gives "&amp;" and not "&". Unknown names and
    // references without digits stay as written. Number 0 and 1114112, one past the last code
    // point 0x10FFFF, become U+FFFD, while 0x80 is read as the euro sign, as HTML prescribes.
    const struct
    {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u"作品相关&#183;共1章", u"作品相关·共1章"},
        {u"&#xe636;分卷阅读", u"\ue636分卷阅读"},
        {u"&#X4E2D;&#20013;", u"中中"},
        {u"第一章&hellip;&mdash;&ldquo;开始&rdquo;", u"第一章…—“开始”"},
        {u"a&nbsp;&nbsp;b&nbsp c", u"a\u00a0\u00a0b\u00a0 c"}, // the old form without ";" too
        {u"&lt;b&gt; &amp;amp; &quot;q&quot; &apos;", u"<b> &amp; \"q\" '"},
        {u"R&D; a & b &; &#; &#x; &unknownname;", u"R&D; a & b &; &#; &#x; &unknownname;"},
        {u"&#0;&#x80;&#1114112;", u"\ufffd€\ufffd"},
        {u"<p class=x>&#183;</p>", u"<p class=x>·</p>"},
        {u"no references", u"no references"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeHtmlEntities(QString::fromUtf16(c.in)), QString::fromUtf16(c.out))
            << QString::fromUtf16(c.in).toStdString();
}

TEST(StringRoutines, CollapseBlanks)
{
    // The six blanks in the middle, a no-break space and a line break among them, become one ASCII
    // space, and those at both ends go.
    EXPECT_EQ(CollapseBlanks(QString::fromUtf16(u"\r\n\t 作品相关 \u00a0\r\n  共1章\t")),
              QString::fromUtf16(u"作品相关 共1章"));
    EXPECT_EQ(CollapseBlanks(QString::fromUtf16(u"第一卷\u3000\u3000开始")),
              QString::fromUtf16(u"第一卷\u3000\u3000开始"));
    EXPECT_EQ(CollapseBlanks(QStringLiteral("   ")), QString());
    // Texts already collapsed come back as they are; one blank out of place is collapsed wherever it stands.
    const char16_t* cases[][2] = {{u"第一章 开始 上", u"第一章 开始 上"}, {u"a", u"a"}, {u"", u""},
                                  {u" a b", u"a b"},          {u"a b ", u"a b"}, {u"a  b", u"a b"},
                                  {u"a\u00a0b", u"a b"},      {u"a\tb", u"a b"}, {u"a \nb", u"a b"},
                                  // Spaces outside ASCII are blanks too, but for the ideographic one.
                                  {u"a\u2003\u205fb\u2028", u"a b"}, {u"\u1680a\u0085b", u"a b"},
                                  {u"\u3000a\ufeffb", u"\u3000a\ufeffb"}};
    // A single tab or no-break space counts as out of place too and turns into a space, so looking
    // for double blanks alone is not enough. U+FEFF is no blank and stays.
    for (const auto& c : cases)
        EXPECT_EQ(CollapseBlanks(QString::fromUtf16(c[0])), QString::fromUtf16(c[1]));
}
