// Stands in for the platform's HTML document object ("htmlfile"), on gumbo: a page written into it is parsed as a
// browser would build its tree, but no script ever runs and nothing is loaded.
#pragma once

#include "core/html/htmlelement.h"

#include <QList>
#include <QString>

#include <memory>

namespace core {

struct HtmlTree;

class HtmlDocument
{
public:
    HtmlDocument();
    explicit HtmlDocument(const QString& html);
    ~HtmlDocument();
    HtmlDocument(HtmlDocument&&) noexcept;
    HtmlDocument& operator=(HtmlDocument&&) noexcept;
    HtmlDocument(const HtmlDocument&) = delete;
    HtmlDocument& operator=(const HtmlDocument&) = delete;

    // Appends to what was written so far, like writing into an open document; the tree reflects all of it.
    void write(const QString& html);
    // Empties the document.
    void clear();
    // Everything written so far.
    QString source() const;

    HtmlElement documentElement() const;
    HtmlElement head() const;
    // The body element; null for a frameset page.
    HtmlElement body() const;

    // The links of the page in document order: every "a" and "area" element that has an href attribute, outside
    // template and noscript content (HtmlElement::href() gives the address as written, innerText() the link's text,
    // outerHtml() its markup).
    QList<HtmlElement> links() const;
    // Every "a" element in document order, with an href or without, outside template and noscript content.
    QList<HtmlElement> anchors() const;
    // Elements with the tag name (any letter case; "*" for all) in document order.
    QList<HtmlElement> elementsByTagName(const QString& tagName) const;

    // The body's inner text (see HtmlElement::innerText); empty when there is no body.
    QString bodyInnerText() const;

private:
    // The elements `take` answers true for, in document order, outside template and noscript content.
    QList<HtmlElement> shownElements(bool (*take)(const GumboInternalNode*)) const;
    const HtmlTree& tree() const;
    std::shared_ptr<const HtmlTree> sharedTree() const;

    QString source_;
    mutable std::shared_ptr<const HtmlTree> tree_; // built on first use after a write
};

} // namespace core
