#include "core/storage/chapterfiles.h"
#include "core/storage/fileroutines.h"
#include "core/storage/pictureuse.h"
#include "support/markupforms.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace core;

TEST(ChapterFiles, APageNamesThePicturesItShowsFromItsFolder)
{
    const QString page = QStringLiteral(
        "<center><img src=000001_5_0.jpg border=0></center><IMG alt=x SRC=\"000002_9_1.gif\">"
        "<img src='../bookmark.gif'><img src=\"http://site/a.jpg\"><img src=\"sub/a.jpg\"><img src=\"..\\a.jpg\">"
        "<td background=\"000001_5b_0.png\"><script src=\"local.js\"></script><img src=\"000001_5_0.jpg\">"
        "<img data-src=\"x.jpg\" src=\"?q.jpg\"><img src=\"\"><a href=\"12.htm\">下一章</a><img src=\"13.htm\">");
    EXPECT_EQ(PagePictureNames(page), QStringList({"000001_5_0.jpg", "000002_9_1.gif", "000001_5b_0.png"}));
    EXPECT_TRUE(PagePictureNames(QString()).isEmpty());
    // Where only the parser's tree tells how the rest reads (a select holding more than options, a CDATA section).
    EXPECT_EQ(PagePictureNames(QStringLiteral("<select><option>甲</option><div>乙</div></select><!-- <img src=no.jpg> -->"
                                              "<svg><![CDATA[<img src=no2.jpg>]]></svg><IMG alt='a>b' SRC=p.jpg>")),
              QStringList{"p.jpg"});
    // One by one, as often as the page shows them; the backgrounds only when asked for.
    EXPECT_EQ(PagePictureReferences(page, false), QStringList({"000001_5_0.jpg", "000002_9_1.gif", "000001_5_0.jpg"}));
    EXPECT_EQ(PagePictureReferences(page, true),
              QStringList({"000001_5_0.jpg", "000002_9_1.gif", "000001_5b_0.png", "000001_5_0.jpg"}));

    // Background pictures carry a "b" after the chapter's id.
    EXPECT_EQ(ChapterPictureId("000001_5b_0.png", "000001"), 5);
    EXPECT_EQ(ChapterPictureId("000001_5_0.png", "000001"), 5);
    EXPECT_EQ(ChapterPictureId("000001_5c_0.png", "000001"), 0);
    EXPECT_EQ(ChapterPictureId("000001_5b", "000001"), 0);
    EXPECT_EQ(ChapterPictureId("000002_5_0.png", "000001"), 0);
}

TEST(ChapterFiles, PagesInEveryMarkupFormAndEncodingShowThePicturesABrowserShows)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/000001";
    ASSERT_TRUE(QDir().mkpath(folder));
    QStringList shown{"before.jpg", "after.jpg"};
    QStringList all = shown;
    qint64 id = 0;
    for (const auto& form : testsupport::markupforms::forms()) {
        SCOPED_TRACE(form.name);
        const QString body = testsupport::markupforms::asPictures(form);
        QStringList expected{"before.jpg"};
        for (const auto& link : form.links)
            if (!link.href.contains(u'?'))
                expected << QString(link.href).replace(QStringLiteral(".html"), QStringLiteral(".jpg"));
        expected << "after.jpg";
        for (const PageForm pageForm : {PageForm::Gbk, PageForm::Utf8, PageForm::Utf16Le}) {
            const QString page = QStringLiteral("<html><head><meta charset=\"%1\"><title>页</title></head><body>"
                                                "<img src=\"before.jpg\">%2<img src=\"after.jpg\"></body></html>")
                                     .arg(pageForm == PageForm::Gbk ? "gb2312" : pageForm == PageForm::Utf8 ? "utf-8"
                                                                                                            : "utf-16",
                                          body);
            EXPECT_EQ(PagePictureNames(page), expected);
            ASSERT_TRUE(WritePageFile(page, folder + QStringLiteral("/%1.htm").arg(++id), pageForm));
        }
        shown << expected;
        for (qsizetype at = body.indexOf(QStringLiteral(".jpg")); at >= 0; at = body.indexOf(QStringLiteral(".jpg"), at + 1)) {
            qsizetype from = at;
            while (from > 0 && (body[from - 1].isLetterOrNumber()))
                --from;
            all << body.mid(from, at + 4 - from);
        }
    }
    all.removeDuplicates();
    shown.removeDuplicates();
    for (const QString& name : all) {
        QFile f(folder + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // What no page shows goes, and only that: a picture named in a comment, a textarea or a script is not shown.
    QStringList gone = RemoveUnshownPictures(folder, all, PictureUse::read(folder));
    QStringList unshown = all;
    for (const QString& name : shown)
        unshown.removeAll(name);
    gone.sort();
    unshown.sort();
    EXPECT_EQ(gone, unshown);
    EXPECT_TRUE(unshown.contains("no1.jpg") && unshown.contains("no5.jpg"));
    for (const QString& name : shown)
        EXPECT_TRUE(QFile::exists(folder + "/" + name)) << qPrintable(name);
}

TEST(ChapterFiles, AChaptersPicturesAreThoseItsPageShowsWhateverNovelTheyAreNamedFor)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/000002";
    const QString other = dir.path() + "/000001";
    ASSERT_TRUE(QDir().mkpath(folder) && QDir().mkpath(other));
    auto touch = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write("GIF89a") == 6;
    };
    // Chapter 5 came from novel 000001 and kept its pictures' names; a UTF-16 page is read in its form.
    ASSERT_TRUE(WritePageFile("<img src=000001_5_0.jpg><img src=000001_5_1.jpg><img src=missing.jpg>",
                              folder + "/5.htm", PageForm::Utf16Le));
    ASSERT_TRUE(touch(folder + "/000001_5_0.jpg") && touch(folder + "/000001_5_1.jpg"));
    // Chapter 6 is the novel's own: named for it, one of them not shown by its page (still its own).
    ASSERT_TRUE(WritePageFile("<p background=\"000002_6b_0.png\">", folder + "/6.htm", PageForm::Utf8));
    ASSERT_TRUE(touch(folder + "/000002_6b_0.png") && touch(folder + "/000002_6_3.gif"));
    // Chapter 7's page went ahead of its pictures (a move cut short): it is read where it is.
    ASSERT_TRUE(WritePageFile("<img src=\"000001_7_0.jpg\">", other + "/7.htm", PageForm::Gbk));
    ASSERT_TRUE(touch(folder + "/000001_7_0.jpg"));

    const QHash<qint64, QStringList> found = ChapterPictureFiles(folder, "000002", {5, 6, 7, 8}, other);
    EXPECT_EQ(found.value(5), QStringList({"000001_5_0.jpg", "000001_5_1.jpg"}));
    EXPECT_EQ(found.value(6), QStringList({"000002_6_3.gif", "000002_6b_0.png"}));
    EXPECT_EQ(found.value(7), QStringList({"000001_7_0.jpg"}));
    EXPECT_FALSE(found.contains(8));
    // Without the other folder chapter 7 has no page, and nothing shows its picture.
    EXPECT_FALSE(ChapterPictureFiles(folder, "000002", {7}).contains(7));
}

// Asked for a few names or for thousands, with a part they share at either end or none, the pages read show exactly
// what reading every picture name shows: a page is left unread only when its bytes hold none of the names.
TEST(ChapterFiles, PicturesAskedByNameAreThoseEveryNameReadFinds)
{
    QStringList chapterNames; // the novel's own: a shared part before and after
    QStringList mixed;        // imported pictures, some named in Chinese: every page is read
    for (int n = 1; n <= 300; ++n) {
        chapterNames << QStringLiteral("000003_%1_%2.jpg").arg(n).arg(n % 3);
        mixed << (n % 2 ? QStringLiteral("p%1.png").arg(n) : QStringLiteral("图%1.gif").arg(n));
    }
    QStringList typed; // a shared end only: "b1.jpg", "c2.jpg" …
    for (int n = 1; n <= 50; ++n)
        typed << QStringLiteral("%1%2.jpg").arg(QChar(u'a' + n % 26)).arg(n);
    const QStringList cases[] = {chapterNames.mid(0, 3), chapterNames, mixed, typed, chapterNames + typed};
    // A folder a form: a page of one form read whole must not stand in for another's.
    for (const PageForm form : {PageForm::Gbk, PageForm::Utf8, PageForm::Utf16Le}) {
        SCOPED_TRACE(int(form));
        QTemporaryDir dir;
        const QString folder = dir.path() + "/000003";
        ASSERT_TRUE(QDir().mkpath(folder));
        qint64 id = 0;
        const auto write = [&](const QString& body) {
            ASSERT_TRUE(WritePageFile(
                QStringLiteral("<html><head><meta charset=\"%1\"></head><body>%2</body></html>")
                    .arg(form == PageForm::Gbk ? "gb2312" : form == PageForm::Utf8 ? "utf-8" : "utf-16", body),
                folder + QStringLiteral("/%1.htm").arg(++id), form));
        };
        // Shown at a page's start and end, in the middle of other text, beside a longer name of the same start.
        write("<img src=000003_7_1.jpg>text");
        write("正文<img src=\"000003_299_2.jpg\">");
        write("<p background='000003_12_0.jpg'>字</p><img src=000003_120_0.jpgx>");
        write("<img src=p151.png>");
        write("<img src=a26.jpg>");
        write("<img src=图4.gif>");
        // Named but not shown: in a comment, as text, in a script.
        write("<!-- <img src=000003_8_2.jpg> -->000003_9_0.jpg<script>var a='p3.png';</script>");
        write("<p>nothing here</p>");
        const PictureUse everyName = PictureUse::read(folder);
        for (const QStringList& names : cases) {
            SCOPED_TRACE(names.size());
            const PictureUse byName = PictureUse::read(folder, names);
            EXPECT_EQ(byName.shownAmong(names), everyName.shownAmong(names));
            EXPECT_EQ(byName.unshown(names), everyName.unshown(names));
        }
        EXPECT_EQ(everyName.shownAmong(chapterNames),
                  (QStringList{"000003_7_1.jpg", "000003_12_0.jpg", "000003_299_2.jpg"}));
        EXPECT_EQ(everyName.shownAmong(mixed), (QStringList{"图4.gif", "p151.png"}));
        EXPECT_EQ(everyName.shownAmong(typed), QStringList{"a26.jpg"});
    }
}
