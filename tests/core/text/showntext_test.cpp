// What the text tools search is what a page shows: references as their characters, markup as written. A hit never
// begins or ends inside a reference, an edit goes in the page's own spelling, and what stands around it reads on as
// it did.
#include "core/text/showntext.h"

#include "core/text/regex.h"
#include "core/text/stringroutines.h"

#include <gtest/gtest.h>

using namespace core;

namespace {

// A GB page spells what GB lacks as a number: 한, 😀 and 𠀀 here, and an ampersand the reader sees.
const QString kGb = QStringLiteral("甲&#54620;乙&#128512;丙&#131072;丁&amp;戊");

} // namespace

TEST(ShownText, ReferencesAreTheirCharactersAndMarkupStandsAsWritten)
{
    const struct
    {
        const char* page;
        const char* shown;
    } cases[] = {
        {"甲&#54620;乙&#128512;丙&#131072;丁&amp;戊", "甲한乙😀丙𠀀丁&戊"},
        {"&#xD55C;&#150;&#0;&nbsp", "한–\xEF\xBF\xBD\xC2\xA0"},
        // Inside a tag, a comment or a script nothing is read: they are markup.
        {"<a title=\"&amp;>\">x&lt;y</a>", "<a title=\"&amp;>\">x<y</a>"},
        {"<!-- &amp; --><!-->&amp;", "<!-- &amp; --><!-->&"},
        {"<script>a&amp;b</script>&amp;<style>&lt;</STYLE >&gt;", "<script>a&amp;b</script>&<style>&lt;</STYLE >>"},
        // A "<" that begins no tag is text; a name read without its ";" ends where the name does.
        {"a < b &lt; c", "a < b < c"},
        {"&notit; &ampx &unknown; a&b", "¬it; &x &unknown; a&b"},
    };
    for (const auto& c : cases) {
        const ShownText shown(QString::fromUtf8(c.page));
        EXPECT_EQ(shown.text(), QString::fromUtf8(c.shown)) << c.page;
    }
    const ShownText shown(kGb);
    const qsizetype emoji = shown.text().indexOf(QStringLiteral("😀"));
    EXPECT_TRUE(shown.isBoundary(emoji));
    EXPECT_FALSE(shown.isBoundary(emoji + 1)); // between the halves of what one reference stands for
    EXPECT_EQ(shown.pageAt(emoji), kGb.indexOf(QStringLiteral("&#128512;")));
    EXPECT_EQ(shown.pageAt(emoji + 2), kGb.indexOf(QStringLiteral("丙")));
    EXPECT_EQ(shown.pageEnd(emoji + 1), kGb.indexOf(QStringLiteral("丙")));
}

TEST(ShownText, AReplaceFindsWhatThePageShowsAndWritesInItsSpelling)
{
    const struct
    {
        QString page;
        const char* find;
        const char* typed; // the replacement as the user typed it
        QString expected;
    } cases[] = {
        // An ampersand is only one the reader sees; no reference is cut.
        {kGb, "&", "和", "甲&#54620;乙&#128512;丙&#131072;丁和戊"},
        {kGb, "한", "韩", "甲韩乙&#128512;丙&#131072;丁&amp;戊"},
        {kGb, "乙😀丙", "之", "甲&#54620;之&#131072;丁&amp;戊"}, // a hit across a reference
        {kGb, "54620", "x", kGb},
        {kGb, "#", "x", kGb},
        {kGb, "amp", "x", kGb},
        // Markup is found as written; what is typed reads back as typed unless it is a whole tag.
        {"一<br>二<BR>", "<br>", "。<br>\r\n", "一。<br>\r\n二<BR>"},
        {"第1章的正文", "正文", "A&B<C$1\\D", "第1章的A&amp;B&lt;C$1\\D"},
        {"第1章", "1", "<b>一</b>", "第<b>一</b>章"},
        {"a&lt;b", "<", ">", "a&gt;b"},
        // What stands around a hit reads on as it did: a bare "&" or a name without ";" never takes in the letters
        // after it.
        {"&no中t;", "中", "", "&amp;not;"},
        {"&not中in;", "中", "", "&not;in;"},
        {"&#54620中1", "中", "", "&#54620;1"},
        {"x&中", "中", "amp;", "x&amp;amp;"},
        // A Chinese word among named references is found as the page has it, in markup too; one of its characters
        // spelled as a numbered reference, or a character a name stands for, is found as shown.
        {"&nbsp;&nbsp;本文<p title=本文>本文&amp</p><!--本文-->", "本文", "正文",
         "&nbsp;&nbsp;正文<p title=正文>正文&amp</p><!--正文-->"},
        {"&nbsp;本&#25991;&nbsp;本文", "本文", "正文", "&nbsp;正文&nbsp;正文"},
        {"甲&Ascr;乙&nbsp;", "𝒜", "韩", "甲韩乙&nbsp;"},
        {"&amp本文", "本文", ";", "&amp;;"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceShown(c.page, QString::fromUtf8(c.find), TypedAsPage(QString::fromUtf8(c.typed))), c.expected)
            << c.page.toStdString() << " / " << c.find;
}

// The word is found wherever it stands in a text of any length: at the start, at the very end, across the edge of a
// block of eight units, beside a unit that begins it and after a place that nearly matched.
TEST(ShownText, AReplaceFindsTheWordAtEveryPlaceOfATextOfEveryLength)
{
    for (qsizetype length = 2; length <= 27; ++length)
        for (qsizetype at = 0; at + 2 <= length; ++at) {
            QString text = QStringLiteral("本").repeated(length); // the word's first character all around it
            text.replace(at, 2, QStringLiteral("本文"));
            QString expected = text;
            expected.replace(at, 2, QStringLiteral("正文"));
            EXPECT_EQ(ReplaceShown(text, QStringLiteral("本文"), QStringLiteral("正文")), expected)
                << length << " " << at;
            EXPECT_EQ(ReplaceShown(text.left(length - 1), QStringLiteral("本文本文本文本文本文本文本文本文本文本文本文本文本文本文"),
                                   QStringLiteral("x")),
                      text.left(length - 1));
        }
}

TEST(ShownText, AnExpressionMatchesWhatThePageShowsAndItsGroupsKeepThePagesSpelling)
{
    const Regex around(QStringLiteral("甲(.)乙(.)"));
    EXPECT_EQ(ReplaceShown(kGb, around, [](const Regex::Match& m) { return Regex::expandReplacement("[$2$1]", m); }),
              QStringLiteral("[&#128512;&#54620;]丙&#131072;丁&amp;戊"));
    // "." is one character: a character beyond the BMP is never split, a reference never entered.
    EXPECT_EQ(ShownMatches(kGb, Regex(QStringLiteral("丙.|&|\\d+"))),
              (QStringList{QStringLiteral("丙𠀀"), QStringLiteral("&")}));
    EXPECT_EQ(ShownMatches(kGb, Regex(QStringLiteral("乙[\\s\\S]+?丁"))), QStringList{QStringLiteral("乙😀丙𠀀丁")});
    Regex::Status status = Regex::Status::Ok;
    EXPECT_EQ(ReplaceShown(
                  kGb, Regex(QStringLiteral("(")), [](const Regex::Match&) { return QString(); }, &status),
              kGb);
    EXPECT_EQ(status, Regex::Status::InvalidPattern);
}

TEST(ShownText, MarkupIsATypedTextOfWholeTagsOnly)
{
    for (const char* markup : {"<br>", "。<br>", "<b>粗</b>体", "<img src='a>b.jpg'>", "<!-- x -->", "A&B<br/>"})
        EXPECT_TRUE(IsMarkup(QString::fromUtf8(markup))) << markup;
    for (const char* text : {"A&B<C$1\\D", "a < b", "a > b", "<br", "<b>x>", "&amp;", "<1>", "", "<!-- x"})
        EXPECT_FALSE(IsMarkup(QString::fromUtf8(text))) << text;
}
