#include "core/html/htmlelement.h"

#include "core/text/charset.h"
#include "core/html/htmltree.h"
#include "core/html/innertext.h"

#include <cstring>
#include <vector>

namespace core {

namespace {

using namespace innertext;

const GumboVector* childrenOf(const GumboNode* node)
{
    if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE)
        return &node->v.element.children;
    if (node->type == GUMBO_NODE_DOCUMENT)
        return &node->v.document.children;
    return nullptr;
}

bool isElement(const GumboNode* node)
{
    return node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE;
}

bool isTextNode(const GumboNode* node)
{
    return node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE || node->type == GUMBO_NODE_CDATA;
}

// A text node or value that starts with U+FEFF keeps it: it is a character of the page there, not a mark.
QString fromUtf8(const char* text)
{
    return charset::utf8Text(QByteArrayView(text, qsizetype(std::strlen(text))));
}

const GumboAttribute* findAttribute(const GumboNode* node, const QString& name)
{
    if (!node || !isElement(node))
        return nullptr;
    const QByteArray wanted = name.toLower().toUtf8();
    return gumbo_get_attribute(&node->v.element.attributes, wanted.constData());
}

// Walks the subtree below `root` in document order without recursion (a page may nest thousands of elements).
// `enter` returns false to skip an element's children; `leave` runs after an element's children.
template <typename Enter, typename Leave> void walk(const GumboNode* root, Enter enter, Leave leave)
{
    struct Frame
    {
        const GumboNode* node;
        unsigned int next;
    };
    std::vector<Frame> stack;
    if (const GumboVector* c = childrenOf(root); c && c->length > 0)
        stack.push_back({root, 0});
    while (!stack.empty()) {
        Frame& top = stack.back();
        const GumboVector* c = childrenOf(top.node);
        if (top.next >= c->length) {
            const GumboNode* done = top.node;
            stack.pop_back();
            if (done != root)
                leave(done);
            continue;
        }
        const auto* child = static_cast<const GumboNode*>(c->data[top.next++]);
        if (!enter(child))
            continue;
        if (const GumboVector* cc = childrenOf(child); cc && cc->length > 0)
            stack.push_back({child, 0});
        else if (isElement(child))
            leave(child);
    }
}

// ---- inner text -------------------------------------------------------------------------------------------------

bool isCell(const GumboNode* node)
{
    return node->type == GUMBO_NODE_ELEMENT &&
           (node->v.element.tag == GUMBO_TAG_TD || node->v.element.tag == GUMBO_TAG_TH);
}

// display:none written on the element itself: the hidden attribute or an inline style. Sites hide decoy text this
// way, and a browser leaves it out of the text.
bool hiddenByMarkup(const GumboNode* node)
{
    const GumboVector& attrs = node->v.element.attributes;
    for (unsigned int i = 0; i < attrs.length; ++i) {
        const auto* a = static_cast<const GumboAttribute*>(attrs.data[i]);
        if (std::strcmp(a->name, "hidden") == 0)
            return true;
        if (std::strcmp(a->name, "style") == 0) {
            QString style = fromUtf8(a->value).toLower();
            style.remove(QLatin1Char(' '));
            if (style.contains(QLatin1String("display:none")))
                return true;
        }
    }
    return false;
}

bool isRendered(const GumboNode* node)
{
    if (node->type == GUMBO_NODE_TEMPLATE)
        return false;
    return !isHiddenTag(node->v.element.tag) && !hiddenByMarkup(node);
}

QString renderInnerText(const GumboNode* root, const std::function<bool(const GumboNode*)>& leftOut = {})
{
    TextRenderer r;
    int keep = 0;
    for (const GumboNode* p = root; p; p = p->parent) {
        if (p->type == GUMBO_NODE_ELEMENT && keepsWhiteSpace(p->v.element.tag))
            keep = 1;
    }
    walk(
        root,
        [&](const GumboNode* n) {
            if (isTextNode(n)) {
                r.text(fromUtf8(n->v.text.text), keep > 0);
                return false;
            }
            if (!isElement(n) || !isRendered(n) || (leftOut && leftOut(n)))
                return false;
            const GumboTag tag = n->v.element.tag;
            if (tag == GUMBO_TAG_BR) {
                r.lineBreak();
                return false;
            }
            if (const int b = blockBreaks(tag))
                r.requireBreaks(b);
            if (keepsWhiteSpace(tag))
                ++keep;
            return true;
        },
        [&](const GumboNode* n) {
            if (!isElement(n) || !isRendered(n) || (leftOut && leftOut(n)))
                return;
            const GumboTag tag = n->v.element.tag;
            if (keepsWhiteSpace(tag))
                --keep;
            if (const int b = blockBreaks(tag))
                r.requireBreaks(b);
            if (isCell(n)) {
                // A tab between the cells of a row, none after the last.
                const GumboNode* parent = n->parent;
                const GumboVector& siblings = parent->v.element.children;
                for (unsigned int i = n->index_within_parent + 1; i < siblings.length; ++i) {
                    if (isCell(static_cast<const GumboNode*>(siblings.data[i]))) {
                        r.tab();
                        break;
                    }
                }
            }
        });
    return r.result();
}

// ---- serialisation ----------------------------------------------------------------------------------------------

bool isVoid(const GumboNode* node)
{
    switch (node->v.element.tag) {
    case GUMBO_TAG_AREA:
    case GUMBO_TAG_BASE:
    case GUMBO_TAG_BASEFONT:
    case GUMBO_TAG_BGSOUND:
    case GUMBO_TAG_BR:
    case GUMBO_TAG_COL:
    case GUMBO_TAG_EMBED:
    case GUMBO_TAG_FRAME:
    case GUMBO_TAG_HR:
    case GUMBO_TAG_IMG:
    case GUMBO_TAG_INPUT:
    case GUMBO_TAG_KEYGEN:
    case GUMBO_TAG_LINK:
    case GUMBO_TAG_META:
    case GUMBO_TAG_PARAM:
    case GUMBO_TAG_SOURCE:
    case GUMBO_TAG_TRACK:
    case GUMBO_TAG_WBR:
        return true;
    default:
        return false;
    }
}

bool holdsRawText(const GumboNode* node)
{
    if (!node || node->type != GUMBO_NODE_ELEMENT)
        return false;
    switch (node->v.element.tag) {
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_XMP:
    case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_NOEMBED:
    case GUMBO_TAG_NOFRAMES:
    case GUMBO_TAG_PLAINTEXT:
        return true;
    default:
        return false;
    }
}

void appendEscaped(QString& out, const char* utf8, bool inAttribute)
{
    HtmlElement::appendEscaped(out, fromUtf8(utf8), inAttribute);
}

void appendStartTag(QString& out, const GumboNode* n)
{
    out.append(u'<').append(htmlTagName(n));
    const GumboVector& attrs = n->v.element.attributes;
    for (unsigned int i = 0; i < attrs.length; ++i) {
        const auto* a = static_cast<const GumboAttribute*>(attrs.data[i]);
        out.append(u' ').append(fromUtf8(a->name)).append(QLatin1String("=\""));
        appendEscaped(out, a->value, true);
        out.append(u'"');
    }
    out.append(u'>');
}

void appendNode(QString& out, const GumboNode* n)
{
    switch (n->type) {
    case GUMBO_NODE_TEXT:
    case GUMBO_NODE_WHITESPACE:
        if (holdsRawText(n->parent))
            out.append(fromUtf8(n->v.text.text));
        else
            appendEscaped(out, n->v.text.text, false);
        break;
    case GUMBO_NODE_CDATA:
        out.append(QLatin1String("<![CDATA[")).append(fromUtf8(n->v.text.text)).append(QLatin1String("]]>"));
        break;
    case GUMBO_NODE_COMMENT:
        out.append(QLatin1String("<!--")).append(fromUtf8(n->v.text.text)).append(QLatin1String("-->"));
        break;
    default:
        break;
    }
}

void serializeChildren(QString& out, const GumboNode* root)
{
    walk(
        root,
        [&](const GumboNode* n) {
            if (!isElement(n)) {
                appendNode(out, n);
                return false;
            }
            appendStartTag(out, n);
            return !isVoid(n);
        },
        [&](const GumboNode* n) {
            if (!isVoid(n))
                out.append(QLatin1String("</")).append(htmlTagName(n)).append(u'>');
        });
}

} // namespace

HtmlElement::HtmlElement(std::shared_ptr<const HtmlTree> tree, const GumboInternalNode* node)
    : tree_(std::move(tree)), node_(node)
{}

QString HtmlElement::tagName() const
{
    return htmlTagName(node_);
}

bool HtmlElement::hasAttribute(const QString& name) const
{
    return findAttribute(node_, name) != nullptr;
}

QString HtmlElement::attribute(const QString& name) const
{
    const GumboAttribute* a = findAttribute(node_, name);
    return a ? fromUtf8(a->value) : QString();
}

QList<QPair<QString, QString>> HtmlElement::attributes() const
{
    QList<QPair<QString, QString>> result;
    if (!node_ || !isElement(node_))
        return result;
    const GumboVector& attrs = node_->v.element.attributes;
    for (unsigned int i = 0; i < attrs.length; ++i) {
        const auto* a = static_cast<const GumboAttribute*>(attrs.data[i]);
        result.append({fromUtf8(a->name), fromUtf8(a->value)});
    }
    return result;
}

QString HtmlElement::href() const
{
    return hrefAddress(attribute(QStringLiteral("href")));
}

QString HtmlElement::hrefAddress(const QString& value)
{
    qsizetype from = 0;
    qsizetype to = value.size();
    while (from < to && value.at(from).unicode() <= 0x20)
        ++from;
    while (to > from && value.at(to - 1).unicode() <= 0x20)
        --to;
    QString h = value.mid(from, to - from);
    h.remove(QLatin1Char('\t')).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    return h;
}

void HtmlElement::appendEscaped(QString& out, QStringView text, bool inAttribute)
{
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out.append(QLatin1String("&amp;"));
            break;
        case 0x00A0:
            out.append(QLatin1String("&nbsp;"));
            break;
        case u'"':
            out.append(inAttribute ? QLatin1String("&quot;") : QLatin1String("\""));
            break;
        case u'<':
            out.append(inAttribute ? QLatin1String("<") : QLatin1String("&lt;"));
            break;
        case u'>':
            out.append(inAttribute ? QLatin1String(">") : QLatin1String("&gt;"));
            break;
        default:
            out.append(c);
        }
    }
}

QString HtmlElement::innerText() const
{
    if (!node_)
        return QString();
    if (isElement(node_) && !isRendered(node_))
        return textContent(); // a hidden element's own text, as a browser gives it
    return renderInnerText(node_);
}

QString HtmlElement::innerText(const std::function<bool(const HtmlElement&)>& leftOut) const
{
    if (!node_)
        return QString();
    if (isElement(node_) && !isRendered(node_))
        return textContent();
    return renderInnerText(node_, [&](const GumboNode* n) { return leftOut(HtmlElement(tree_, n)); });
}

QString HtmlElement::textContent() const
{
    QString out;
    if (!node_)
        return out;
    walk(
        node_,
        [&](const GumboNode* n) {
            if (isTextNode(n))
                out.append(fromUtf8(n->v.text.text));
            return isElement(n);
        },
        [](const GumboNode*) {});
    return out;
}

QString HtmlElement::outerHtml() const
{
    QString out;
    if (!node_ || !isElement(node_))
        return out;
    appendStartTag(out, node_);
    if (isVoid(node_))
        return out;
    serializeChildren(out, node_);
    out.append(QLatin1String("</")).append(tagName()).append(u'>');
    return out;
}

QString HtmlElement::innerHtml() const
{
    QString out;
    if (node_)
        serializeChildren(out, node_);
    return out;
}

bool HtmlElement::endsWithTheText() const
{
    if (!node_ || !isElement(node_) || node_->v.element.original_end_tag.length)
        return false;
    // Still open where the parser met the text's end: there the root element ends too.
    const GumboNode* root = tree_->output->root;
    return root && node_->v.element.end_pos.offset >= root->v.element.end_pos.offset;
}

HtmlElement HtmlElement::parent() const
{
    if (!node_ || !node_->parent || !isElement(node_->parent))
        return HtmlElement();
    return HtmlElement(tree_, node_->parent);
}

QList<HtmlElement> HtmlElement::children() const
{
    QList<HtmlElement> result;
    const GumboVector* c = node_ ? childrenOf(node_) : nullptr;
    for (unsigned int i = 0; c && i < c->length; ++i) {
        const auto* child = static_cast<const GumboNode*>(c->data[i]);
        if (isElement(child))
            result.append(HtmlElement(tree_, child));
    }
    return result;
}

QList<HtmlElement> HtmlElement::elementsByTagName(const QString& tagName) const
{
    QList<HtmlElement> result;
    if (!node_)
        return result;
    const HtmlTagMatcher matcher(tagName);
    walk(
        node_,
        [&](const GumboNode* n) {
            if (!isElement(n))
                return false;
            if (matcher.matches(n))
                result.append(HtmlElement(tree_, n));
            return true;
        },
        [](const GumboNode*) {});
    return result;
}

} // namespace core
