/*
 * Keeps the shared site list, the ticked positions in the settings and the site file in step. The
 * two checks return an empty string when a row may be changed, else the message to show. Deleting
 * changes memory only, so a save must follow to reach the file. Import goes the other way: it
 * replaces the file, then rebuilds the list.
 */
#include "sites/sitelist.h"

#include "core/storage/fileroutines.h"
#include "core/programcontext.h"
#include "core/library/settingsstore.h"
#include "core/data/sitetable.h"

#include <QFile>
#include <QFileInfo>

namespace sites {

QString SiteList::SiteFilePath() const
{
    return ctx_.ProgramFolder + QStringLiteral("/book.dat");
}

QString SiteList::DownSiteStr(const QList<bool>& ticked)
{
    QStringList positions;
    // Positions count from 1: ticks true, false, true give "1,3".
    for (int i = 0; i < ticked.size(); ++i)
        if (ticked.at(i))
            positions << QString::number(i + 1);
    return positions.join(QLatin1Char(','));
}

bool SiteList::Save(const QList<bool>& ticked)
{
    QList<core::SiteRecord>& sites = ctx_.arrays.Sites;
    // Stops at the shorter list, so sites beyond the last tick keep their mark.
    for (int i = 0; i < sites.size() && i < ticked.size(); ++i)
        sites[i].bIsSelect = ticked.at(i);
    ctx_.settings.DownSiteStr = DownSiteStr(ticked);
    bool ok =
        core::WriteIniString(ctx_, QStringLiteral("Main"), QStringLiteral("DownSiteStr"), ctx_.settings.DownSiteStr);
    // Runs even when the settings write failed; the result is true only if both succeed.
    if (!core::SaveSiteFile(ctx_.arrays, ctx_.ProgramFolder)) {
        ctx_.message(QStringLiteral("自增项保存失败"), core::MessageIcon::Exclamation);
        ok = false;
    }
    return ok;
}

QString SiteList::CheckEdit(int row) const
{
    if (row < 0 || row >= ctx_.arrays.Sites.size())
        return QStringLiteral("请点选具体自增项进行修改");
    if (!ctx_.arrays.Sites.at(row).bIsUserSite)
        return QStringLiteral("系统项不能修改");
    return QString();
}

QString SiteList::CheckDelete(int row) const
{
    if (row < 0 || row >= ctx_.arrays.Sites.size())
        return QStringLiteral("请点选具体自增项进行删除");
    if (!ctx_.arrays.Sites.at(row).bIsUserSite)
        return QStringLiteral("系统项不能删除");
    return QString();
}

// Tests the range only, so CheckDelete must come first to keep system entries.
void SiteList::DeleteSite(int row)
{
    if (row >= 0 && row < ctx_.arrays.Sites.size())
        ctx_.arrays.Sites.removeAt(row);
}

bool SiteList::HasUserSites() const
{
    for (const core::SiteRecord& s : ctx_.arrays.Sites)
        if (s.bIsUserSite)
            return true;
    return false;
}

QString SiteList::ImportSiteFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return QStringLiteral("无此文件");
    if (info.size() > MaxImportSize)
        return QStringLiteral("文件格式有误");
    const QString text = core::ReadTextFile(path);
    // Parsed as a trial and then discarded: a file that yields no sites is refused before the
    // present one is touched.
    QList<core::SiteRecord> found;
    if (text.isEmpty() || !core::ReadSiteFileText(text, found) || found.isEmpty())
        return QStringLiteral("文件格式有误");
    // The raw bytes are copied, not the decoded text, so the file keeps its encoding.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !core::WriteFileAtomically(file.readAll(), SiteFilePath()))
        return QStringLiteral("文件格式有误");
    core::BuildDefaultSiteList(ctx_.arrays, ctx_.ProgramFolder, ctx_.settings.DownSiteStr);
    return QString();
}

bool SiteList::ExportSiteFile(const QString& path) const
{
    if (!QFileInfo::exists(SiteFilePath()))
        return false;
    // QFile::copy does not overwrite, so an existing target has to go first.
    if (QFileInfo::exists(path) && !QFile::remove(path))
        return false;
    return QFile::copy(SiteFilePath(), path);
}

} // namespace sites
