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
