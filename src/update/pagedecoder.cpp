/*
 * Decodes page bytes through core::DecodePage and spreads the result over the return value and the
 * out parameters.
 */
#include "update/pagedecoder.h"

#include "core/text/webroutines.h"

namespace update {

QString DecodeHtml(const QByteArray& bytes, QString& CurCharset, const QString& charsetSetting, bool* ok,
                   QString* refusal)
{
    core::PageText page = core::DecodePage(bytes, CurCharset, charsetSetting);
    // Written only after DecodePage has taken the old value as input.
    CurCharset = page.charset;
    if (ok)
        *ok = page.ok;
    if (refusal)
        *refusal = page.refusal;
    return std::move(page.text);
}

} // namespace update
