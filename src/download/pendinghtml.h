// Stand-ins for two HTML clean-up routines of the Foundation (picture sources of tags, typesetting) until the
// Foundation provides them; the chapter store calls them through here so the switch is one line each.
#pragma once
#include "core/platform/regex.h"
#include "core/stringroutines.h"
#include <QString>
namespace download::pending {
inline QString ExtractAllImageSources(const QString& html, const QString& pattern)
{
    QString out;
    const core::Regex re(pattern);
    for (const auto& m : re.matchAll(html)) {
        const QString tag = m.captured();
        QString v = core::GetBetweenStrict(tag, QStringLiteral("src=\""), QStringLiteral("\""));
        if (v.isEmpty() && tag.contains(QStringLiteral("src=\"\""), Qt::CaseInsensitive))
            continue;
        if (v.isEmpty())
            v = core::GetBetweenStrict(tag, QStringLiteral("src='"), QStringLiteral("'"));
        if (v.isEmpty()) {
            v = core::GetBetweenStrict(tag, QStringLiteral("src="), QStringLiteral(" "));
            if (v.isEmpty() || v.contains(QLatin1Char('>')))
                v = core::GetBetweenStrict(tag, QStringLiteral("src="), QStringLiteral(">"));
        }
        if (!v.isEmpty())
            out += v + QStringLiteral("||");
    }
    return out;
}
inline QString ReformatChapterText(const QString& text)
{
    return text;
}
} // namespace download::pending
