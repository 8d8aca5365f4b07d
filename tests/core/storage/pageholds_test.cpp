// The rules between commands that work on the same pages at once: a picture goes only while no page on disk shows
// it, whichever writer put the page there or took it away after its remover read the folder; a run's step and a
// command's hold on a page never meet.
#include "core/storage/chapterfiles.h"
#include "core/storage/editedpages.h"
#include "core/storage/fileroutines.h"
#include "core/storage/filesafety.h"
#include "core/storage/pageclaim.h"
#include "core/storage/pictureuse.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

const QString kNovel = QStringLiteral("000151");

QString pageShowing(const QString& picture)
{
    return QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">"
                          "<title>第1章</title></head><body><!--BookContent Start-->正文<img src=\"%1\">"
                          "<!--BookContent End--></body></html>")
        .arg(picture);
}

// The picture file in the folder, and the pages (by id) that show it, stored in the form.
void showPicture(const QString& folder, const QString& picture, std::initializer_list<int> pages, core::PageForm form)
{
    ASSERT_TRUE(core::WriteFileAtomically("png", folder + QLatin1Char('/') + picture));
    for (int id : pages)
        ASSERT_TRUE(core::WritePageFile(pageShowing(picture), folder + QStringLiteral("/%1.htm").arg(id), form));
}

// A page that shows no picture.
QString clearedPage()
{
    return pageShowing(QString()).remove(QStringLiteral("<img src=\"\">"));
}

} // namespace

// The use is read while page 2 alone shows the picture; then another writer puts a page showing it into the folder,
// in each way the program puts pages there and in each form. Page 2 stops showing it: the picture stays for as long
// as the other page shows it, and goes once none does.
TEST(PageHolds, APictureStaysWhileAPageWrittenAfterTheReadShowsIt)
{
    struct Writer
    {
        const char* what;
        core::PageForm form;
        std::function<bool(const QString& text, const QString& path, core::PageForm form)> put;
    };
    const auto pageWriter = [](const QString& text, const QString& path, core::PageForm form) {
        return core::WritePageFile(text, path, form);
    };
    const Writer writers[] = {
        {"page writer, GBK", core::PageForm::Gbk, pageWriter},
        {"page writer, UTF-8", core::PageForm::Utf8, pageWriter},
        {"page writer, UTF-16", core::PageForm::Utf16Le, pageWriter},
        {"moved into place, UTF-16", core::PageForm::Utf16Le,
         [](const QString& text, const QString& path, core::PageForm form) {
             const QString aside = path + QStringLiteral(".aside");
             return core::WriteFileAtomically(core::EncodePage(text, form), aside) && core::MoveFile(aside, path);
         }},
        {"copied, UTF-8", core::PageForm::Utf8,
         [](const QString& text, const QString& path, core::PageForm form) {
             const QString source = path + QStringLiteral(".source");
             return core::WriteFileAtomically(core::EncodePage(text, form), source) &&
                    core::CopyFileChecked(source, path);
         }},
    };
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.what);
        QTemporaryDir dir;
        const QString folder = dir.path();
        const QString picture = kNovel + QStringLiteral("_2_1.png");
        showPicture(folder, picture, {2}, w.form);
        core::PictureUse use = core::PictureUse::read(folder);
        ASSERT_TRUE(use.shown(picture));

        ASSERT_TRUE(w.put(pageShowing(picture), folder + QStringLiteral("/7.htm"), w.form));
        const QString cleared = clearedPage();
        ASSERT_TRUE(core::WritePageFile(cleared, folder + QStringLiteral("/2.htm"), w.form));
        use.update(2, cleared);
        EXPECT_TRUE(core::RemoveUnshownPictures(folder, {picture}, use).isEmpty());
        EXPECT_TRUE(QFile::exists(folder + QLatin1Char('/') + picture));

        ASSERT_TRUE(core::WritePageFile(cleared, folder + QStringLiteral("/7.htm"), w.form));
        EXPECT_EQ(core::RemoveUnshownPictures(folder, {picture}, use), QStringList{picture});
        EXPECT_FALSE(QFile::exists(folder + QLatin1Char('/') + picture));
    }
}

// The use is read while pages 2 and 7 both show the picture; then page 7 leaves the folder, in each way the program
// takes pages out of one (a delete, as a merge or a delete of chapters does; a move to another novel's folder). Page 2
// stops showing the picture: it goes, since the page that left no longer counts as showing it.
TEST(PageHolds, APageRemovedAfterTheReadNoLongerKeepsAPicture)
{
    const struct
    {
        const char* what;
        std::function<bool(const QString& path)> take;
    } removals[] = {
        {"deleted", [](const QString& path) { return core::DeleteFileIfExists(path); }},
        {"moved to another folder",
         [](const QString& path) {
             const QString elsewhere = QFileInfo(path).absolutePath() + QStringLiteral("/other");
             return QDir().mkpath(elsewhere) && core::MoveFile(path, elsewhere + QStringLiteral("/7.htm"));
         }},
        {"moved with its chapter's files",
         [](const QString& path) {
             const QString from = QFileInfo(path).absolutePath();
             const QString to = from + QStringLiteral("/other");
             return QDir().mkpath(to) && core::MoveChapterFiles(from, to, 7, {}, nullptr, {});
         }},
    };
    for (const auto& r : removals) {
        SCOPED_TRACE(r.what);
        QTemporaryDir dir;
        const QString folder = dir.path();
        const QString picture = kNovel + QStringLiteral("_7_1.png");
        showPicture(folder, picture, {2, 7}, core::PageForm::Utf16Le);
        core::PictureUse use = core::PictureUse::read(folder);

        ASSERT_TRUE(r.take(folder + QStringLiteral("/7.htm")));
        const QString cleared = clearedPage();
        ASSERT_TRUE(core::WritePageFile(cleared, folder + QStringLiteral("/2.htm"), core::PageForm::Utf16Le));
        use.update(2, cleared);
        EXPECT_EQ(core::RemoveUnshownPictures(folder, {picture}, use), QStringList{picture});
        EXPECT_FALSE(QFile::exists(folder + QLatin1Char('/') + picture));
    }
}

// A run's claim on a page fails while a command holds it (and while another run claims it); a command's hold waits
// for the step of a run on another thread, never for its own thread's, and a page two commands hold stays held until
// both let go.
TEST(PageHolds, ARunsStepAndACommandsHoldNeverMeetOnAPage)
{
    core::EditedPages pages;
    const QString page = QStringLiteral("/data/chm/000151/5.htm");
    {
        const core::EditedPages::Hold first(pages, page);
        {
            const core::EditedPages::Hold second(pages, page);
            EXPECT_FALSE(core::PageClaim(pages, page).taken());
        }
        EXPECT_TRUE(pages.isHeld(page));
        EXPECT_FALSE(core::PageClaim(pages, page).taken());
    }
    EXPECT_FALSE(pages.isHeld(page));

    QSemaphore claimed, letGo;
    std::atomic<bool> held{false};
    std::thread run([&] {
        const core::PageClaim claim(pages, page);
        EXPECT_TRUE(claim.taken());
        EXPECT_FALSE(core::PageClaim(pages, page).taken()) << "a second claim on the page";
        claimed.release();
        letGo.acquire();
        EXPECT_FALSE(held.load()) << "the hold came before the step was over";
    });
    claimed.acquire();
    std::thread command([&] {
        const core::EditedPages::Hold hold(pages, page);
        held = true;
    });
    letGo.release();
    command.join();
    run.join();
    EXPECT_TRUE(held.load());

    // A claim taken on this thread (a run driven from the window's thread) does not hold up this thread's command.
    const core::PageClaim own(pages, page);
    ASSERT_TRUE(own.taken());
    const core::EditedPages::Hold hold(pages, page);
    EXPECT_TRUE(pages.isHeld(page));
}
