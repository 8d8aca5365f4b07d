/*
 * Keeps a process-wide list of watched folders and adds a chapter page's id to each watch on its
 * folder when the page lands or goes. Writers report through land() or note(), and a watcher
 * collects the ids with take(). land() and exclusive() share one mutex, so a chapter page's
 * landing and a removal's decision never overlap.
 */
#include "core/storage/pagewrites.h"

#include "core/storage/chapterfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <utility>

namespace core {

struct PageWrites::State
{
    QString folder;
    QSet<qint64> written; // under Registry::watchMutex
};

namespace {

struct Registry
{
    // Held while a page lands or a removal is decided; taken before watchMutex, never after.
    QMutex landMutex;
    QMutex watchMutex;
    QList<std::weak_ptr<PageWrites::State>> watches;
    std::atomic<int> count{0};
};

Registry& registry()
{
    static Registry r;
    return r;
}

QString folderKey(const QString& folder)
{
    // Folders are matched as text, so both sides need one spelling: "/n/./000123/" becomes
    // "/n/000123".
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

} // namespace

PageWrites::PageWrites(const QString& folder) : state_(std::make_shared<State>())
{
    state_->folder = folderKey(folder);
    Registry& r = registry();
    QMutexLocker lock(&r.watchMutex);
    r.watches.append(state_);
    ++r.count;
}

PageWrites::~PageWrites()
{
    Registry& r = registry();
    QMutexLocker lock(&r.watchMutex);
    r.watches.removeIf([this](const std::weak_ptr<State>& w) { return w.expired() || w.lock() == state_; });
    --r.count;
}

QSet<qint64> PageWrites::take()
{
    QMutexLocker lock(&registry().watchMutex);
    return std::exchange(state_->written, {});
}

void PageWrites::note(const QString& path)
{
    Registry& r = registry();
    // Spares the lock and the path work while nobody watches.
    if (r.count.load() == 0)
        return;
    const QFileInfo info(path);
    const qint64 id = ChapterPageId(info.fileName());
    if (id <= 0)
        return;
    const QString folder = folderKey(info.absolutePath());
    QMutexLocker lock(&r.watchMutex);
    for (const std::weak_ptr<State>& w : std::as_const(r.watches))
        if (const auto s = w.lock(); s && s->folder == folder)
            s->written.insert(id);
}

bool PageWrites::land(const QString& path, const std::function<bool()>& landing)
{
    // Only chapter pages can show pictures a removal decides about; every other file lands unhindered.
    if (ChapterPageId(QFileInfo(path).fileName()) <= 0)
        return landing();
    // Held until the page is noted: released in between, exclusive() could decide with the page in
    // place but its id not yet in take().
    QMutexLocker lock(&registry().landMutex);
    const bool landed = landing();
    if (landed)
        note(path);
    return landed;
}

void PageWrites::exclusive(const std::function<void()>& decide)
{
    // Not recursive: decide must not call exclusive(), or land() for a chapter page, or it waits
    // for itself; take() and note() lock only watchMutex.
    QMutexLocker lock(&registry().landMutex);
    decide();
}

} // namespace core
