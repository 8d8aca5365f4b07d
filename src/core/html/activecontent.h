// Removes what could run from HTML that came from a web site, before it is stored or shown: script blocks and the
// other elements that hold or load active content, event attributes (onerror, onload, …), attributes whose value is
// a script address (javascript:, vbscript:), meta/base tags and comments, the tags of forms (their content stays)
// and autofocus, which would take the reader's keys. Everything else stays as written: every character of text the
// parser reads outside a removed element is still there.
#pragma once

#include <QString>

#include <memory>

namespace core {

struct HtmlTree;

// The HTML without active content. What is active is decided on the tree the HTML parser builds (the parser every
// other reader of pages uses), and the parts it read them from are cut out of the text it read, so everything else
// stays byte for byte; what a cut brings together is read again until nothing active is left. A "<" that starts no
// tag stays text and never joins what follows a removed part into a new tag, and a tag the text ends inside goes.
QString RemoveActiveContent(const QString& html);
// As above; `read` is given the parser's tree of the text returned where the removal read that text whole, so that a
// later reader of it need not parse it again (null where the text holds no markup but plain line breaks and paragraph
// marks, or where its markup was made text).
QString RemoveActiveContent(const QString& html, std::shared_ptr<const HtmlTree>* read);

// Whether an attribute as the HTML parser gives it (its name folded to lower case, its value's references decoded,
// both in UTF-8) is active: an event attribute, autofocus, or a value a browser would follow as a script address.
bool IsActiveAttribute(const char* name, const char* value);

} // namespace core
