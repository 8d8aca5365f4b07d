// Adding a novel (id, row, folder with its empty contents page, bookcase entry) and saving an edited one. An add
// either completes or leaves nothing behind: no row, no folder, no bookcase entry.
#pragma once

#include "core/storage/novelrecord.h"

#include <QString>

namespace core {
class ProgramContext;
}

namespace library {

class NovelStore
{
public:
    explicit NovelStore(core::ProgramContext& ctx) : ctx_(ctx) {}

    // GetNovelData: false (record untouched but its NovelID) when there is no such novel.
    bool load(const QString& novelId, core::NovelRecord& record);
    // Gives the record a new NovelID and stores it under the category named `categoryName` ("" or an unknown name:
    // none). `code` receives the category code. False when anything failed; then nothing was kept.
    bool add(core::NovelRecord& record, const QString& categoryName, QString* code = nullptr);
    // UpdateNovelData and the bookcase entry's name and author; the category, place and skip list stay.
    bool update(const core::NovelRecord& record);

private:
    core::ProgramContext& ctx_;
};

} // namespace library
