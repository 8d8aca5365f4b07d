#include "core/editedpages.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

namespace core {

EditedPages::Hold::Hold(EditedPages& pages, const QString& path) : pages_(pages), key_(keyOf(path))
{
    QMutexLocker lock(&pages_.mutex_);
    pages_.held_.insert(key_);
}

EditedPages::Hold::~Hold()
{
    QMutexLocker lock(&pages_.mutex_);
    pages_.held_.remove(key_);
}

QString EditedPages::keyOf(const QString& path)
{
    // Made from text alone (no file system call): a run asks once per chapter.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool EditedPages::isHeld(const QString& path) const
{
    QMutexLocker lock(&mutex_);
    return !held_.isEmpty() && held_.contains(keyOf(path));
}

} // namespace core
