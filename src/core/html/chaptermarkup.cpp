#include "core/html/chaptermarkup.h"

#include "core/html/activecontent.h"
#include "core/text/charactercount.h"
#include "core/text/charset.h"
#include "core/html/htmltree.h"
#include "core/text/pagescript.h"
#include "core/text/stringroutines.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

namespace core {

namespace {

// Elements a browser does not show, with everything in them: the head, scripts and styles, what stands for a
// plug-in, a frame or a script when they run, option lists, templates and titles.
bool isUnshown(const GumboNode* n)
{
    switch (n->v.element.tag) {
    case GUMBO_TAG_HEAD:
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_NOSCRIPT:
    case GUMBO_TAG_SELECT:
    case GUMBO_TAG_OPTION:
    case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_EMBED:
    case GUMBO_TAG_OBJECT:
    case GUMBO_TAG_APPLET:
    case GUMBO_TAG_NOEMBED:
    case GUMBO_TAG_NOFRAMES:
    case GUMBO_TAG_FRAMESET:
    case GUMBO_TAG_FRAME:
    case GUMBO_TAG_TITLE:
    case GUMBO_TAG_TEMPLATE:
        return true;
    default:
        return false;
    }
}

bool isHtml(const GumboNode* n, GumboTag tag)
{
    return n->v.element.tag == tag && n->v.element.tag_namespace == GUMBO_NAMESPACE_HTML;
}

const GumboAttribute* attributeOf(const GumboNode* n, const char* name)
{
    return gumbo_get_attribute(&n->v.element.attributes, name);
}

// Text as a serialiser writes it: what the parser reads in it is these characters again, wherever it stands.
bool isAsciiBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// A control character (other than a blank) or a noncharacter: a page shows nothing for it, and the parser reads it
// written as itself as U+FFFD, so it is no character of the clean text.
bool isInvisible(char32_t c)
{
    return (c < 0x20 && !isAsciiBlank(char16_t(c))) || (c >= 0x7F && c <= 0x9F) || (c >= 0xFDD0 && c <= 0xFDEF) ||
           (c & 0xFFFE) == 0xFFFE;
}

// Calls `visit` with each character of the text and where it stands, a pair of surrogates as one.
template <typename Visit> void forEachCharacter(QStringView text, Visit visit)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype at = i;
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        visit(c, text.mid(at, i + 1 - at));
    }
}

// Text as a serialiser writes it: what the parser reads in it is these characters again, wherever it stands.
void appendEscaped(QString& out, QStringView text)
{
    // Runs of characters written as they are go in whole, up to each character written otherwise or left out.
    qsizetype run = 0;
    forEachCharacter(text, [&](char32_t c, QStringView written) {
        QLatin1String reference;
        switch (c) {
        case U'&':
            reference = QLatin1String("&amp;");
            break;
        case U'<':
            reference = QLatin1String("&lt;");
            break;
        case U'>':
            reference = QLatin1String("&gt;");
            break;
        case 0xA0:
            reference = QLatin1String("&nbsp;");
            break;
        default:
            if (!isInvisible(c))
                return;
        }
        const qsizetype at = written.data() - text.data();
        out.append(text.mid(run, at - run));
        out += reference; // empty for a character left out
        run = at + written.size();
    });
    out.append(text.mid(run));
}

class Walk
{
public:
    Walk(const HtmlTree& tree, const ChapterMarkupOptions& options) : tree_(tree), options_(options) {}

    // The nodes to read from: the own page's text block when it has one, else the whole document.
    const GumboNode* root() const
    {
        const GumboNode* document = tree_.output->document;
        if (!options_.ownPage)
            return document;
        std::vector<const GumboNode*> stack{document};
        while (!stack.empty()) {
            const GumboNode* n = stack.back();
            stack.pop_back();
            const GumboVector* children = nullptr;
            if (n->type == GUMBO_NODE_DOCUMENT)
                children = &n->v.document.children;
            else if (n->type == GUMBO_NODE_ELEMENT) {
                if (hasClass(n, "pv-text"))
                    return n;
                children = &n->v.element.children;
            }
            if (children)
                for (unsigned i = children->length; i-- > 0;)
                    stack.push_back(static_cast<const GumboNode*>(children->data[i]));
        }
        return document;
    }

    // Visits the shown nodes in document order: `text` for each text, `element` for each shown element (before its
    // children); an element for which `element` answers false is passed over with its children.
    template <typename Text, typename Element> void run(const GumboNode* from, Text text, Element element)
    {
        std::vector<const GumboNode*> stack{from};
        while (!stack.empty()) {
            const GumboNode* n = stack.back();
            stack.pop_back();
            const GumboVector* children = nullptr;
            switch (n->type) {
            case GUMBO_NODE_DOCUMENT:
                children = &n->v.document.children;
                break;
            case GUMBO_NODE_ELEMENT:
                if (!isUnshown(n) && !isOwnFrame(n) && element(n))
                    children = &n->v.element.children;
                break;
            case GUMBO_NODE_TEXT:
            case GUMBO_NODE_WHITESPACE:
            case GUMBO_NODE_CDATA:
                text(charset::utf8Text(QByteArray::fromRawData(n->v.text.text, int(std::strlen(n->v.text.text)))));
                break;
            default: // comments, and the content of templates
                break;
            }
            if (children)
                for (unsigned i = children->length; i-- > 0;)
                    stack.push_back(static_cast<const GumboNode*>(children->data[i]));
        }
    }

    // The picture tag as written, on one line; one the parser made of another spelling ("<image>", "<img/src=…>"),
    // and one with an active attribute, written anew from its attributes (the active ones left out), so the removal
    // of active content has nothing left to cut there.
    QString pictureTag(const GumboNode* n) const
    {
        const GumboStringPiece& tag = n->v.element.original_tag;
        const char* base = tree_.utf8.constData();
        const GumboVector& attributes = n->v.element.attributes;
        bool active = false;
        for (unsigned i = 0; i < attributes.length && !active; ++i) {
            const auto* a = static_cast<const GumboAttribute*>(attributes.data[i]);
            active = IsActiveAttribute(a->name, a->value);
        }
        if (!active && tag.data && tag.data >= base && tag.data + tag.length <= base + tree_.utf8.size() && tag.length > 5 &&
            qstrnicmp(tag.data, "<img", 4) == 0 && isAsciiBlank(char16_t(tag.data[4])) &&
            tag.data[tag.length - 1] == '>') {
            QString written = charset::utf8Text(QByteArray(tag.data, qsizetype(tag.length)));
            written.replace(QLatin1String("\r\n"), QLatin1String(" "));
            written.replace(u'\r', u' ').replace(u'\n', u' ');
            return written;
        }
        QString written = QStringLiteral("<img");
        for (unsigned i = 0; i < attributes.length; ++i) {
            const auto* a = static_cast<const GumboAttribute*>(attributes.data[i]);
            if (IsActiveAttribute(a->name, a->value))
                continue;
            written += u' ' + charset::utf8Text(QByteArray(a->name)) + QLatin1String("=\"");
            QString value = charset::utf8Text(QByteArray(a->value));
            value.replace(u'&', QLatin1String("&amp;")).replace(u'"', QLatin1String("&quot;"));
            written += value + u'"';
        }
        return written + u'>';
    }

private:
    static bool hasClass(const GumboNode* n, const char* name)
    {
        const GumboAttribute* a = attributeOf(n, "class");
        if (!a)
            return false;
        const QStringList classes = QString::fromUtf8(a->value).split(u' ', Qt::SkipEmptyParts);
        return classes.contains(QLatin1String(name));
    }

    // The navigation and heading the program's own template puts around a chapter.
    bool isOwnFrame(const GumboNode* n) const
    {
        if (!options_.ownPage)
            return false;
        if (hasClass(n, "pv-nav") || hasClass(n, "pv-title"))
            return true;
        if (!isHtml(n, GUMBO_TAG_A))
            return false;
        const GumboAttribute* href = attributeOf(n, "href");
        if (!href)
            return false;
        const QString target = QString::fromUtf8(href->value).trimmed();
        for (const char* own : {"Prior.htm", "List.htm", "Next.htm"})
            if (target.compare(QLatin1String(own), Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }

    const HtmlTree& tree_;
    const ChapterMarkupOptions& options_;
};

// A bookmark's anchor as the program puts it into a page: a named "a" followed by the bookmark picture.
bool isBookmarkAnchor(const GumboNode* n)
{
    if (!attributeOf(n, "name") || !n->parent || n->parent->type != GUMBO_NODE_ELEMENT)
        return false;
    const GumboVector& siblings = n->parent->v.element.children;
    for (unsigned i = n->index_within_parent + 1; i < siblings.length; ++i) {
        const auto* next = static_cast<const GumboNode*>(siblings.data[i]);
        if (next->type == GUMBO_NODE_WHITESPACE)
            continue;
        if (next->type != GUMBO_NODE_ELEMENT || !isHtml(next, GUMBO_TAG_IMG))
            return false;
        const GumboAttribute* src = attributeOf(next, "src");
        return src && QString::fromUtf8(src->value).endsWith(QLatin1String("bookmark.gif"), Qt::CaseInsensitive);
    }
    return false;
}

// The navigation labels of novel sites, which are no part of a chapter.
constexpr const char16_t* kSiteLabels[] = {u"[返回]", u"【上一页】", u"【 目录 】", u"【下一页】"};

} // namespace

QString CleanChapterMarkup(const QString& html, const ChapterMarkupOptions& options, bool* stopped,
                           std::shared_ptr<const HtmlTree>* textTree)
{
    if (textTree)
        textTree->reset();
    if (stopped)
        *stopped = false;
    // Read as the active-content removal reads it: without NULs, a vertical tab as a blank.
    QString read = html;
    read.remove(QChar(0));
    read.replace(u'\v', u' ');
    const std::shared_ptr<const HtmlTree> tree = HtmlTree::parse(read);
    Walk walk(*tree, options);
    QString out;
    out.reserve(read.size());
    bool stop = false;
    walk.run(
        walk.root(), [&](const QString& text) { appendEscaped(out, text); },
        [&](const GumboNode* n) {
            if (stop)
                return false;
            if (isHtml(n, GUMBO_TAG_IMG)) {
                if (options.stopRequested && options.stopRequested()) {
                    stop = true;
                    return false;
                }
                out += walk.pictureTag(n);
            } else if (isHtml(n, GUMBO_TAG_BR)) {
                out += QLatin1String("<br>");
            } else if (isHtml(n, GUMBO_TAG_P)) {
                out += QLatin1String("<p>");
            } else if (isHtml(n, GUMBO_TAG_PRE)) {
                out += QLatin1String("<PRE>");
            } else if (isHtml(n, GUMBO_TAG_A) && isBookmarkAnchor(n)) {
                // A bookmark's anchor stays where it stood: the bookmark list points at it.
                if (const GumboAttribute* name = attributeOf(n, "name")) {
                    QString value = charset::utf8Text(QByteArray(name->value));
                    value.replace(u'&', QLatin1String("&amp;")).replace(u'"', QLatin1String("&quot;"));
                    out += QLatin1String("<a name=\"") + value + QLatin1String("\"></a>");
                }
            }
            return true;
        });
    if (stop) {
        if (stopped)
            *stopped = true;
        return QString();
    }
    for (const char16_t* label : kSiteLabels)
        out = ReplaceAll(out, label, u"");
    // Picture tags kept as written may still carry event attributes or script addresses.
    return RemoveActiveContent(out, textTree);
}

namespace {

// The shown characters of a parsed text, and its number of pictures.
QString shownCharacters(const HtmlTree& tree, qint64* pictures)
{
    const ChapterMarkupOptions options;
    Walk walk(tree, options);
    QString out;
    walk.run(
        walk.root(),
        [&](const QString& text) {
            forEachCharacter(text, [&](char32_t c, QStringView written) {
                if (!isInvisible(c) && !(c < 0x80 && isAsciiBlank(char16_t(c))))
                    out += written;
            });
        },
        [&](const GumboNode* n) {
            if (pictures && isHtml(n, GUMBO_TAG_IMG))
                ++*pictures;
            return true;
        });
    return out;
}

QString shownCharacters(const QString& html, qint64* pictures)
{
    return shownCharacters(*HtmlTree::parse(html), pictures);
}

// True when the text holds no control character, no reference but those the cleaning writes for text ("&amp;",
// "&lt;", "&gt;", "&nbsp;") and no markup but line breaks and paragraph marks written without attributes: `shown` is
// then its characters without them and its blanks, as the tree gives them.
bool plainBreaksOnly(QStringView text, QString& shown)
{
    static const QLatin1String forms[] = {QLatin1String("br>"), QLatin1String("br/>"), QLatin1String("br />"),
                                          QLatin1String("p>"), QLatin1String("/p>")};
    static const std::pair<QLatin1String, char16_t> references[] = {{QLatin1String("&amp;"), u'&'},
                                                                    {QLatin1String("&lt;"), u'<'},
                                                                    {QLatin1String("&gt;"), u'>'},
                                                                    {QLatin1String("&nbsp;"), u'\u00a0'}};
    shown.reserve(text.size());
    // Runs of shown characters are taken whole, up to each blank, tag or reference.
    qsizetype run = 0;
    const auto take = [&](qsizetype end) {
        if (end > run)
            shown.append(text.mid(run, end - run));
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Chinese text and its punctuation: shown, neither blank nor invisible.
        if (c >= 0x3000 && c < 0xFDD0)
            continue;
        if (c == u'&') {
            const QStringView rest = text.mid(i);
            const auto* ref = std::find_if(std::begin(references), std::end(references),
                                           [&](const auto& r) { return rest.startsWith(r.first); });
            if (ref == std::end(references))
                return false;
            take(i);
            shown += QChar(ref->second);
            i += ref->first.size() - 1;
            run = i + 1;
            continue;
        }
        if (c == u'<') {
            const QStringView rest = text.mid(i + 1);
            const QLatin1String* form = std::find_if(std::begin(forms), std::end(forms), [&](QLatin1String f) {
                return rest.startsWith(f, Qt::CaseInsensitive);
            });
            if (form == std::end(forms))
                return false;
            take(i);
            i += form->size();
            run = i + 1;
            continue;
        }
        // A control character or a noncharacter goes the parser's way (it reads most as U+FFFD).
        if (isInvisible(c))
            return false;
        if (isAsciiBlank(c)) {
            take(i);
            run = i + 1;
        }
    }
    take(text.size());
    return true;
}

} // namespace

QString ShownCharacters(const QString& html)
{
    return shownCharacters(html, nullptr);
}

qint64 ShownLength(const QString& html)
{
    const QString start = QStringLiteral("<!--BookContent Start-->");
    const QString end = QStringLiteral("<!--BookContent End-->");
    QStringView counted = html;
    if (const qsizetype from = html.indexOf(start); from >= 0) {
        const qsizetype to = html.indexOf(end, from + start.size());
        if (to >= 0)
            counted = QStringView(html).mid(from + start.size(), to - from - start.size());
    }
    // Most chapters are text and line breaks: counted without building their tree.
    if (QString plain; plainBreaksOnly(counted, plain))
        return CharacterCount(plain, Spelling::Plain);
    qint64 pictures = 0;
    const QString shown = shownCharacters(counted.toString(), &pictures);
    return CharacterCount(shown, Spelling::Plain) + pictures;
}

qint64 ShownLength(const HtmlTree& tree)
{
    qint64 pictures = 0;
    const QString shown = shownCharacters(tree, &pictures);
    return CharacterCount(shown, Spelling::Plain) + pictures;
}

PageMarks ReadPageMarks(const QString& html)
{
    PageMarks marks;
    const auto tree = HtmlTree::parse(html);
    const QByteArray style = OwnStyleMarker().toUtf8();
    const QByteArray start = QByteArrayLiteral("<!--BookContent Start-->");
    const QByteArray end = QByteArrayLiteral("<!--BookContent End-->");
    std::vector<const GumboNode*> stack{tree->output->document};
    while (!stack.empty()) {
        const GumboNode* n = stack.back();
        stack.pop_back();
        if (n->type == GUMBO_NODE_COMMENT) {
            const QByteArrayView written(n->v.text.original_text.data, qsizetype(n->v.text.original_text.length));
            marks.style += written == style;
            marks.start += written == start;
            marks.end += written == end;
            continue;
        }
        const GumboVector* children = n->type == GUMBO_NODE_DOCUMENT ? &n->v.document.children
                                      : n->type == GUMBO_NODE_ELEMENT || n->type == GUMBO_NODE_TEMPLATE
                                          ? &n->v.element.children
                                          : nullptr;
        if (children)
            for (unsigned i = children->length; i-- > 0;)
                stack.push_back(static_cast<const GumboNode*>(children->data[i]));
    }
    return marks;
}

} // namespace core
