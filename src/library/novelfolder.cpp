/*
 * Derives a novel's paths from its id and removes its folder, refusing when the path might lead
 * outside chm.
 */
#include "library/novelfolder.h"

#include "core/library/novelqueries.h"
#include "core/programcontext.h"

#include <QDir>
#include <QFileInfo>

namespace library {

bool NovelFolder::isWellFormedId(const QString& novelId)
{
    return core::IsWellFormedNovelID(novelId);
}

QString NovelFolder::folder(const core::ProgramContext& ctx, const QString& novelId)
{
    return core::NovelFolderPath(ctx, novelId);
}

QString NovelFolder::bookcasePath(const core::ProgramContext& ctx, const QString& novelId)
{
    return core::BookcasePath(ctx, novelId);
}

bool NovelFolder::remove(const core::ProgramContext& ctx, const QString& novelId)
{
    const QString path = folder(ctx, novelId);
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    // canonicalPath() is empty when chm does not exist, and it resolves links, so the comparison
    // below is between real paths.
    const QString chm = QDir(ctx.theDir + QStringLiteral("chm")).canonicalPath();
    // A link named like a novel folder must not lead the removal elsewhere.
    if (chm.isEmpty() || info.isSymLink() || QFileInfo(info.absolutePath()).canonicalFilePath() != chm)
        return false;
    // Checked after the guards: a folder already gone counts as removed.
    if (!info.exists())
        return true;
    return QDir(path).removeRecursively();
}

} // namespace library
