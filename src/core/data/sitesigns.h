// The site rule sets: loading sitesign.xml (and rule-set files of earlier versions), finding the rule set of a
// novel's address, and copying a rule set's markers into a novel.
#pragma once

#include "core/data/recordarrays.h"

namespace core {

class Database;
struct NovelRecord;

// Loads SiteSigns from `path`, or from programFolder's sitesign.xml when `path` is empty (`path` then receives that
// name). A missing or empty file sets SiteSignsEmpty and keeps the array; a file that does not read as SiteSign
// records clears the flag and keeps the array. Files of 17, 9, 7 or 6 fields per record are read; the fields a file
// lacks are empty. True when records were loaded.
bool LoadSiteSigns(RecordArrays& arrays, const QString& programFolder, QString& path);

// Copies the markers (positions 2 to 16) of the first rule set whose address occurs in `url` (letter case ignored,
// https counting as http) into `rule`; rule sets without an address match nothing. `rule` is unchanged when none
// matches.
void FindSiteSignForUrl(const RecordArrays& arrays, SiteSignRecord& rule, const QString& url);

// Copies the seven novel markers of the rule set FindSiteSignForUrl finds for the novel's contents address into the
// record. False, and the record unchanged, when no rule set matches.
bool ApplySiteSignToNovel(const RecordArrays& arrays, NovelRecord& novel);

// Writes the seven novel markers of the rule set whose address equals `siteAddress` (letter case ignored, https
// counting as http) into the novel's row, empty markers as Null. On the way every rule set address passed gets a
// final "/". True when a rule set was found and the row updated.
bool ApplySiteSign(RecordArrays& arrays, Database& db, const QString& siteAddress, const QString& NovelID);

// The address with "http://" or "https://", a leading "www" and a final "/" removed, lower-cased: empty for an
// address that names no site.
QString siteAddressCore(const QString& address);

} // namespace core
