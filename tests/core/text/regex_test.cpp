#include "core/text/regex.h"
#include "core/text/stringroutines.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using core::Regex;

namespace {

struct ReplaceCase
{
    const char16_t* pattern;
    const char16_t* text;
    const char16_t* replacement;
    const char16_t* expected;
};

QString q(const char16_t* s)
{
    return QString::fromUtf16(s);
}

} // namespace

TEST(Regex, EcmaScriptFlavourAlwaysGlobalAndCaseless)
{
    const ReplaceCase cases[] = {
        {u"(a)(b)", u"xAByab", u"[$2$1]", u"x[BA]y[ba]"},
        {u"\\d+", u"a１２3b45", u"#", u"a１２#b#"},                   // \d is ASCII only
        {u"\\s", u"a b\u3000c\td\u00A0e", u"", u"ab\u3000cd\u00A0e"}, // \s is ASCII only
        {u"\\w+", u"中文abc_1", u"W", u"中文W"},
        {u"^a", u"a\na", u"X", u"X\na"}, // ^ and $ at the ends of the whole text
        {u"a$", u"a\na", u"X", u"a\nX"},
        {u"a$", u"a\n", u"X", u"a\n"},
        {u"a.b", u"a\nb a-b", u"X", u"a\nb X"}, // "." stops at a line feed
        {u"a[\\s\\S]+?b", u"a\n1b2b", u"X", u"X2b"},
        {u"\\x41\\u4E2D", u"a中", u"X", u"X"},
        {u"a[]b", u"ab a]b", u"X", u"ab a]b"}, // an empty class matches nothing
        {u"a[^]b", u"a\nb", u"X", u"X"},
        {u"x*", u"abc", u"-", u"-a-b-c-"}, // an empty match moves on by one character
        {u"a*?", u"aa", u"-", u"-a-a-"},
        {u"(a)\\1", u"aA", u"X", u"X"},
        {u"é", u"É", u"e", u"e"},
        {u"\\d", u"a1", u"<$&>", u"a<1>"},
        {u"\\d", u"a1b", u"[$`|$']", u"a[a|b]b"},
        {u"\\d", u"1", u"$$", u"$"},
        {u"(a)(b)", u"ab", u"$3$1", u"$3a"}, // no third group: "$3" stays as written
        {u"(a)|(b)", u"a", u"[$2]", u"[]"},  // a group that did not take part is empty
        {u"(x)", u"x", u"$", u"$"},
    };
    for (const auto& c : cases) {
        const Regex re(q(c.pattern));
        ASSERT_TRUE(re.isValid()) << q(c.pattern).toStdString() << re.errorString().toStdString();
        Regex::Status status = Regex::Status::InvalidPattern;
        EXPECT_EQ(re.replace(q(c.text), q(c.replacement), &status), q(c.expected)) << q(c.pattern).toStdString();
        EXPECT_EQ(status, Regex::Status::Ok);
    }
}

TEST(Regex, PositionsCountUtf16UnitsAndSurvivesBrokenSurrogates)
{
    const QString emoji = QString::fromUcs4(U"\U0001F600", 1);
    const QList<Regex::Match> ms = Regex(QStringLiteral("b")).matchAll(emoji + QStringLiteral("b"));
    ASSERT_EQ(ms.size(), 1);
    EXPECT_EQ(ms[0].start(), 2);

    // A lone surrogate (from a broken page) neither fails the match nor shifts positions.
    QString broken = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b") + emoji + QStringLiteral("b");
    const QList<Regex::Match> bs = Regex(QStringLiteral("b")).matchAll(broken);
    ASSERT_EQ(bs.size(), 2);
    EXPECT_EQ(bs[0].start(), 2);
    EXPECT_EQ(bs[1].start(), 5);
    EXPECT_EQ(Regex(QStringLiteral("x*")).replace(emoji, QStringLiteral("-")), QStringLiteral("-") + emoji + "-");
}

TEST(Regex, InvalidPatternIsAValueNotACrash)
{
    for (const QString& p : {QStringLiteral("("), QStringLiteral("a)"), QStringLiteral("[a"), QStringLiteral("*a"),
                             QStringLiteral("a{2,1}")}) {
        const Regex re(p);
        EXPECT_FALSE(re.isValid()) << p.toStdString();
        EXPECT_FALSE(re.errorString().isEmpty());
        Regex::Status status = Regex::Status::Ok;
        EXPECT_EQ(re.replace(QStringLiteral("abc"), QStringLiteral("x"), &status), QStringLiteral("abc"));
        EXPECT_EQ(status, Regex::Status::InvalidPattern);
        EXPECT_TRUE(re.matchAll(QStringLiteral("abc")).isEmpty());
        EXPECT_FALSE(re.contains(QStringLiteral("abc")));
    }
}

TEST(Regex, RunawayPatternEndsAsNoMatch)
{
    const QString text = QString(10000, QLatin1Char('a')) + QLatin1Char('!');
    const Regex re(QStringLiteral("(a+)+$"));
    Regex::Status status = Regex::Status::Ok;
    EXPECT_TRUE(re.matchAll(text, &status).isEmpty());
    EXPECT_EQ(status, Regex::Status::LimitReached);
    EXPECT_EQ(re.replace(text, QStringLiteral("x"), &status), text);
    EXPECT_EQ(status, Regex::Status::LimitReached);
}

// Each attempt is bounded by the match limit; a run is bounded as a whole too. This pattern backtracks about eight
// million steps before each of its 400 matches: without a bound for the run it takes the better part of a minute.
TEST(Regex, AWholeRunEndsInBoundedTimeAndSaysItGaveUp)
{
    const QString text = (QString(22, QLatin1Char('a')) + QLatin1Char('b')).repeated(400);
    const Regex re(QStringLiteral("(a+)+c|b"));
    Regex::Status status = Regex::Status::Ok;
    EXPECT_EQ(re.replace(text, QString(), &status), text);
    EXPECT_EQ(status, Regex::Status::LimitReached);
    bool ok = true;
    core::RegExpRemove(QStringLiteral("(a+)+c|b"), text, &ok);
    EXPECT_FALSE(ok);
}

TEST(Regex, LazyAnyAcrossLargeText)
{
    // A lazy [\s\S]+? over megabytes must neither overflow a stack nor hit the limit.
    const QString filler(3 * 1024 * 1024, QLatin1Char('x'));
    const QString text = QStringLiteral("<b>") + filler + QStringLiteral("</b>");
    Regex::Status status = Regex::Status::InvalidPattern;
    const QList<Regex::Match> ms = Regex(QStringLiteral("<b>[\\s\\S]+?</b>")).matchAll(text, &status);
    EXPECT_EQ(status, Regex::Status::Ok);
    ASSERT_EQ(ms.size(), 1);
    EXPECT_EQ(ms[0].length(), text.size());
}

TEST(Regex, EmptyAndNullTexts)
{
    EXPECT_EQ(Regex(QStringLiteral("x*")).replace(QString(), QStringLiteral("-")), QStringLiteral("-"));
    EXPECT_EQ(Regex(QStringLiteral("x*")).replace(QStringLiteral(""), QStringLiteral("-")), QStringLiteral("-"));
    EXPECT_FALSE(Regex(QStringLiteral("x")).contains(QString()));
    EXPECT_EQ(Regex(QStringLiteral("^$")).matchAll(QString()).size(), 1);
}

TEST(Regex, StopsWhenTheVisitorSaysSo)
{
    int seen = 0;
    Regex(QStringLiteral("a")).forEachMatch(QStringLiteral("aaaa"), [&](const Regex::Match&) { return ++seen < 2; });
    EXPECT_EQ(seen, 2);
}

TEST(Regex, CachedPatternsAreCompiledOnce)
{
    const auto a = Regex::cached(QStringLiteral("a+"));
    EXPECT_EQ(a.get(), Regex::cached(QStringLiteral("a+")).get());
    EXPECT_NE(a.get(), Regex::cached(QStringLiteral("A+")).get());
    EXPECT_FALSE(Regex::cached(QStringLiteral("(")).get()->isValid());
    for (int i = 0; i < 200; ++i) // the cache stays small and keeps working when it fills up
        EXPECT_TRUE(Regex::cached(QStringLiteral("x{%1}").arg(i))->isValid());
    EXPECT_EQ(a->replace(QStringLiteral("baab"), QStringLiteral("-")), QStringLiteral("b-b"));
}

TEST(Regex, ThreadsShareOneCompiledPatternAndMatchWithItAtOnce)
{
    // The chapter work runs on several threads: the one that asks first compiles, the others match with its copy.
    const QString pattern = QStringLiteral("<script[\\s\\S]+?</script>");
    std::vector<const Regex*> seen(4, nullptr);
    std::vector<QString> results(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            const auto re = Regex::cached(pattern);
            seen[t] = re.get();
            QString text;
            for (int i = 0; i < 2000; ++i)
                text += QStringLiteral("a<SCRIPT>x</script>") + QString::number(t);
            results[t] = re->replace(text, QString());
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(seen[t], Regex::cached(pattern).get());
        EXPECT_EQ(results[t], (QStringLiteral("a") + QString::number(t)).repeated(2000));
    }
}

TEST(Regex, DeepRepetitionOverLongText)
{
    // Each group iteration needs stack in the compiled matcher; long repeats must still match (or give up cleanly).
    QString text;
    for (int i = 0; i < 200000; ++i)
        text += QStringLiteral("ab");
    text += QLatin1Char('c');
    Regex::Status status = Regex::Status::InvalidPattern;
    const QList<Regex::Match> ms = Regex(QStringLiteral("(a|b)*c")).matchAll(text, &status);
    EXPECT_EQ(status, Regex::Status::Ok);
    ASSERT_EQ(ms.size(), 1);
    EXPECT_EQ(ms[0].length(), text.size());
}
