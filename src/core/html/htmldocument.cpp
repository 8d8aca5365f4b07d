/*
 * Collects HTML text and answers queries on the gumbo tree parsed from it. Writing and clearing
 * change only the text and drop the cached tree; the next query parses the whole text again and
 * later ones reuse that tree. Elements are built from the shared tree together with a node
 * pointer, because the nodes belong to the tree. Link and anchor lists come from one iterative
 * walk that takes a filter.
 */
#include "core/html/htmldocument.h"

#include "core/html/htmltree.h"

#include <vector>

namespace core {

namespace {

const GumboNode* rootElement(const HtmlTree& tree)
{
    return tree.output ? tree.output->root : nullptr;
}

// Looks only at the root's direct children and gives the first match, or null, as for the body of
// a frameset page.
const GumboNode* childOfRoot(const HtmlTree& tree, GumboTag tag)
{
    const GumboNode* root = rootElement(tree);
    if (!root)
        return nullptr;
    const GumboVector& children = root->v.element.children;
    for (unsigned int i = 0; i < children.length; ++i) {
        const auto* child = static_cast<const GumboNode*>(children.data[i]);
        // The type is tested first because `v` is a union: for text or a comment between the
        // children, `v.element` would be the wrong member.
        if (child->type == GUMBO_NODE_ELEMENT && child->v.element.tag == tag)
            return child;
    }
    return nullptr;
}

} // namespace

HtmlDocument::HtmlDocument() = default;

HtmlDocument::HtmlDocument(const QString& html) : source_(html) {}

HtmlDocument::~HtmlDocument() = default;
HtmlDocument::HtmlDocument(HtmlDocument&&) noexcept = default;
HtmlDocument& HtmlDocument::operator=(HtmlDocument&&) noexcept = default;

void HtmlDocument::write(const QString& html)
{
    source_.append(html);
    // Parsing starts over from the joined text, so a tag split over two writes, "<di" then "v>",
    // is read as one.
    tree_.reset();
}

void HtmlDocument::clear()
{
    source_.clear();
    tree_.reset();
}

QString HtmlDocument::source() const
{
    return source_;
}

std::shared_ptr<const HtmlTree> HtmlDocument::sharedTree() const
{
    if (!tree_)
        tree_ = HtmlTree::parse(source_);
    return tree_;
}

const HtmlTree& HtmlDocument::tree() const
{
    // The reference stays good because `tree_` keeps its own share; do not hold it across a write
    // or clear.
    return *sharedTree();
}

HtmlElement HtmlDocument::documentElement() const
{
    return HtmlElement(sharedTree(), rootElement(tree()));
}

HtmlElement HtmlDocument::head() const
{
    const GumboNode* n = childOfRoot(tree(), GUMBO_TAG_HEAD);
    return n ? HtmlElement(sharedTree(), n) : HtmlElement();
}

HtmlElement HtmlDocument::body() const
{
    const GumboNode* n = childOfRoot(tree(), GUMBO_TAG_BODY);
    return n ? HtmlElement(sharedTree(), n) : HtmlElement();
}

QList<HtmlElement> HtmlDocument::shownElements(bool (*take)(const GumboNode*)) const
{
    QList<HtmlElement> result;
    const std::shared_ptr<const HtmlTree> t = sharedTree();
    const GumboNode* root = rootElement(*t);
    if (!root)
        return result;
    // Document order without recursion; the elements cannot be told apart from others without visiting them all.
    std::vector<const GumboNode*> stack{root};
    while (!stack.empty()) {
        const GumboNode* n = stack.back();
        stack.pop_back();
        const GumboElement& e = n->v.element;
        if (take(n))
            result.append(HtmlElement(t, n));
        // A template's content is not part of the page, and noscript content is what a browser that runs scripts
        // does not show: neither holds links.
        if (e.tag == GUMBO_TAG_NOSCRIPT)
            continue;
        // Children are pushed last to first, so the first is popped next and document order holds.
        for (unsigned int i = e.children.length; i-- > 0;) {
            const auto* child = static_cast<const GumboNode*>(e.children.data[i]);
            // Gumbo gives a template its own node type, so this test also leaves out templates
            // with all they contain.
            if (child->type == GUMBO_NODE_ELEMENT)
                stack.push_back(child);
        }
    }
    return result;
}

QList<HtmlElement> HtmlDocument::links() const
{
    return shownElements([](const GumboNode* n) {
        const GumboElement& e = n->v.element;
        // The namespace test leaves out an SVG "a". An empty href still counts, since only a
        // missing attribute gives null.
        return (e.tag == GUMBO_TAG_A || e.tag == GUMBO_TAG_AREA) && e.tag_namespace == GUMBO_NAMESPACE_HTML &&
               gumbo_get_attribute(&e.attributes, "href");
    });
}

QList<HtmlElement> HtmlDocument::anchors() const
{
    return shownElements([](const GumboNode* n) {
        return n->v.element.tag == GUMBO_TAG_A && n->v.element.tag_namespace == GUMBO_NAMESPACE_HTML;
    });
}

QList<HtmlElement> HtmlDocument::elementsByTagName(const QString& tagName) const
{
    const HtmlElement root = documentElement();
    QList<HtmlElement> result;
    if (root.isNull())
        return result;
    // The root is tested apart and put ahead of the matches found from it.
    if (HtmlTagMatcher(tagName).matches(rootElement(tree())))
        result.append(root);
    result.append(root.elementsByTagName(tagName));
    return result;
}

QString HtmlDocument::bodyInnerText() const
{
    return body().innerText();
}

} // namespace core
