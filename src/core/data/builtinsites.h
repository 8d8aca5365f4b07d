// The novel sites the program ships with: the first 27 entries of the site table.
#pragma once

#include "core/data/siterecord.h"

#include <QList>

namespace core {

constexpr int BuiltInSiteCount = 27;
// The entry whose settings every user-added site starts from.
constexpr int UserSiteTemplateIndex = 7;

QList<SiteRecord> BuiltInSites();

} // namespace core
