// Rebuilds the chapter list of pages that write it in script code (chapter tables in arrays, links through a
// script function, forum thread lists) from the page's script blocks.
#pragma once

#include "core/net/sitehosts.h"

#include <QString>
#include <QStringList>

namespace update {

// The page as the decoders read it.
struct ScriptPage
{
    QStringList scripts; // every script block, in page order
    bool hadScripts = false;
    QString pageText; // the page without its script blocks
    QString ListUrl;
    QString SiteRoot;
    QString BaseUrl;
};

class ScriptListDecoder
{
public:
    enum Kind { None = 0, ArrayTable = 1, OpenNew = 2, ShowChapter = 3, LeadBbs = 4, DvBbs = 5 };

    explicit ScriptListDecoder(const SiteHosts& hosts) : hosts_(hosts) {}

    // DecodeScriptLists: tests the five kinds in order; the first that applies rebuilds (or extends) the arrays.
    // Returns the kind that applied.
    Kind DecodeScriptLists(const ScriptPage& page, QStringList& titles, QStringList& urls, QStringList& volumes) const;
    // The kind DecodeScriptLists would apply to the page, without applying it.
    Kind kindOf(const ScriptPage& page) const;

private:
    const SiteHosts& hosts_;
};

} // namespace update
