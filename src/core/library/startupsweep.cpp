#include "core/library/startupsweep.h"

#include "core/storage/chapterfiles.h"
#include "core/storage/fileroutines.h"
#include "core/library/novelqueries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <utility>

#include <sqlite3.h>

namespace core {

namespace {

bool stopped(const std::atomic<bool>* stop)
{
    return stop && stop->load(std::memory_order_relaxed);
}

bool olderThan(const QFileInfo& info, const QDateTime& before)
{
    return !before.isValid() || info.lastModified() < before;
}

// A connection of the sweep's own on the library; closed when it goes.
class Library
{
public:
    explicit Library(const QString& path)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            sqlite3_close(db_);
            db_ = nullptr;
            return;
        }
        sqlite3_busy_timeout(db_, 2000);
    }
    ~Library() { sqlite3_close(db_); }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    bool isOpen() const { return db_ != nullptr; }
    bool exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    // Runs a statement with one integer bound; false when it failed.
    bool bind(const char* sql, qint64 value)
    {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK)
            return false;
        sqlite3_bind_int64(stmt, 1, value);
        const bool done = sqlite3_step(stmt) == SQLITE_DONE;
        sqlite3_finalize(stmt);
        return done;
    }
    // Calls row(statement) for each row of the query; false when it failed.
    template <typename Row> bool each(const char* sql, Row row, qint64 value = 0)
    {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK)
            return false;
        if (value)
            sqlite3_bind_int64(stmt, 1, value);
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            row(stmt);
        sqlite3_finalize(stmt);
        return rc == SQLITE_DONE;
    }

private:
    sqlite3* db_ = nullptr;
};

QString columnText(sqlite3_stmt* stmt, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return text ? QString::fromUtf8(text) : QString();
}

// Whether the contents page links the chapter page "<id>.htm" (the program writes it in GBK; a page in UTF-16 is
// searched as such). Read only for a page already older than that chapter, so a start reads few or none.
bool linksPage(const QString& list, qint64 id)
{
    QFile file(list);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    const QString name = QString::number(id) + QStringLiteral(".htm");
    const auto found = [&bytes](const QByteArray& needle, int width) {
        for (qsizetype at = bytes.indexOf(needle); at >= 0; at = bytes.indexOf(needle, at + 1)) {
            // Not the end of a longer number ("12.htm" inside "112.htm").
            if (at < width || !QChar::isDigit(uchar(bytes[at - width])))
                return true;
        }
        return false;
    };
    const QByteArray utf16(reinterpret_cast<const char*>(name.utf16()), name.size() * 2);
    return found(name.toLatin1(), 1) || found(utf16, 2);
}

} // namespace

void RemoveStaleWorkFiles(const QString& folder, const QDateTime& before, const std::atomic<bool>* stop)
{
    // The e-book builds' staging folders, and the folders an undone import set aside (made for the sweep alone).
    const QFileInfoList staged = QDir(folder + QStringLiteral("/temp"))
                                     .entryInfoList({QStringLiteral("ebook-*"), QStringLiteral("discard-*")},
                                                    QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo& info : staged) {
        if (stopped(stop))
            return;
        if (info.fileName().startsWith(QLatin1String("discard-")) || olderThan(info, before))
            DeleteFolderIfExists(info.filePath());
    }
    // A compaction's or restore's copy of the database and the journal SQLite kept beside it.
    static const QRegularExpression part(QStringLiteral("^(temp|pim)\\.mdb\\.part-[A-Za-z0-9]{6}(-journal|-wal|-shm)?$"));
    const QFileInfoList parts =
        QDir(folder).entryInfoList({QStringLiteral("*.mdb.part-*")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& info : parts)
        if (part.match(info.fileName()).hasMatch() && olderThan(info, before))
            QFile::remove(info.filePath());
}

void RemoveOrphanPages(const QString& folder, const QDateTime& before, const std::atomic<bool>* stop)
{
    const QString database = folder + QStringLiteral("/pim.mdb");
    if (!QFileInfo(database).isFile())
        return;
    qint64 handedOut = 0;
    QSet<qint64> rows;
    QStringList novels;
    {
        Library library(database);
        // One snapshot: the ids handed out and those still held agree with each other.
        if (!library.isOpen() || !library.exec("BEGIN"))
            return;
        const bool read =
            library.each("select seq from sqlite_sequence where name='book_novelcontent'",
                         [&](sqlite3_stmt* s) { handedOut = std::max(handedOut, sqlite3_column_int64(s, 0)); }) &&
            library.each("select ID from book_novelcontent",
                         [&](sqlite3_stmt* s) {
                             const qint64 id = sqlite3_column_int64(s, 0);
                             rows.insert(id);
                             handedOut = std::max(handedOut, id);
                         }) &&
            library.each("select NovelID from book_novel", [&](sqlite3_stmt* s) { novels << columnText(s, 0); });
        library.exec("COMMIT");
        if (!read)
            return;
    }
    QList<std::pair<QString, qint64>> orphans;   // path, id
    QList<std::pair<QString, qint64>> unclaimed; // pages of ids not handed out, written before this start
    for (const QString& novel : std::as_const(novels)) {
        if (stopped(stop))
            return;
        if (!IsWellFormedNovelID(novel))
            continue;
        const QString dir = folder + QStringLiteral("/chm/") + novel;
        const QStringList pages = QDir(dir).entryList({QStringLiteral("*.htm")}, QDir::Files, QDir::NoSort);
        for (const QString& name : pages) {
            const qint64 id = ChapterPageId(name);
            if (id <= 0)
                continue;
            const QString path = dir + QLatin1Char('/') + name;
            if (id <= handedOut) {
                if (!rows.contains(id))
                    orphans.append({path, id});
            } else if (olderThan(QFileInfo(path), before)) {
                // A page of an id not handed out yet is a chapter this run is storing, unless it was written
                // before this start: then a kill came between the page and its row's commit.
                unclaimed.append({path, id});
            }
        }
    }
    if ((orphans.isEmpty() && unclaimed.isEmpty()) || stopped(stop))
        return;
    // Asked again on a fresh connection right before each goes: the walk took a while.
    Library library(database);
    if (!library.isOpen())
        return;
    for (const auto& [path, id] : std::as_const(orphans)) {
        bool held = false;
        if (!library.each("select 1 from book_novelcontent where ID=?", [&](sqlite3_stmt*) { held = true; }, id))
            return;
        if (!held)
            QFile::remove(path);
    }
    // The row of a killed run's page never came: the page is no chapter's, and the text it holds is still where
    // it came from (the site, the chapter split, the imported file). It goes, as a deleted row's page does; left,
    // the next chapter given its id would show it. Its id is handed out first, in a write of its own that waits for
    // any insert under way, so no chapter of this run can take it while it goes.
    for (const auto& [path, id] : std::as_const(unclaimed)) {
        if (stopped(stop) || !library.exec("BEGIN IMMEDIATE"))
            return;
        qint64 seq = -1;
        bool held = false;
        const bool read = library.each("select seq from sqlite_sequence where name='book_novelcontent'",
                                       [&](sqlite3_stmt* s) { seq = std::max(seq, sqlite3_column_int64(s, 0)); }) &&
                          library.each(
                              "select 1 from book_novelcontent where ID=?", [&](sqlite3_stmt*) { held = true; }, id);
        const bool claimed =
            read && (held || seq >= id ||
                     (seq < 0 ? library.bind("insert into sqlite_sequence(name,seq) values('book_novelcontent',?)", id)
                              : library.bind("update sqlite_sequence set seq=? where name='book_novelcontent'", id)));
        if (!claimed || !library.exec("COMMIT")) {
            library.exec("ROLLBACK");
            return;
        }
        // A page this run wrote since (under an id handed out before the claim) is newer than the start.
        if (!held && olderThan(QFileInfo(path), before))
            QFile::remove(path);
    }
}

QStringList ContentsPagesBehindRows(const QString& folder, const QDateTime& before, const std::atomic<bool>* stop)
{
    const QString database = folder + QStringLiteral("/pim.mdb");
    if (!QFileInfo(database).isFile() || !before.isValid())
        return {};
    QList<std::pair<QString, qint64>> newest; // NovelID, its highest chapter id
    QStringList behind;
    {
        Library library(database);
        // First what the record says: the novels whose rows a command added and whose contents page it did not write
        // after them (a kill, a signal, a failed write), with a page or none yet, whatever rows still wait.
        bool recorded = false;
        if (!library.isOpen() ||
            !library.each("select 1 from sqlite_master where type='table' and name='book_contentsbehind'",
                          [&](sqlite3_stmt*) { recorded = true; }) ||
            (recorded && !library.each("select b.NovelID from book_contentsbehind b join book_novel n on "
                                       "n.NovelID=b.NovelID",
                                       [&](sqlite3_stmt* s) { behind << columnText(s, 0); })) ||
            !library.each("select NovelID, max(ID) from book_novelcontent group by NovelID", [&](sqlite3_stmt* s) {
                newest.append({columnText(s, 0), sqlite3_column_int64(s, 1)});
            }))
            return {};
    }
    // Then, for a library from before that record, what the file times tell.
    for (const auto& [novel, id] : std::as_const(newest)) {
        if (stopped(stop))
            return {};
        if (!IsWellFormedNovelID(novel) || id <= 0)
            continue;
        const QString dir = folder + QStringLiteral("/chm/") + novel;
        const QFileInfo page(dir + QLatin1Char('/') + QString::number(id) + QStringLiteral(".htm"));
        if (!page.isFile())
            continue; // the newest row is still waiting for its text: the run that fetches it writes the page
        const QDateTime written = page.lastModified();
        if (written >= before)
            continue; // written by this run, which writes the contents page after it
        QFileInfo list(dir + QStringLiteral("/List.htm"));
        if (!list.isFile())
            list.setFile(ResolveFileNameCase(list.filePath()));
        if (list.isFile() && list.lastModified() < written && !linksPage(list.filePath(), id) &&
            !behind.contains(novel, Qt::CaseInsensitive))
            behind << novel;
    }
    behind.removeIf([](const QString& novel) { return !IsWellFormedNovelID(novel); });
    behind.sort();
    return behind;
}

StartUpSweep::StartUpSweep(const QString& folder, const QDateTime& started,
                           std::function<void(const QStringList&)> behindRows)
{
    const QDateTime before = started;
    thread_ = std::thread([this, folder, before, behindRows = std::move(behindRows)] {
        // First what the user sees (chapters a contents page does not link), then the walks over the whole store.
        if (behindRows) {
            const QStringList behind = ContentsPagesBehindRows(folder, before, &stop_);
            if (!behind.isEmpty() && !stopped(&stop_))
                behindRows(behind);
        }
        RemoveStaleTemporaryFiles(folder, before, &stop_);
        RemoveStaleWorkFiles(folder, before, &stop_);
        RemoveOrphanPages(folder, before, &stop_);
    });
}

StartUpSweep::~StartUpSweep()
{
    stop_ = true;
    wait();
}

void StartUpSweep::wait()
{
    if (thread_.joinable())
        thread_.join();
}

} // namespace core
