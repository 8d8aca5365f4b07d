// Removes what could run from HTML that came from a web site, before it is stored or shown: script blocks and the
// other elements that hold or load active content, event attributes (onerror, onload, …), attributes whose value is
// a script address (javascript:, vbscript:) and meta/base tags. Style sheets and everything else stay as written.
#pragma once

#include <QString>

namespace core {

// The HTML without active content. Tags are read the way a browser reads them (quoted and unquoted attribute
// values, raw-text elements), so nothing that is dropped can hide a tag the browser would see; a "<" that starts no
// tag stays text and never joins what follows a removed part into a new tag.
QString RemoveActiveContent(const QString& html);

} // namespace core
