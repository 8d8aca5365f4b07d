// A stored page read and written in its own encoding: UTF-16LE with BOM (pages written under the big5 setting) or
// GBK, so a page that is changed keeps the form it had.
#pragma once

#include <QString>

namespace reading {

class PageFile
{
public:
    // The page's text; *unicode tells whether it began with FF FE. "" for a missing or unreadable file.
    static QString read(const QString& path, bool* unicode = nullptr);
    // Replaces the page atomically; false (and *error) when nothing was written.
    static bool write(const QString& path, const QString& text, bool unicode, QString* error = nullptr);
};

} // namespace reading
