// The hosts of the novel sites whose chapter pages need a workaround when a chapter is stored. The shipped values
// are neutral example hosts; an installation (or a test) sets the real ones.
#pragma once

#include <QString>

namespace download {

struct ChapterSiteHosts
{
    // Chapter text written by a script with the extension ".hl": host followed by "/readbook.asp?".
    QString ScriptHlHost = QStringLiteral("hlscript.example");
    // Chapter text in a script whose file name is a number: the host alone, or the host followed by "/bookPage/".
    QString NumberScriptHost = QStringLiteral("numscript.example");
    QString BookPageScriptHost = QStringLiteral("bookpage.example");
    // Chapter text behind a meta refresh: host followed by "/htm/".
    QString RefreshHost = QStringLiteral("refresh.example");
    // Script addresses written as "/" followed by this host name and a path.
    QString SlashScriptHost = QStringLiteral("slashscript.example");
};

} // namespace download
