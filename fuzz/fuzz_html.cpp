// HTML: the document's tree and text, the clean-ups of chapter text, and the removal of active content, checked
// against the HTML parser: what the removal leaves must not hold a script, a plug-in, an event attribute, a form, a
// noscript or autofocus, and every character of text the parser reads outside a removed element must still be there,
// in order. The chapter cleaning keeps every character of the text the parser reads as shown, and adds none.
#include "core/html/activecontent.h"
#include "core/html/chaptermarkup.h"
#include "core/html/htmlcleanup.h"
#include "core/text/charset.h"
#include "core/html/htmldocument.h"
#include "core/html/htmlelement.h"
#include "core/html/htmltree.h"
#include "fuzzinput.h"

#include <cstdlib>
#include <vector>

namespace {

bool removedWithItsContent(const QString& tag)
{
    for (const char* name : {"script", "style", "iframe", "noembed", "noframes", "xmp", "object", "applet", "frameset",
                             "plaintext", "embed", "frame", "base", "meta"})
        if (tag == QLatin1String(name))
            return true;
    return false;
}

// The text of the tree's text nodes in order, blanks left out (where a page's blanks go is the parser's business);
// with `outside`, only what stands outside every element the removal takes with its content.
QString textOf(const core::HtmlTree& tree, bool outside)
{
    QString text;
    std::vector<const GumboNode*> stack{tree.output->document};
    while (!stack.empty()) {
        const GumboNode* n = stack.back();
        stack.pop_back();
        const GumboVector* children = nullptr;
        if (n->type == GUMBO_NODE_DOCUMENT) {
            children = &n->v.document.children;
        } else if (n->type == GUMBO_NODE_ELEMENT || n->type == GUMBO_NODE_TEMPLATE) {
            if (!outside || !removedWithItsContent(core::htmlTagName(n)))
                children = &n->v.element.children;
        } else if (n->type == GUMBO_NODE_TEXT || n->type == GUMBO_NODE_CDATA) {
            for (QChar c : core::charset::utf8Text(QByteArray(n->v.text.text)))
                if (!c.isSpace())
                    text.append(c);
        }
        if (children) {
            for (unsigned i = children->length; i-- > 0;)
                stack.push_back(static_cast<const GumboNode*>(children->data[i]));
        }
    }
    return text;
}

// The text without the site labels the cleaning removes, taken out until none is left.
QString withoutLabels(QString text)
{
    for (bool again = true; again;) {
        again = false;
        for (const char16_t* label : {u"[返回]", u"【上一页】", u"【 目录 】", u"【下一页】", u"【目录】"}) {
            const QString l = QString::fromUtf16(label).remove(u' ');
            if (text.contains(l)) {
                text.remove(l);
                again = true;
            }
        }
    }
    return text;
}

bool holdsInOrder(const QString& text, const QString& part)
{
    qsizetype at = 0;
    for (QChar c : part) {
        at = text.indexOf(c, at);
        if (at < 0)
            return false;
        ++at;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 256 * 1024)
        return 0;
    QString html = fuzz::text(data, size);
    {
        core::HtmlDocument doc(html);
        doc.bodyInnerText();
        for (const core::HtmlElement& link : doc.links()) {
            link.href();
            link.innerText();
        }
    }
    core::StripPageNoise(html);
    core::GetOwnStyledContent(html);
    core::ReformatChapterText(html);
    QString word = html;
    core::CleanWordHtml(word);

    const QString clean = core::RemoveActiveContent(html);
    const core::HtmlDocument checked(clean);
    for (const core::HtmlElement& e : checked.elementsByTagName(QStringLiteral("*"))) {
        const QString tag = e.tagName().toLower();
        for (const char* active :
             {"script", "iframe", "object", "embed", "frame", "base", "meta", "form", "noscript"}) {
            if (tag == QLatin1String(active))
                std::abort();
        }
        for (const auto& attribute : e.attributes()) {
            if (attribute.first.startsWith(QLatin1String("on"), Qt::CaseInsensitive) ||
                attribute.first.compare(QLatin1String("autofocus"), Qt::CaseInsensitive) == 0)
                std::abort();
        }
    }
    // The text around what went is still there. The removal first drops NULs and reads a vertical tab as a blank,
    // as the text it reads is compared here.
    QString read = html;
    read.remove(QChar(0));
    read.replace(u'\v', u' ');
    const QString kept = textOf(*core::HtmlTree::parse(read), true);
    if (!holdsInOrder(textOf(*core::HtmlTree::parse(clean), false), kept))
        std::abort();

    // The chapter cleaning: what a reader sees of the page is what a reader sees of the clean text, character for
    // character (blanks aside, and the site labels it removes).
    const QString chapter = core::CleanChapterMarkup(html);
    if (withoutLabels(core::ShownCharacters(chapter)) != withoutLabels(core::ShownCharacters(read)))
        std::abort();
    return 0;
}
