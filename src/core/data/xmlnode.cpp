/*
 * Reads a libxml2 tree through small node handles that own nothing; the document frees the tree.
 * Names are compared in the form prefix:name as written, without looking at namespace addresses. A
 * null handle is allowed throughout: it gives empty texts, empty lists and null nodes.
 */
#include "core/data/xmlnode.h"

#include "core/text/charset.h"

#include <libxml/tree.h>

namespace core {

namespace {

QString qualifiedName(const xmlNode* node)
{
    const QString local = QString::fromUtf8(reinterpret_cast<const char*>(node->name));
    if (node->ns && node->ns->prefix)
        return QString::fromUtf8(reinterpret_cast<const char*>(node->ns->prefix)) + QLatin1Char(':') + local;
    return local;
}

bool isBlankText(const xmlNode* node)
{
    if (node->type != XML_TEXT_NODE || !node->content)
        return false;
    // Empty content counts as blank too; a no-break space does not.
    for (const xmlChar* p = node->content; *p; ++p) {
        if (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r')
            return false;
    }
    return true;
}

void collect(const xmlNode* parent, const QString& name, QList<XmlNode>& out)
{
    for (xmlNode* c = parent->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE)
            continue;
        if (qualifiedName(c) == name)
            out << XmlNode(c);
        // Searches below a match as well, so nested elements of the same name are all found,
        // parents before children. Recursion goes as deep as the elements are nested.
        collect(c, name, out);
    }
}

} // namespace

bool XmlNode::isElement() const
{
    return node_ && node_->type == XML_ELEMENT_NODE;
}

QString XmlNode::nodeName() const
{
    if (!node_)
        return {};
    switch (node_->type) {
    case XML_ELEMENT_NODE:
    case XML_ENTITY_REF_NODE:
        return qualifiedName(node_);
    case XML_TEXT_NODE:
        return QStringLiteral("#text");
    case XML_CDATA_SECTION_NODE:
        return QStringLiteral("#cdata-section");
    case XML_COMMENT_NODE:
        return QStringLiteral("#comment");
    case XML_DOCUMENT_NODE:
        return QStringLiteral("#document");
    default:
        return QString::fromUtf8(reinterpret_cast<const char*>(node_->name));
    }
}

QString XmlNode::text() const
{
    if (!node_)
        return {};
    // Joins the text of all nodes below: "a", a child holding "b", then "c" give "abc". The buffer
    // is a fresh one that xmlFree() must release.
    xmlChar* content = xmlNodeGetContent(node_);
    if (!content)
        return {};
    QString result = charset::utf8Text(reinterpret_cast<const char*>(content));
    xmlFree(content);
    return result;
}

QList<XmlNode> XmlNode::childNodes() const
{
    QList<XmlNode> result;
    if (!node_)
        return result;
    for (xmlNode* c = node_->children; c; c = c->next) {
        switch (c->type) {
        case XML_ELEMENT_NODE:
        case XML_CDATA_SECTION_NODE:
        case XML_COMMENT_NODE:
            result << XmlNode(c);
            break;
        case XML_TEXT_NODE:
            // Drops the line breaks and indents between elements; text with any other character is
            // kept with its blanks.
            if (!isBlankText(c))
                result << XmlNode(c);
            break;
        default:
            break;
        }
    }
    return result;
}

XmlNode XmlNode::firstChildElement(const QString& name) const
{
    if (!node_)
        return {};
    // Looks at direct children only, unlike descendants().
    for (xmlNode* c = node_->children; c; c = c->next) {
        if (c->type == XML_ELEMENT_NODE && qualifiedName(c) == name)
            return XmlNode(c);
    }
    return {};
}

QList<XmlNode> XmlNode::descendants(const QString& name) const
{
    QList<XmlNode> result;
    if (node_)
        collect(node_, name, result);
    return result;
}

QString XmlNode::attribute(const QString& name) const
{
    // Only element nodes have the properties list that is read below.
    if (!isElement())
        return {};
    for (xmlAttr* a = node_->properties; a; a = a->next) {
        QString n = QString::fromUtf8(reinterpret_cast<const char*>(a->name));
        // An attribute with a prefix has to be asked for with it; "lang" does not find "xml:lang".
        if (a->ns && a->ns->prefix)
            n = QString::fromUtf8(reinterpret_cast<const char*>(a->ns->prefix)) + QLatin1Char(':') + n;
        if (n != name)
            continue;
        xmlChar* v = xmlNodeGetContent(reinterpret_cast<xmlNode*>(a));
        QString value = v ? charset::utf8Text(reinterpret_cast<const char*>(v)) : QString();
        xmlFree(v);
        // A present but empty attribute reads like a missing one for isEmpty().
        return value;
    }
    return {};
}

} // namespace core
