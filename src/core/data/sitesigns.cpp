/*
 * Loads the site rule sets into the shared arrays and copies their markers to a rule, a novel
 * record or a database row. Lookup by novel address goes through siteSignForUrl(), which takes the
 * first rule set whose address occurs in it; ApplySiteSign() instead wants the whole address
 * equal. Both skip rule sets whose siteAddressCore() is empty and find nothing while
 * SiteSignsEmpty is set, so LoadSiteSigns() has to fill the array first.
 */
#include "core/data/sitesigns.h"

#include "core/storage/novelrecord.h"

#include "core/data/datafiles.h"
#include "core/storage/dbaccess.h"
#include "core/data/messagexml.h"

namespace core {

namespace {

// Lower case with https read as http, for address comparisons.
QString comparable(const QString& address)
{
    QString a = address.toLower();
    if (a.startsWith(QLatin1String("https://")))
        a.remove(4, 1);
    return a;
}

// Also rewrites https inside the text, for an address that carries another one, say as a
// parameter.
QString comparableContained(const QString& address)
{
    return comparable(address).replace(QLatin1String("https://"), QLatin1String("http://"));
}

} // namespace

QString siteAddressCore(const QString& address)
{
    QString a = address.trimmed().toLower();
    if (a.startsWith(QLatin1String("http://")))
        a.remove(0, 7);
    else if (a.startsWith(QLatin1String("https://")))
        a.remove(0, 8);
    if (a.endsWith(QLatin1Char('/')))
        a.chop(1);
    if (a.startsWith(QLatin1String("www")))
        a.remove(0, 3);
    if (a == QLatin1String("."))
        a.clear();
    return a;
}

bool LoadSiteSigns(RecordArrays& arrays, const QString& programFolder, QString& path)
{
    if (path.isEmpty())
        path = programFolder + QStringLiteral("/sitesign.xml");
    bool tooLarge = false;
    const QString text = datafiles::readText(path, &tooLarge);
    if (text.isEmpty() && !tooLarge) {
        arrays.SiteSignsEmpty = true;
        return false;
    }
    arrays.SiteSignsEmpty = false;
    MessageTable table;
    if (tooLarge || !ParseMessageXml(text, QStringLiteral("SiteSign"), table))
        return false;

    // Earlier versions wrote 6, 7 or 9 fields; what a file does not hold is empty, never left from before.
    const int firstFields = table.columns() - 1;
    QList<SiteSignRecord> signs(table.records());
    for (int r = 0; r < table.records(); ++r) {
        SiteSignRecord& s = signs[r];
        for (int pos = 0; pos < SiteSignRecord::FieldCount; ++pos) {
            // firstFields is the column count less one, so positions 7 and 8 need at least 9
            // columns, and those from 9 on need 17.
            if ((pos == 7 || pos == 8) && firstFields < 8)
                continue;
            if (pos >= 9 && firstFields < 16)
                continue;
            s.field(pos) = table.text(r, pos);
        }
    }
    // Assigned after all records are read, so the failures above keep the old rule sets.
    arrays.SiteSigns = signs;
    return true;
}

namespace {
// The pointer leads into arrays.SiteSigns and holds until that list changes.
const SiteSignRecord* siteSignForUrl(const RecordArrays& arrays, const QString& url)
{
    if (arrays.SiteSignsEmpty)
        return nullptr;
    const QString target = comparableContained(url);
    for (const SiteSignRecord& s : arrays.SiteSigns) {
        // Every text contains the empty one, so a rule set without an address would otherwise
        // match any novel.
        if (!siteAddressCore(s.url).isEmpty() && target.contains(comparable(s.url)))
            return &s;
    }
    return nullptr;
}
} // namespace

void FindSiteSignForUrl(const RecordArrays& arrays, SiteSignRecord& rule, const QString& url)
{
    if (const SiteSignRecord* s = siteSignForUrl(arrays, url)) {
        // Starts at 2 so that rule keeps its own name and url.
        for (int pos = 2; pos < SiteSignRecord::FieldCount; ++pos)
            rule.field(pos) = s->field(pos);
    }
}

bool ApplySiteSignToNovel(const RecordArrays& arrays, NovelRecord& novel)
{
    const SiteSignRecord* rule = siteSignForUrl(arrays, novel.ListUrl);
    if (!rule)
        return false;
    novel.ListStart = rule->ListStart;
    novel.ListEnd = rule->ListEnd;
    novel.VolumeStart = rule->VolumeStart;
    novel.VolumeEnd = rule->VolumeEnd;
    novel.ContentStart = rule->ContentStart;
    novel.ContentEnd = rule->ContentEnd;
    novel.NeedDelStr = rule->NeedDelStr;
    return true;
}

bool ApplySiteSign(RecordArrays& arrays, Database& db, const QString& siteAddress, const QString& NovelID)
{
    if (arrays.SiteSignsEmpty)
        return false;
    // Compared as given, while the rule set addresses get a final "/", so siteAddress must end in
    // one to match.
    const QString wanted = comparable(siteAddress);
    const SiteSignRecord* found = nullptr;
    for (SiteSignRecord& s : arrays.SiteSigns) {
        if (!s.url.endsWith(QLatin1Char('/')))
            s.url += QLatin1Char('/');
        // An empty url has just become "/", which siteAddressCore() reduces to nothing again.
        if (!siteAddressCore(s.url).isEmpty() && comparable(s.url) == wanted) {
            found = &s;
            break;
        }
    }
    if (!found)
        return false;
    auto value = [](const QString& v) { return v.isEmpty() ? QVariant() : QVariant(v); };
    const SqlStatus status =
        ExecuteSQL(db,
                   QStringLiteral("update book_novel set ListStart=?, ListEnd=?, VolumeStart=?, VolumeEnd=?, "
                                  "ContentStart=?, ContentEnd=?, NeedDelStr=? where novelid=?"),
                   {value(found->ListStart), value(found->ListEnd), value(found->VolumeStart), value(found->VolumeEnd),
                    value(found->ContentStart), value(found->ContentEnd), value(found->NeedDelStr), NovelID});
    return status.ok;
}

} // namespace core
