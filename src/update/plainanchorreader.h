// Reads the anchors of a contents page's list straight from its text, for the shape nearly every list has: an
// opening tag with plain attributes, plain text and "</a>". It gives what the general road (the anchor passes over
// the text, then the parsed document) gives for such a list, without building a document of tens of thousands of
// elements. Anything else (nested tags, unusual entities or characters, tag soup) makes it decline the whole list,
// and the caller takes the general road.
#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <utility>

namespace update {

class PlainAnchorReader
{
public:
    // One link as the parsed document gives it.
    struct Link
    {
        QString innerText; // the text as rendered (white space collapsed)
        QString href;      // the href attribute as a link reads it (decoded, trimmed, no tabs or line breaks)
        QString outerHtml; // the element serialised; only filled when href holds a "#"
        qsizetype end = 0; // just past its end tag in the text read
        quint64 state = 0; // the reader's state there: the text after `end`, read from it, reads as it does here
                           // (0: it would not)
        void swap(Link& other) noexcept
        {
            innerText.swap(other.innerText);
            href.swap(other.href);
            outerHtml.swap(other.outerHtml);
            std::swap(end, other.end);
            std::swap(state, other.state);
        }
    };

    // The state a text is read from when it is read whole.
    static constexpr quint64 kStartState = 1;

    // The links of every anchor of cutText that has an href, in page order. `none` tells that the text holds no
    // anchor at all. False when some anchor is not of the plain shape: then links and none mean nothing.
    // `from`: the state the text is read from (a link's state, where the text follows that link's end).
    static bool read(QStringView cutText, QList<Link>& links, bool& none, quint64 from = kStartState);
};

} // namespace update
