#include "core/storage/editedpages.h"

#include "core/storage/pageclaim.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutexLocker>
#include <QThread>
#include <QWaitCondition>

namespace core {

namespace {

// The holds and claims of every page, by page set and path: a claim and a hold never meet on one page.
struct Claims
{
    QMutex mutex;
    QWaitCondition released;
    QHash<QString, Qt::HANDLE> claimedBy; // the thread of the run whose step has the page
    QHash<QString, int> holds;            // a page may be held by several commands at once
};

Claims& claims()
{
    static Claims c;
    return c;
}

QString pageKey(const QString& path)
{
    // Made from text alone (no file system call): a run asks once per chapter.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString claimKey(const EditedPages* pages, const QString& key)
{
    return QString::number(quintptr(pages), 16) + QLatin1Char('|') + key;
}

} // namespace

EditedPages::Hold::Hold(EditedPages& pages, const QString& path) : pages_(pages), key_(keyOf(path))
{
    Claims& c = claims();
    const QString at = claimKey(&pages_, key_);
    const Qt::HANDLE self = QThread::currentThreadId();
    QMutexLocker lock(&c.mutex);
    // A run's step on the page ends first; one on this thread (a run driven from the window's thread yields inside
    // its step) is not waited for.
    for (auto it = c.claimedBy.constFind(at); it != c.claimedBy.constEnd() && *it != self;
         it = c.claimedBy.constFind(at))
        c.released.wait(&c.mutex);
    ++c.holds[at];
    QMutexLocker held(&pages_.mutex_);
    pages_.held_.insert(key_);
}

EditedPages::Hold::~Hold()
{
    Claims& c = claims();
    const QString at = claimKey(&pages_, key_);
    QMutexLocker lock(&c.mutex);
    auto it = c.holds.find(at);
    if (it != c.holds.end() && --*it > 0)
        return;
    if (it != c.holds.end())
        c.holds.erase(it);
    QMutexLocker held(&pages_.mutex_);
    pages_.held_.remove(key_);
}

QString EditedPages::keyOf(const QString& path)
{
    return pageKey(path);
}

bool EditedPages::isHeld(const QString& path) const
{
    QMutexLocker lock(&mutex_);
    return !held_.isEmpty() && held_.contains(keyOf(path));
}

PageClaim::PageClaim(const EditedPages& pages, const QString& path) : key_(claimKey(&pages, pageKey(path)))
{
    Claims& c = claims();
    QMutexLocker lock(&c.mutex);
    if (c.holds.contains(key_) || c.claimedBy.contains(key_))
        return;
    c.claimedBy.insert(key_, QThread::currentThreadId());
    taken_ = true;
}

PageClaim::~PageClaim()
{
    if (!taken_)
        return;
    Claims& c = claims();
    QMutexLocker lock(&c.mutex);
    c.claimedBy.remove(key_);
    c.released.wakeAll();
}

PageHolds::PageHolds(EditedPages& pages, const QStringList& paths)
{
    holds_.reserve(size_t(paths.size()));
    for (const QString& path : paths)
        if (!path.isEmpty())
            holds_.push_back(std::make_unique<EditedPages::Hold>(pages, path));
}

QString HeldPageText(const QString& path)
{
    return QStringLiteral("章节正在HTML编辑器或其他操作中使用，本次没有保存：") + path;
}

} // namespace core
