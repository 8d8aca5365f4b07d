// The chapter choice before a download, end to end: the chosen chapters, including those taken back from the
// skip list, are fetched and stored, and the ones taken back leave the skip list.
#include "runsfixture.h"

#include "chapters/contentselection.h"
#include "core/library/novelqueries.h"

#include <algorithm>

using namespace runstest;

namespace {

class ChoiceRunTest : public RunsTest
{
protected:
    QString skipEntry(const SiteChapter& c) const { return url(c.path) + "(" + c.title + ")"; }

    // The user opens the skip list, takes back `restore` (what stays is stored as the new skip list), unchecks
    // the rows titled in `uncheck` and presses OK.
    void chooseWith(const QList<SiteChapter>& restore, const QString& keptSkipList, const QStringList& uncheck = {})
    {
        editor.choose = [=, this](QVector<update::ContentSelRecord>& sels, const QString& novelId) {
            chapters::ContentSelection selection(sels);
            selection.fill();
            exec("update book_novel set NeedDelUrl=? where NovelID=?", {keptSkipList, novelId});
            for (const SiteChapter& c : restore)
                selection.addRestored(c.title, url(c.path));
            for (chapters::ContentSelection::Row& r : selection.rows())
                r.checked = !uncheck.contains(r.title);
            shown.clear();
            for (const chapters::ContentSelection::Row& r : selection.rows())
                shown << r.title;
            return selection.accept(*ctx, novelId, false, sels);
        };
    }

    QStringList storedTitles(const QString& novel)
    {
        QStringList out;
        core::Recordset rs;
        if (rs.open(ctx->DBConnection,
                    "select Title from book_novelcontent where NovelID=? and WordNums>0 order by Title", {novel}))
            for (; !rs.atEnd(); rs.MoveNext())
                out << rs.field(0).toString();
        return out;
    }

    QStringList shown;
};

TEST_F(ChoiceRunTest, ChaptersTakenBackFromTheSkipListAreDownloadedWithTheOthers)
{
    const QList<SiteChapter> site = chaptersOf("/n1", 1, 6);
    serve("/n1", site); // the page lists and serves 第1章 … 第6章
    // 第7章 and 第8章 are served but no longer listed on the contents page.
    for (const SiteChapter& c : chaptersOf("/n1", 7, 8))
        server.addBytes(c.path, chapterPage(c.title), "text/html; charset=utf-8");
    const SiteChapter c7 = chaptersOf("/n1", 7, 7).first(), c8 = chaptersOf("/n1", 8, 8).first();
    addNovel("000001", url("/n1/list.htm"));
    const QString kept = skipEntry(site[4]);
    ctx->settings.bIsManualSelect = "1";

    struct Case
    {
        const char* name;
        QString multGet;
    };
    // Both download paths: parallel slots and one by one.
    for (const Case& c : {Case{"parallel", "4"}, Case{"one by one", "1"}}) {
        SCOPED_TRACE(c.name);
        exec("delete from book_novelcontent");
        exec("update book_novel set NeedDelUrl=? where NovelID='000001'",
             {QStringList({skipEntry(site[1]), kept, skipEntry(c7), skipEntry(c8)}).join("||")});
        ctx->settings.MultGetNums = c.multGet;
        // Six links on the page, four offered (two skipped), three taken back: seven chosen chapters.
        chooseWith({site[1], c7, c8}, kept);
        update("000001");

        EXPECT_EQ(shown, QStringList({"第1章", "第3章", "第4章", "第6章", "第2章", "第7章", "第8章"}));
        EXPECT_EQ(storedTitles("000001"), QStringList({"第1章", "第2章", "第3章", "第4章", "第6章", "第7章", "第8章"}));
        EXPECT_EQ(count("NovelID='000001'"), 7);
        for (const QString& path : {c7.path, c8.path, site[1].path})
            EXPECT_TRUE(std::any_of(server.requests().begin(), server.requests().end(), [&](const auto& r) {
                return r.target == path.toUtf8();
            })) << path.toStdString();
        EXPECT_EQ(core::GetNeedDelUrl(*ctx, "000001"), kept);
    }
}

TEST_F(ChoiceRunTest, CancelledChoiceDownloadsNothingAndKeepsTheSkipList)
{
    const QList<SiteChapter> site = chaptersOf("/n1", 1, 3);
    serve("/n1", site);
    addNovel("000001", url("/n1/list.htm"));
    exec("update book_novel set NeedDelUrl=? where NovelID='000001'", {skipEntry(site[0])});
    ctx->settings.bIsManualSelect = "1";
    chooseWith({}, skipEntry(site[0]), {"第2章", "第3章"}); // nothing checked: the same as Cancel
    update("000001");
    EXPECT_EQ(shown, QStringList({"第2章", "第3章"}));
    EXPECT_EQ(count("NovelID='000001'"), 0);
    EXPECT_EQ(core::GetNeedDelUrl(*ctx, "000001"), skipEntry(site[0]));
}

} // namespace
