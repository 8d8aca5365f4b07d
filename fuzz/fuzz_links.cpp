// Links: the links of a contents or chapter page and the stylesheet address; the input's first NUL byte separates
// the page from its address. The contents-list path is checked against the HTML parser as the chapter cleaning is:
// the page read as an update reads it (its script blocks taken out, the list normalised, its anchors read) loses no
// link the parser's tree of the page shows; the plain reader gives what the parsed road gives wherever it reads a
// list; and where the tokenizer's scan says it can tell, its comments and script blocks are the tree's.
#include "core/html/htmldocument.h"
#include "core/html/htmlelement.h"
#include "core/html/htmltree.h"
#include "core/html/markupscan.h"
#include "core/html/markuptext.h"
#include "fuzzinput.h"
#include "update/contentslist.h"
#include "update/linkharvester.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

// Spans of the tree's nodes of one kind as UTF-16 positions in the page (the tree's bytes mapped back to the page's).
class TreeSpans
{
public:
    explicit TreeSpans(const QString& page) : page_(page), utf8_(page.toUtf8()), tree_(core::HtmlTree::parse(page)) {}

    QList<core::TextSpan> comments() const
    {
        return collect([this](const GumboNode* n, std::vector<std::pair<size_t, size_t>>& out) {
            if (n->type == GUMBO_NODE_COMMENT)
                out.push_back({tree_->sourceOffset(n->v.text.original_text.data),
                               tree_->sourceOffset(n->v.text.original_text.data + n->v.text.original_text.length)});
        });
    }

    QList<core::TextSpan> scripts() const
    {
        return collect([this](const GumboNode* n, std::vector<std::pair<size_t, size_t>>& out) {
            if (n->type != GUMBO_NODE_ELEMENT || n->v.element.tag != GUMBO_TAG_SCRIPT ||
                n->v.element.tag_namespace != GUMBO_NAMESPACE_HTML)
                return;
            const GumboStringPiece& end = n->v.element.original_end_tag;
            const size_t to = end.length >= 8 && qstrnicmp(end.data, "</script", 8) == 0
                                  ? tree_->sourceOffset(end.data + end.length)
                                  : size_t(utf8_.size());
            out.push_back({tree_->sourceOffset(n->v.element.original_tag.data), to});
        });
    }

private:
    template <typename Take> QList<core::TextSpan> collect(Take take) const
    {
        std::vector<std::pair<size_t, size_t>> bytes;
        std::vector<const GumboNode*> stack{tree_->output->document};
        while (!stack.empty()) {
            const GumboNode* n = stack.back();
            stack.pop_back();
            take(n, bytes);
            const GumboVector* children = n->type == GUMBO_NODE_DOCUMENT ? &n->v.document.children
                                          : n->type == GUMBO_NODE_ELEMENT || n->type == GUMBO_NODE_TEMPLATE
                                              ? &n->v.element.children
                                              : nullptr;
            for (unsigned i = children ? children->length : 0; i-- > 0;)
                stack.push_back(static_cast<const GumboNode*>(children->data[i]));
        }
        std::sort(bytes.begin(), bytes.end());
        QList<core::TextSpan> spans;
        for (const auto& [from, to] : bytes) {
            qsizetype end = position(to);
            // The parser leaves a last CR out of a comment the page's end ends.
            if (!closed(page_.sliced(position(from), end - position(from))) &&
                page_.sliced(end).count(u'\r') == page_.size() - end)
                end = page_.size();
            qsizetype start = position(from);
            // The parser counts a "</>" it dropped right before a comment into the comment's source.
            while (page_.sliced(start).startsWith(u"</>") && start + 3 < end)
                start += 3;
            spans.append({start, end});
        }
        return spans;
    }

    // Whether a comment's source holds its end.
    static bool closed(QStringView comment)
    {
        if (!comment.startsWith(u"<!--"))
            return comment.endsWith(u'>');
        return comment == u"<!-->" || comment == u"<!--->" ||
               (comment.size() >= 7 && (comment.endsWith(u"-->") || comment.endsWith(u"--!>")));
    }

    // The UTF-16 position of a byte of the page's UTF-8 (counted here: converting the bytes back would drop a
    // leading U+FEFF).
    qsizetype position(size_t byte) const
    {
        size_t at = 0;
        qsizetype i = 0;
        while (at < byte && i < page_.size()) {
            const char16_t c = page_[i].unicode();
            if (c < 0x80) {
                at += 1;
            } else if (c < 0x800) {
                at += 2;
            } else if (QChar::isHighSurrogate(c) && i + 1 < page_.size() && page_[i + 1].isLowSurrogate()) {
                at += 4;
                ++i;
            } else if (QChar::isSurrogate(c)) {
                at += 1; // written "?"
            } else {
                at += 3;
            }
            ++i;
        }
        return i;
    }

    const QString& page_;
    QByteArray utf8_;
    std::shared_ptr<const core::HtmlTree> tree_;
};

void checkScan(const QString& page)
{
    core::MarkupScan scan(page);
    core::MarkupScan::Token t;
    QList<core::TextSpan> comments;
    qsizetype at = 0;
    while (scan.next(t)) {
        check(t.from >= at && t.to > t.from && t.to <= page.size()); // "</>" alone gives no token
        at = t.to;
        if (t.kind == core::MarkupScan::Kind::Comment)
            comments.append({t.from, t.to});
    }
    if (!scan.exact())
        return;
    const TreeSpans tree(page);
    check(comments == tree.comments());
    check(core::ScriptElementSpans(page) == tree.scripts());
}

// The address of a link as a contents list keeps it, or empty for a "#" link (an in-page one is dropped, one with an
// onclick read through it).
QString listAddress(const core::HtmlElement& a)
{
    QString address = a.href();
    address.remove(QStringLiteral("about:blank"));
    address.remove(QStringLiteral("about:"));
    while (address.startsWith(u' '))
        address.remove(0, 1);
    while (address.endsWith(u' '))
        address.chop(1);
    return address.startsWith(u'#') ? QString() : address;
}

void checkContentsList(const QString& page)
{
    QStringList scripts;
    QString rest;
    update::ContentsListReader::takeScriptBlocks(page, scripts, rest);
    const QString list = update::ContentsListReader::normalizeCutText(rest, QStringLiteral("gb2312"), false);
    QStringList urls, titles, parsedUrls, parsedTitles;
    const bool anchors = update::LinkHarvester::ReadAnchorLinks(list, urls, titles, true);
    const bool parsedAnchors = update::LinkHarvester::ReadAnchorLinksParsed(list, parsedUrls, parsedTitles, true);
    check(anchors == parsedAnchors);
    check(urls == parsedUrls && titles == parsedTitles);

    // Every link the parser's tree of the page shows is read, in order; but for one the list ends inside (a page cut
    // short), which is none. Taking the script blocks out takes out no anchor and makes none.
    const QList<core::HtmlElement> read = core::HtmlDocument(list).anchors();
    const QList<core::HtmlElement> shown =
        core::HtmlDocument(update::ContentsListReader::normalizeCutText(page, QStringLiteral("gb2312"), false))
            .anchors();
    check(read.size() == shown.size());
    qsizetype next = 0;
    for (qsizetype k = 0; k < shown.size(); ++k) {
        const core::HtmlElement& a = shown[k];
        if (!a.hasAttribute(QStringLiteral("href")) || read[k].endsWithTheText())
            continue;
        const QString address = listAddress(a);
        if (address.isEmpty())
            continue;
        while (next < urls.size() && urls[next] != address)
            ++next;
        check(next < urls.size());
        ++next;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 256 * 1024)
        return 0;
    const auto [html, address] = fuzz::split(data, size);
    QStringList urls;
    QStringList titles;
    const bool stop = false;
    update::LinkHarvester::GetLinks(html, urls, titles, stop);
    update::LinkHarvester::GetCssUrl(html, address.isEmpty() ? QStringLiteral("http://a.com/b/c.htm") : address);
    checkScan(html);
    checkContentsList(html);
    return 0;
}
