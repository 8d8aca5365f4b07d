// The search-site list's commands over the program-wide site table: the ticked sites as DownSiteStr, the user's
// sites in book.dat, deleting a user site, and importing and exporting the site file.
#pragma once

#include <QList>
#include <QString>

namespace core {
class ProgramContext;
}

namespace sites {

class SiteList
{
public:
    explicit SiteList(core::ProgramContext& ctx) : ctx_(ctx) {}

    // The 1-based positions of the ticked rows joined by ",".
    static QString DownSiteStr(const QList<bool>& ticked);
    // OK: the ticks reach the table and DownSiteStr (written to book.ini), the user sites reach book.dat (deleted
    // when there is none). False when a file could not be written (the user has been told).
    bool Save(const QList<bool>& ticked);
    // Refusal text for editing or deleting row `row` (0-based; -1 none selected), empty when allowed.
    QString CheckEdit(int row) const;
    QString CheckDelete(int row) const;
    // Removes the site at `row` from the table.
    void DeleteSite(int row);
    // Import of a site file: the refusal message, or empty when book.dat was replaced and the table rebuilt.
    QString ImportSiteFile(const QString& path);
    static constexpr qint64 MaxImportSize = 80000;
    // True when the table holds a user site.
    bool HasUserSites() const;
    // Copies book.dat to `path`; false when that failed.
    bool ExportSiteFile(const QString& path) const;
    QString SiteFilePath() const;

private:
    core::ProgramContext& ctx_;
};

} // namespace sites
