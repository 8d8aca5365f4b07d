// What killed runs leave in the data folder, removed beside the window once it is up: the temporary files of atomic
// writes, the staging folders of e-book builds (temp/ebook-XXXXXX), the folders an undone import set aside
// (temp/discard-…), the part files of a compaction or a restore (temp.mdb.part-XXXXXX, pim.mdb.part-XXXXXX, with
// their journals), and the pages of chapter rows that were deleted or never committed. Only what was last written
// before this run started goes; a page only from the folder of a novel the library holds (a folder without its novel
// is the recovery command's to offer) and only when no row has its id.
#pragma once

#include <QDateTime>
#include <QString>

#include <QStringList>

#include <atomic>
#include <functional>
#include <thread>

namespace core {

// The staging folders and part files last written before `before` (all when it is invalid). Only for the data
// folder, while no other instance can be writing. A set `stop` ends the walk early.
void RemoveStaleWorkFiles(const QString& folder, const QDateTime& before = {}, const std::atomic<bool>* stop = nullptr);
// The pages "chm/<NovelID>/<id>.htm" of novels in the library whose ids the database handed out and holds no more,
// and those of ids not handed out yet that were last written before `before` (all when it is invalid): a kill came
// between such a page and its row's commit. Their ids are handed out first, so no later chapter takes one.
void RemoveOrphanPages(const QString& folder, const QDateTime& before = {}, const std::atomic<bool>* stop = nullptr);

// The novels whose contents page lacks rows: a kill came between a command's new chapters and the page it writes
// after them. Known from the record of contents pages behind their rows (core::ContentsBehind), whether the novel has
// a contents page yet or not and whatever rows still wait. A library from before that record is told by two times
// the file system keeps, so a library of any size costs one query and two looks per novel: the page of the novel's
// newest row (its highest id) was written before `before` and after the contents page, and the contents page (read
// only then) does not link it (a chapter edited since is no reason); sorted.
QStringList ContentsPagesBehindRows(const QString& folder, const QDateTime& before,
                                    const std::atomic<bool>* stop = nullptr);

// Runs the whole sweep on a thread of its own for what was last written before `started` (the moment this program
// took the data folder, on the file system's own clock): it walks the whole chapter store, so start-up does not wait
// for it, and what this run has written since it started is kept however late the walk begins. The novels whose
// contents page lacks rows are handed to `behind` first (on the sweep's thread), for the window to write their pages
// again. Destroying it stops the walk and waits for it.
class StartUpSweep
{
public:
    StartUpSweep(const QString& folder, const QDateTime& started,
                 std::function<void(const QStringList& NovelIDs)> behind = {});
    ~StartUpSweep();
    StartUpSweep(const StartUpSweep&) = delete;
    StartUpSweep& operator=(const StartUpSweep&) = delete;
    // Waits until the walk is over (tests).
    void wait();

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace core
