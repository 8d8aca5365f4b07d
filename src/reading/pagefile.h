// A stored page read and written in its own form, through the one page reader and writer of core
// (core::ReadPageFile, core::WritePageFile): UTF-16LE with BOM (pages written under the big5 setting), UTF-8 with or
// without BOM or declaration, or GBK, so a page that is changed keeps the form it had.
#pragma once

#include "core/fileroutines.h"

#include <QString>

namespace reading {

class PageFile
{
public:
    // The page's text and the form it is stored in. "" for a missing or unreadable file.
    static QString read(const QString& path, core::PageForm* form);
    // Replaces the page atomically in the form a page read in `form` keeps (core::PageFormFor); false (and *error)
    // when nothing was written.
    static bool write(const QString& path, const QString& text, core::PageForm form, QString* error = nullptr);

    // The older calls: *unicode tells whether the page is UTF-16. Writing with unicode false keeps the form of the
    // page on disk when that is UTF-8, else writes GBK; callers that change a page should hold its form instead.
    static QString read(const QString& path, bool* unicode = nullptr);
    static bool write(const QString& path, const QString& text, bool unicode, QString* error = nullptr);
};

} // namespace reading
