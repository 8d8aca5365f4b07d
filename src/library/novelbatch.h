// Commands on several novels of the list at once: finished / not finished, the site rule markers, the skip list
// of one novel and the batch address replace.
#pragma once

#include "library/skiplist.h"

#include <QString>
#include <QStringList>

namespace core {
class ProgramContext;
struct RecordArrays;
} // namespace core

namespace library {

class NovelBatch
{
public:
    explicit NovelBatch(core::ProgramContext& ctx) : ctx_(ctx) {}

    // The ids whose flag was written.
    QStringList setFinished(const QStringList& novelIds, bool finished);
    // Copies each novel's site rule markers into it (rule sets reloaded from sitesign.xml first); the ids changed.
    QStringList applySiteMarkers(core::RecordArrays& arrays, const QStringList& novelIds);

    // The novel's skip list as stored.
    QList<SkipEntry> skipList(const QString& novelId);
    // Stores the list (Null when empty).
    bool saveSkipList(const QString& novelId, const QList<SkipEntry>& entries);

    // Replaces every occurrence of `find` (letter case counts) in `text`.
    static QString replaced(const QString& text, const QString& find, const QString& replacement);
    // Stores a new contents address (novels) or file path (bookcase books, by numeric id).
    bool setListUrl(const QString& novelId, const QString& url);
    bool setBookPath(const QString& bookId, const QString& path);

private:
    core::ProgramContext& ctx_;
};

} // namespace library
