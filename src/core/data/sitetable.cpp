/*
 * Builds the list of novel sites and keeps the user's part of it in a file. BuildDefaultSiteList()
 * starts afresh from the built-in sites, ticks the selected ones and lets LoadSiteFile() append
 * the user's. Writing goes from table XML through percent-escapes to scrambling;
 * ReadSiteFileText() undoes these steps in reverse order. Positions in the selection text point at
 * built-in sites, which is why these must come first in the list.
 */
#include "core/data/sitetable.h"

#include "core/data/builtinsites.h"
#include "core/data/datafiles.h"
#include "core/data/datatablexml.h"
#include "core/storage/fileroutines.h"
#include "core/data/messagexml.h"
#include "core/data/scrambletext.h"
#include "core/data/siteremark.h"
#include "core/text/webroutines.h"

#include <cmath>

namespace core {

namespace {

const QString SiteFileName = QStringLiteral("book.dat");

// "True"/"False" in any letter case, or a number (0 is False); anything else keeps `fallback`.
bool toBoolean(const QString& text, bool fallback)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? v != 0 : fallback;
}

} // namespace

void BuildDefaultSiteList(RecordArrays& arrays, const QString& programFolder, const QString& downSiteStr)
{
    arrays.SitesEmpty = false;
    arrays.Sites = BuiltInSites();
    if (!downSiteStr.isEmpty()) {
        for (const QString& part : downSiteStr.split(QLatin1Char(','))) {
            bool ok = false;
            const double v = part.trimmed().toDouble(&ok);
            if (!ok)
                continue;
            const double position = std::nearbyint(v);
            // Rounded first, then checked: "2.6" ticks the third site, at index 2, while "0" is
            // ignored.
            if (position >= 1 && position <= BuiltInSiteCount)
                arrays.Sites[int(position) - 1].bIsSelect = true;
        }
    }
    LoadSiteFile(arrays, programFolder);
}

bool ReadSiteFileText(const QString& content, QList<SiteRecord>& sites, const SiteRecord* base)
{
    sites.clear();
    if (content.isEmpty())
        return false;
    // Trimming cannot cut a padding blank: the start value is padded with 0, and later pairs have
    // the blank before the digit.
    const QString document = UrlDecode(ScrambleText(content.trimmed(), QStringLiteral("D")));
    MessageTable table;
    if (!ParseMessageXml(document, QStringLiteral("Site"), table))
        return false;
    const SiteRecord builtIn = base ? SiteRecord() : BuiltInSites().at(UserSiteTemplateIndex);
    for (int r = 0; r < table.records(); ++r) {
        // Whatever a damaged record lacks comes from the template.
        SiteRecord s = base ? *base : builtIn;
        s.name = table.text(r, 0);
        s.url = table.text(r, 1);
        s.bIsSelect = toBoolean(table.text(r, 2), s.bIsSelect);
        s.Remark = table.text(r, 3);
        // Runs after the template copy, so parts missing from the Remark keep the template's
        // values.
        ApplySiteRemark(s, s.Remark);
        s.bIsUserSite = true;
        sites << s;
    }
    return true;
}

bool LoadSiteFile(RecordArrays& arrays, const QString& programFolder)
{
    const QString content = datafiles::readText(programFolder + QLatin1Char('/') + SiteFileName);
    if (content.isEmpty())
        return false;
    arrays.SitesEmpty = false;
    // Falls back to the built-in site when the table is too short to hold that index.
    const SiteRecord base = arrays.Sites.value(UserSiteTemplateIndex, BuiltInSites().at(UserSiteTemplateIndex));
    QList<SiteRecord> sites;
    if (!ReadSiteFileText(content, sites, &base))
        return false;
    // Appends without looking for duplicates, so a second call needs a rebuilt table first.
    arrays.Sites << sites;
    return !sites.isEmpty();
}

QString SiteFileText(const QList<SiteRecord>& sites)
{
    QList<SiteRecord> users;
    for (const SiteRecord& s : sites) {
        if (!s.bIsUserSite)
            continue;
        SiteRecord copy = s;
        // Built anew from the fields, so the record's own Remark may be out of date.
        copy.Remark = SiteRemark(s);
        users << copy;
    }
    if (users.isEmpty())
        return {};
    // Escaping has to come before scrambling, which keeps only the low byte of each character.
    return ScrambleText(UrlEncodeDbcs(GetSiteDataTableXML(users)), QStringLiteral("E"));
}

bool SaveSiteFile(const RecordArrays& arrays, const QString& programFolder)
{
    const QString path = programFolder + QLatin1Char('/') + SiteFileName;
    const QString text = SiteFileText(arrays.Sites);
    if (text.isEmpty())
        return DeleteFileIfExists(path);
    return datafiles::writeText(path, text);
}

} // namespace core
