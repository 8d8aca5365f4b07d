// Deleting novels and categories: chapter rows, novel rows, the category row, and on request the novels' folders
// and bookcase entries. Rows go first, in one transaction; folders are removed only after the rows are gone.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace core {
class ProgramContext;
}

namespace library {

class Sql;

class NovelDeleter
{
public:
    explicit NovelDeleter(core::ProgramContext& ctx) : ctx_(ctx) {}

    // Called with the ids of the novels whose rows were deleted, to drop their bookmarks.
    std::function<void(const QStringList& novelIds)> clearBookmarks;

    bool deleteNovel(const QString& novelId, bool deleteFiles);
    // Deletes the category with all its novels and their chapters; folders and bookcase entries only when asked.
    bool deleteCategory(const QString& code, bool deleteFiles);
    // The ids of a category's novels.
    QStringList novelsOf(const QString& code);

private:
    // Deletes the rows kept about the novels whose NovelID matches `which` ("=?", " in (…)") with `value`.
    bool dropRows(Sql& sql, const QString& which, const QString& value);
    void removeFolders(const QStringList& novelIds);
    core::ProgramContext& ctx_;
};

} // namespace library
