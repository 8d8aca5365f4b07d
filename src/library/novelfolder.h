// Where a novel's files are: its folder chm/<NovelID> in the data folder and the path by which its bookcase entry
// is found. A folder is only ever named for a well-formed id, so a damaged row cannot point at chm/ itself.
#pragma once

#include <QString>

namespace core {
class ProgramContext;
}

namespace library {

class NovelFolder
{
public:
    // Six or more digits, nothing else.
    static bool isWellFormedId(const QString& novelId);
    // <data>/chm/<id>; the empty text for an id that is not well-formed.
    static QString folder(const core::ProgramContext& ctx, const QString& novelId);
    // The bookcase entry's file path: <data>/chm/<id>/List.htm.
    static QString bookcasePath(const core::ProgramContext& ctx, const QString& novelId);
    // Removes the novel's folder with its files; false (and nothing touched) for an id that is not well-formed or
    // a path that is not a direct child of chm/.
    static bool remove(const core::ProgramContext& ctx, const QString& novelId);
};

} // namespace library
