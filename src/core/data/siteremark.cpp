/*
 * Joins a site's search settings into one text and splits it again. Both directions walk the one
 * list from remarkFields(), so part 0 is iType and part n is the nth entry there. SearchAuthorStr
 * and the volume markers are not in the list and do not travel.
 */
#include "core/data/siteremark.h"

#include <QStringList>

#include <array>
#include <cmath>

namespace core {

namespace {

// The texts of a Remark after iType, in their order.
std::array<QString SiteRecord::*, 21> remarkFields()
{
    return {&SiteRecord::GetTitleLeftStr, &SiteRecord::GetTitleRightStr, &SiteRecord::GetUrlLeftStr,
            &SiteRecord::GetUrlRightStr,  &SiteRecord::GetNewLeftStr,    &SiteRecord::GetNewRightStr,
            &SiteRecord::FindStr,         &SiteRecord::ReplaceStr,       &SiteRecord::FindStr2,
            &SiteRecord::ReplaceStr2,     &SiteRecord::SearchStr,        &SiteRecord::NameCode,
            &SiteRecord::ContentStart,    &SiteRecord::ContentEnd,       &SiteRecord::OneUrlCode,
            &SiteRecord::GetUrlLeftStr2,  &SiteRecord::GetUrlRightStr2,  &SiteRecord::GetNewLeftStr2,
            &SiteRecord::GetNewRightStr2, &SiteRecord::GetTitleLeftStr2, &SiteRecord::GetTitleRightStr2};
}

} // namespace

QString SiteRemark(const SiteRecord& site)
{
    QStringList parts{QString::number(site.iType)};
    for (QString SiteRecord::*f : remarkFields())
        parts << site.*f;
    return parts.join(QStringLiteral("||"));
}

void ApplySiteRemark(SiteRecord& site, const QString& remark)
{
    const QStringList parts = remark.split(QStringLiteral("||"));
    bool ok = false;
    const double type = parts.value(0).trimmed().toDouble(&ok);
    // Checked before the cast, since a double outside the qint16 range has no defined conversion;
    // "40000" keeps the old iType.
    if (ok && std::nearbyint(type) >= -32768 && std::nearbyint(type) <= 32767)
        site.iType = qint16(std::nearbyint(type));
    const auto fields = remarkFields();
    // Part i goes to entry i - 1; an empty part does clear its field, and parts after the 21st are
    // ignored.
    for (int i = 1; i < parts.size() && i <= int(fields.size()); ++i)
        site.*fields[i - 1] = parts[i];
}

} // namespace core
