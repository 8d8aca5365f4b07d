// The one-text form in which book.dat keeps a site's search settings.
#pragma once

#include "core/data/siterecord.h"

namespace core {

// iType and the 21 marker and template texts, joined by "||".
QString SiteRemark(const SiteRecord& site);
// Fills the fields from a Remark; a part that is missing or (for iType) not a number keeps the record's value.
void ApplySiteRemark(SiteRecord& site, const QString& remark);

} // namespace core
