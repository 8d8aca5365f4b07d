// The head of a long contents list taken from the digest of the last update: whatever changed since, the reading
// gives what the reading of the whole list gives, and takes the head from the digest only where nothing of it changed.
#include "core/net/sitehosts.h"
#include "update/contentslist.h"
#include "update/linkfilter.h"
#include "update/listdigest.h"
#include "update/scriptlistdecoder.h"

#include <gtest/gtest.h>

#include <functional>

using namespace update;

namespace {

const QString kSite = QStringLiteral("http://h.example");

QString address(int n)
{
    return kSite + QStringLiteral("/b/c%1.htm").arg(n);
}

// A contents page of the chapters `numbers` in their order, a volume heading before every tenth, the site's links
// around the list and one link in it that the loop drops ("首页"); `edit` changes a chapter's line.
QString page(const QList<int>& numbers, const std::function<QString(int, QString)>& edit = {})
{
    QString rows;
    for (qsizetype k = 0; k < numbers.size(); ++k) {
        const int n = numbers[k];
        // The heading goes by the chapter's number, not by its place: 1, 11 and 21 open volumes 1,
        // 2 and 3, while an inserted chapter 100 opens none because 99 % 10 is 9.
        if ((n - 1) % 10 == 0)
            rows += QStringLiteral("<tr><td class=\"vcss\">第%1卷 风起</td></tr>\n").arg((n - 1) / 10 + 1);
        QString line = QStringLiteral("<tr><td><a href=\"/b/c%1.htm\">第%1章 山高水长</a></td></tr>\n").arg(n);
        // The extra link follows the fourth chapter, so it has place 4 among the list's links,
        // counted from 0. It joins the chapter's line before the edit runs, so an edit of chapter
        // 4 receives both rows.
        if (k == 3)
            line += QStringLiteral("<tr><td><a href=\"/\">首页</a></td></tr>\n");
        rows += edit ? edit(n, line) : line;
    }
    // The script holds the chapter count, so pages of different length already differ before the
    // list starts. The count is filled in before the rows are joined on, which keeps arg() away
    // from their text.
    return QStringLiteral("<html><head><title>目录</title><script>var t=%1;</script></head><body>"
                          "<a href=\"/\">首页</a><!--LIST START--><table>\n")
               .arg(numbers.size()) +
           rows + QStringLiteral("</table><!--LIST END--><a href=\"/about.htm\">关于</a></body></html>");
}

QList<int> upTo(int last)
{
    QList<int> out;
    for (int n = 1; n <= last; ++n)
        out.append(n);
    return out;
}

// The stored addresses in display order, as the library's read gives them, with the digest kept beside them.
StoredAddresses storedOf(const QStringList& rows, const QByteArray& digest)
{
    // The list reads ||a||b|| and starts holds the offset of each row's first character, taken
    // before the row is appended. With the 25-character addresses of chapters 1 and 2 the offsets
    // are 2 and 29.
    QString list = QStringLiteral("||");
    QList<qsizetype> starts;
    for (const QString& row : rows) {
        starts.append(list.size());
        list += row + QStringLiteral("||");
    }
    StoredAddresses stored = StoredAddresses::fromList(list, starts, false);
    stored.digest = digest;
    return stored;
}

QStringList addresses(const QList<int>& numbers)
{
    QStringList out;
    for (const int n : numbers)
        out.append(address(n));
    return out;
}

struct Situation
{
    QString page;
    QStringList rows;
    QString listUrl = kSite + QStringLiteral("/b/list.htm");
    QString listStart = QStringLiteral("<!--LIST START-->");
    QString filterTitles;
};

class ListDigestTest : public ::testing::Test
{
protected:
    // Reads the list with a new reader for each call, so that only the digest argument carries
    // anything over from an earlier reading. With useDigest false the whole list is read, though
    // the digest is still handed over with the stored rows.
    ContentsList read(const Situation& s, const QByteArray& digest, bool useDigest) const
    {
        ContentsListInput in;
        in.ListHtml = s.page;
        in.ListStart = s.listStart;
        in.ListEnd = QStringLiteral("<!--LIST END-->");
        in.links.ListUrl = s.listUrl;
        in.links.PageUrl = s.listUrl;
        in.links.BaseUrl = s.listUrl.left(s.listUrl.lastIndexOf(QLatin1Char('/')));
        in.links.SiteRoot = kSite + QLatin1Char('/');
        in.links.NovelName = QStringLiteral("测试小说");
        in.links.FilterTitles = s.filterTitles;
        in.newChapters = true;
        in.useDigest = useDigest;
        const StoredAddresses stored = storedOf(s.rows, digest);
        in.storedAddresses = [stored] { return stored; };
        return ContentsListReader(filter, decoder).read(in);
    }

    // Must stay in front of the filter and the decoder, which are built from it: members are
    // initialised in the order of their declaration.
    SiteHosts hosts;
    LinkFilter filter{hosts};
    ScriptListDecoder decoder{hosts};
};

// What an update goes on with: the new chapters (address, title, volume, place), the renames, every address of the
// list, the stored list, the volume markers and the digest kept for the next update.
void expectSameOutcome(const ContentsList& a, const ContentsList& b)
{
    EXPECT_EQ(a.failure, b.failure);
    ASSERT_EQ(a.LinkUrls.size(), b.LinkUrls.size());
    EXPECT_EQ(a.LinkUrls, b.LinkUrls);
    for (qsizetype i = 0; i < a.LinkUrls.size(); ++i) {
        // An empty address marks a dropped link that only keeps its place, so the title and volume
        // beside it are not compared. Nor is headFromDigest compared anywhere here, since the two
        // readings may differ in it.
        if (a.LinkUrls[i].isEmpty())
            continue;
        EXPECT_EQ(a.LinkTitles.value(i), b.LinkTitles.value(i)) << i;
        EXPECT_EQ(a.LinkVolumes.value(i), b.LinkVolumes.value(i)) << i;
    }
    EXPECT_EQ(a.AllLinkUrls, b.AllLinkUrls);
    EXPECT_EQ(a.renamed, b.renamed);
    EXPECT_EQ(a.storedRead, b.storedRead);
    EXPECT_EQ(a.StoredAddressList, b.StoredAddressList);
    EXPECT_EQ(a.VolumeStart, b.VolumeStart);
    EXPECT_EQ(a.VolumeEnd, b.VolumeEnd);
    EXPECT_EQ(a.CutListText, b.CutListText);
    EXPECT_EQ(a.digest, b.digest);
}

QStringList newAddresses(const ContentsList& list)
{
    QStringList out;
    for (qsizetype i = 0; i < list.LinkUrls.size(); ++i)
        if (!list.LinkUrls[i].isEmpty() && !list.LinkTitles.value(i).isEmpty())
            out.append(list.LinkUrls[i]);
    return out;
}

TEST_F(ListDigestTest, WhateverChangedTheListReadsAsTheWholeListReads)
{
    // The last update: 60 chapters on the page, 55 of them stored then.
    Situation last;
    last.page = page(upTo(60));
    last.rows = addresses(upTo(55));
    // With no digest to start from the whole list is read, and the digest it yields is the one the
    // cases below are given.
    const ContentsList before = read(last, QByteArray(), true);
    ASSERT_FALSE(before.digest.isEmpty());
    // The head: the 55 stored chapters and the link the loop drops among them.
    ASSERT_EQ(ListDigest::fromBytes(before.digest)->stored, 55);
    // Chapters 1 to 4 take places 0 to 3, so the home link after the fourth chapter is at place 4.
    EXPECT_EQ(ListDigest::fromBytes(before.digest)->dropped, QList<qsizetype>{4});
    EXPECT_EQ(newAddresses(before), addresses({56, 57, 58, 59, 60}));

    QList<int> swapped = upTo(65);
    // Places 9 and 10 hold chapters 10 and 11, so the heading of volume 2 moves up together with
    // chapter 11.
    std::swap(swapped[9], swapped[10]);
    QList<int> inserted = upTo(65);
    inserted.insert(20, 100);
    QStringList olderForm = addresses(upTo(60));
    // Chapter 12 in another spelling of the same address, with upper-case letters and a ./
    // segment. It still counts as stored and so is not among the new chapters, but the rows no
    // longer match the digest.
    olderForm[11] = QStringLiteral("HTTP://H.example/b/./c12.htm");
    QStringList extraRow = addresses(upTo(60));
    extraRow.insert(30, address(200));
    QStringList gone = addresses(upTo(60));
    gone.removeAt(7);
    QStringList reordered = addresses(upTo(60));
    reordered.swapItemsAt(3, 4);
    QStringList unlisted = addresses(upTo(60));
    // This row stands behind the 55 rows the digest covers, yet the digest can't be used: the page
    // lists 56 to 60 after the head, but not this address.
    unlisted.append(kSite + QStringLiteral("/b/old.htm"));

    struct Case
    {
        const char* name;
        Situation now;
        // Whether the head is expected to come from the digest; fresh is the result, in page
        // order, that both readings must give.
        bool fromDigest;
        QStringList fresh;
    };
    const auto situation = [](const QString& p, const QStringList& rows) {
        Situation s;
        s.page = p;
        s.rows = rows;
        return s;
    };
    // In the first case the digest stands for chapters 1 to 55, 56 to 60 are found stored and 61
    // to 65 are new. New chapters, new volumes and a repeat behind the head leave the digest
    // usable. A change of the head's links or rows, a later link back into the head, and a comment
    // or a misplaced link behind it lead to the whole reading.
    const QList<Case> cases = {
        {"the five stored, five more on the page", situation(page(upTo(65)), addresses(upTo(60))), true,
         addresses({61, 62, 63, 64, 65})},
        {"nothing new", situation(page(upTo(60)), addresses(upTo(60))), true, {}},
        {"the same five still to fetch", situation(page(upTo(60)), addresses(upTo(55))), true,
         addresses({56, 57, 58, 59, 60})},
        {"a new volume after the head", situation(page(upTo(71)), addresses(upTo(60))), true,
         addresses({61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71})},
        {"a chapter inserted in the head of the page", situation(page(inserted), addresses(upTo(60))), false,
         addresses({100, 61, 62, 63, 64, 65})},
        {"two chapters of the head swapped on the page", situation(page(swapped), addresses(upTo(60))), false,
         addresses({61, 62, 63, 64, 65})},
        {"a title of the head changed on the site",
         situation(page(upTo(65),
                        [](int n, QString line) {
                            return n == 4 ? line.replace(QStringLiteral("山高"), QStringLiteral("水远")) : line;
                        }),
                   addresses(upTo(60))),
         false, addresses({61, 62, 63, 64, 65})},
        {"a chapter of the head removed", situation(page(upTo(65)), gone), false, addresses({8, 61, 62, 63, 64, 65})},
        {"a row inserted among the head's", situation(page(upTo(65)), extraRow), false,
         addresses({61, 62, 63, 64, 65})},
        {"a stored address renamed to an older form", situation(page(upTo(65)), olderForm), false,
         addresses({61, 62, 63, 64, 65})},
        {"two rows of the head reordered", situation(page(upTo(65)), reordered), false,
         addresses({61, 62, 63, 64, 65})},
        {"a stored chapter the page no longer lists", situation(page(upTo(65)), unlisted), false,
         addresses({61, 62, 63, 64, 65})},
        {"a later link names a chapter of the head", situation(page(upTo(62) + QList<int>{3, 63}), addresses(upTo(60))),
         false, addresses({61, 62, 63})},
        {"a link after the head in the table's structure, not in a cell",
         situation(page(upTo(65),
                        [](int n, QString line) {
                            // A link directly inside a table, outside any cell, is moved in front
                            // of the table by an HTML parser. Chapter 62 therefore comes out
                            // before 61, an order that can't be told from the tail of the list
                            // alone.
                            return n == 62 ? QStringLiteral("<a href=\"/b/c62.htm\">第62章 山高水长</a>\n") : line;
                        }),
                   addresses(upTo(60))),
         false, addresses({62, 61, 63, 64, 65})},
        {"a comment after the head",
         situation(page(upTo(65),
                        [](int n, QString line) { return n == 62 ? line + QStringLiteral("<!-- 广告 -->\n") : line; }),
                   addresses(upTo(60))),
         false, addresses({61, 62, 63, 64, 65})},
        {"a later link repeats another later one", situation(page(upTo(63) + QList<int>{61}), addresses(upTo(60))),
         true, addresses({61, 62, 63})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ContentsList fast = read(c.now, before.digest, true);
        // Both readings get the same digest and only useDigest differs, so a different outcome can
        // only come from taking the head. The comparison with fresh catches a mistake that both
        // readings share.
        const ContentsList whole = read(c.now, before.digest, false);
        EXPECT_EQ(fast.headFromDigest, c.fromDigest);
        EXPECT_FALSE(whole.headFromDigest);
        expectSameOutcome(fast, whole);
        EXPECT_EQ(newAddresses(fast), c.fresh);
    }

    // What the key holds: the contents address, a rule, the user's filters; and a digest of another form.
    Situation moved = situation(page(upTo(65)), addresses(upTo(60)));
    moved.listUrl = kSite + QStringLiteral("/b/index.htm");
    Situation ruled = situation(page(upTo(65)), addresses(upTo(60)));
    ruled.listStart = QStringLiteral("<!--LIST START--><table>");
    Situation filtered = situation(page(upTo(65)), addresses(upTo(60)));
    // Chapter 63 lies behind the head, but a changed filter might as well have hit a chapter
    // inside it, so the digest is refused whatever the filter says.
    filtered.filterTitles = QStringLiteral("[[第63章]]");
    for (const Situation& s : {moved, ruled, filtered}) {
        const ContentsList fast = read(s, before.digest, true);
        EXPECT_FALSE(fast.headFromDigest);
        expectSameOutcome(fast, read(s, before.digest, false));
    }
    const ContentsList other = read(situation(page(upTo(65)), addresses(upTo(60))), QByteArray("\x01\x02", 2), true);
    EXPECT_FALSE(other.headFromDigest);
    EXPECT_EQ(newAddresses(other), addresses({61, 62, 63, 64, 65}));
}

// Taken from the digest, the head grows with the chapters stored since: each update reads only what came after.
TEST_F(ListDigestTest, TheHeadGrowsWithTheChaptersStoredSince)
{
    Situation s;
    s.page = page(upTo(30));
    s.rows = addresses(upTo(20));
    QByteArray digest = read(s, QByteArray(), true).digest;
    // In the first round the digest covers 20 chapters, 30 are stored by now, 31 to 35 are new and
    // the digest that comes back covers 30. Each later round starts from the digest of the one
    // before.
    for (int last = 35; last <= 50; last += 5) {
        s.rows = addresses(upTo(last - 5));
        s.page = page(upTo(last));
        const ContentsList list = read(s, digest, true);
        EXPECT_TRUE(list.headFromDigest) << last;
        EXPECT_EQ(newAddresses(list), addresses({last - 4, last - 3, last - 2, last - 1, last}));
        digest = list.digest;
        EXPECT_EQ(ListDigest::fromBytes(digest)->stored, last - 5);
    }
}

} // namespace
