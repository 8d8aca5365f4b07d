// Stands in for an element of the platform's HTML document object ("htmlfile"): attributes, inner text, outer HTML.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringView>

#include <functional>
#include <memory>

struct GumboInternalNode;

namespace core {

struct HtmlTree;

// A light handle on one element of a parsed HtmlDocument. It keeps the parsed tree alive, so it stays valid after
// the document is written again or destroyed. A default-constructed handle is null and answers with empty values.
class HtmlElement
{
public:
    HtmlElement() = default;
    HtmlElement(std::shared_ptr<const HtmlTree> tree, const GumboInternalNode* node);

    bool isNull() const { return node_ == nullptr; }

    // Lower-case tag name ("a", "div"; unknown tags keep their written name in lower case).
    QString tagName() const;
    bool hasAttribute(const QString& name) const;
    // The attribute's value with entities decoded, as written otherwise; empty when missing. Names ignore case.
    QString attribute(const QString& name) const;
    // Every attribute in source order: lower-case name, decoded value.
    QList<QPair<QString, QString>> attributes() const;

    // The href attribute as written in the page (not resolved against any address): entities decoded, leading and
    // trailing white space and control characters removed, tabs and line breaks inside removed, as a browser reads
    // an address before resolving it.
    QString href() const;
    // An href attribute's value read as href() reads it.
    static QString hrefAddress(const QString& value);
    // Text escaped as outerHtml() writes it, in an attribute value or in an element's text.
    static void appendEscaped(QString& out, QStringView text, bool inAttribute);

    // The text as a browser renders it: white space collapsed, hidden elements (scripts, styles, head, display:none)
    // left out, "<br>" and the ends of block elements as line breaks (CR LF), paragraphs followed by an empty line,
    // table cells separated by tabs, preformatted text kept as written. Entities are decoded; &nbsp; stays U+00A0.
    QString innerText() const;
    // The same, with the elements for which `leftOut` answers true left out with their content.
    QString innerText(const std::function<bool(const HtmlElement&)>& leftOut) const;
    // Every text below the element, concatenated as it stands in the tree.
    QString textContent() const;
    // The element serialised as HTML (attribute values in double quotes, text escaped).
    QString outerHtml() const;
    QString innerHtml() const;

    // Whether the element's end never came: no end tag closed it and what it holds runs to the end of the text (a
    // page cut short inside it).
    bool endsWithTheText() const;

    HtmlElement parent() const;
    QList<HtmlElement> children() const;
    // Descendant elements with the tag name (any letter case; "*" for all), in document order.
    QList<HtmlElement> elementsByTagName(const QString& tagName) const;

    bool operator==(const HtmlElement& other) const { return node_ == other.node_; }
    bool operator!=(const HtmlElement& other) const { return node_ != other.node_; }

private:
    std::shared_ptr<const HtmlTree> tree_;
    const GumboInternalNode* node_ = nullptr;
};

} // namespace core
