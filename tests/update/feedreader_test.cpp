/*
 * Checks how FeedReader turns feed text into dates and items. The date functions take the target
 * zone as an argument, so the expected texts hold on a machine in another zone, and an unreadable
 * date falls back to the current time. The RSS parser returns 0 or -1 and fills a title and an
 * item list owned by the caller.
 */
#include "update/feedreader.h"

#include <gtest/gtest.h>

using namespace update;

namespace {

TEST(FeedReader, DatesInTheirZonesShownInTheLocalZone)
{
    const QTimeZone china(QByteArrayLiteral("Asia/Shanghai"));
    ASSERT_TRUE(china.isValid());
    // A date with a zone is converted to the zone passed in, and one without is taken as already
    // in it. For example, 12:34:56-05:00 is 17:34:56 UTC, and eight hours more give 01:34:56 on
    // the next day. "GMT+8" counts as eight hours ahead of UTC, so that time stays as written.
    struct Case
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"Mon, 10 Dec 2007 12:34:56 GMT", "2007-12-10 20:34:56"},
        {"Mon,10 Dec 2007 12:34:56 GMT+8", "2007-12-10 12:34:56"},
        {"Mon, 10 Dec 2007 12:34:56 +0000", "2007-12-10 20:34:56"},
        {"2007-12-10T12:34:56Z", "2007-12-10 20:34:56"},
        {"2007-12-10T12:34:56+08:00", "2007-12-10 12:34:56"},
        {"2007-12-10T12:34:56-05:00", "2007-12-11 01:34:56"},
        {"2007-12-10T12:34:56.000", "2007-12-10 12:34:56"},
        {"Mon,10 Dec 2007 12:34:56", "2007-12-10 12:34:56"},
        {"2007-12-10 12:34:56", "2007-12-10 12:34:56"},
        {"2007-12-10 12:34:56.0", "2007-12-10 12:34:56"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(FeedReader::ParseFeedDate(QString::fromLatin1(k.in), china), QString::fromLatin1(k.out)) << k.in;

    // What it cannot read gives the current time.
    for (const char* bad : {"", "10 Dec 2007 12:34:56 GMT", "yesterday", "2007-12-10Tnoon"}) {
        // Starts as true, so the check passes only if the call itself clears it. The second string
        // differs from the readable form only in its missing weekday.
        bool ok = true;
        FeedReader::ParseFeedDateTime(QString::fromLatin1(bad), china, &ok);
        EXPECT_FALSE(ok) << bad;
    }
    // The time it was read, in the feed's zone: the form sorts as time does.
    const QString form = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    // The texts hold whole seconds, so all three may be equal; the bounds therefore include both
    // ends.
    const QString before = QDateTime::currentDateTime().toTimeZone(china).toString(form);
    const QString now = FeedReader::ParseFeedDate(QString(), china);
    const QString after = QDateTime::currentDateTime().toTimeZone(china).toString(form);
    EXPECT_TRUE(before <= now && now <= after) << now.toStdString();
}

TEST(FeedReader, RssItemsInDocumentOrder)
{
    // The first item mixes upper and lower case tags and has two titles, and the channel title has
    // spaces around it that must be trimmed. The text is already decoded, so the Chinese must come
    // through although the declaration names gb2312.
    const QString rss = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"gb2312\"?><rss version=\"2.0\"><channel><title> 书名 </title>"
        "<item><TITLE>旧</TITLE><title>第二章</title><link>http://f/2</link><PUBDATE>Mon, 10 Dec 2007 12:34:56 "
        "GMT</PUBDATE><author>甲</author><description>简介</description></item>"
        "<item><title>第一章</title><link>http://f/1</link></item></channel></rss>");
    QString title;
    QList<FeedItemRecord> items;
    const QDateTime before = QDateTime::currentDateTime();
    ASSERT_EQ(FeedReader::ParseRssFeed(rss, title, items), 0);
    const QDateTime after = QDateTime::currentDateTime();
    EXPECT_EQ(title, QStringLiteral("书名"));
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].Title, QStringLiteral("第二章")); // the last of its kind wins
    EXPECT_EQ(items[0].Link, QStringLiteral("http://f/2"));
    EXPECT_EQ(items[0].Author, QStringLiteral("甲"));
    EXPECT_EQ(items[0].Description, QStringLiteral("简介"));
    EXPECT_TRUE(items[0].Date.isValid());
    EXPECT_TRUE(items[1].Date >= before && items[1].Date <= after); // no date: the time it was read

    // Failures keep what was read before.
    for (const char* bad : {"<feed><title>t</title><entry><title>x</title></entry></feed>", "<rss><item>",
                            "<rss><channel><title>t</title></channel></rss>",
                            "<rss><channel><item><link>x</link></item></channel></rss>"}) {
        QString t2 = QStringLiteral("keep");
        // The four inputs are a feed with another root element, XML that breaks off, a channel
        // without items and an item without a title. The list still holds the two items of the
        // good parse above, so a size of 2 shows that a failed parse neither clears it nor adds to
        // it.
        EXPECT_EQ(FeedReader::ParseRssFeed(QString::fromUtf8(bad), t2, items), -1) << bad;
        EXPECT_EQ(items.size(), 2);
    }
}

} // namespace
