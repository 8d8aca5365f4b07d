// The site table: the built-in novel sites, the selection kept in DownSiteStr, and the user's own sites from the
// scrambled site file book.dat.
#pragma once

#include "core/data/recordarrays.h"

namespace core {

// Rebuilds Sites: the built-in sites, ticked by the 1-based positions in downSiteStr (comma-separated; positions
// that are not numbers from 1 to 27 are ignored), then the user's sites of programFolder's book.dat.
void BuildDefaultSiteList(RecordArrays& arrays, const QString& programFolder, const QString& downSiteStr);

// Appends the user's sites of book.dat, each starting from the settings of the eighth built-in site. A missing file,
// or one that does not unscramble into Site records, adds nothing. True when sites were added.
bool LoadSiteFile(RecordArrays& arrays, const QString& programFolder);

// The content book.dat holds for these sites: the Site document of the user-added sites (their Remark built from
// their fields), percent-escaped and scrambled, one line. Empty when there is no user-added site.
QString SiteFileText(const QList<SiteRecord>& sites);
// Writes book.dat from the table, or deletes it when there is no user-added site. False when that failed; the old
// file is then left as it was.
bool SaveSiteFile(const RecordArrays& arrays, const QString& programFolder);
// Reads the Site records of a site file's content, each starting from `base` (the eighth built-in site when null);
// false when it is no site file (nothing in `sites` then).
bool ReadSiteFileText(const QString& content, QList<SiteRecord>& sites, const SiteRecord* base = nullptr);

} // namespace core
