// Stands in for the XML DOM node of the platform's XML parser: a read-only view of one libxml2 node.
#pragma once

#include <QList>
#include <QString>

struct _xmlNode;

namespace core {

// Valid while the XmlDocument that produced it lives. A default-constructed node is null.
class XmlNode
{
public:
    XmlNode() = default;
    explicit XmlNode(_xmlNode* node) : node_(node) {}

    bool isNull() const { return node_ == nullptr; }
    bool isElement() const;

    // The qualified name ("prefix:name" when the element carries a prefix); "#text", "#cdata-section" or
    // "#comment" for those nodes.
    QString nodeName() const;
    // The typed value of an untyped node: its text content, every descendant's text joined in document order.
    QString text() const;

    // Child nodes in document order. Whitespace-only text (indentation) is not a child, but text() of a leaf still
    // gives its blanks. Processing instructions are skipped.
    QList<XmlNode> childNodes() const;
    // The first child element with that qualified name, or a null node.
    XmlNode firstChildElement(const QString& qualifiedName) const;
    // Every element below this node (itself excluded) with that qualified name, in document order.
    QList<XmlNode> descendants(const QString& qualifiedName) const;
    // The value of an attribute (by its qualified name), empty when absent.
    QString attribute(const QString& qualifiedName) const;

    _xmlNode* handle() const { return node_; }

private:
    _xmlNode* node_ = nullptr;
};

} // namespace core
