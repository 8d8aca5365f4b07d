/*
 * Finds where a stored page holds its title, to write a new one there or read it back. Both
 * directions go through ElementContents with a tag predicate: RetitlePage passes the wider
 * holdsTitle, PageTitleText only isTitle. ListPageName builds on PageTitleText and has a fallback
 * for older pages.
 */
#include "core/html/pagetitle.h"

#include "core/html/markuptext.h"

#include "core/text/stringroutines.h"
#include "core/text/webroutines.h"

namespace core {

using namespace Qt::StringLiterals;

namespace {

bool isTitle(const MarkupTag& tag)
{
    return tag.name == QLatin1String("title");
}

// The title element, the heading of the shipped styles and the title of earlier pages.
bool holdsTitle(const MarkupTag& tag)
{
    if (isTitle(tag))
        return true;
    static const QStringList headings = {"h1", "h2", "h3", "h4", "h5", "h6", "div", "td", "span", "p", "font"};
    if (!headings.contains(tag.name) || tag.attributes.isEmpty())
        return false;
    // Takes the first attribute as the class, so the ElementContents call must ask for "class"
    // alone, as RetitlePage does.
    for (const QString& c : tag.attributes.first().decoded.simplified().split(u' ', Qt::SkipEmptyParts))
        if (c == QLatin1String("pv-title") || c == QLatin1String("pv-frame-head") ||
            c == QLatin1String("article_title"))
            return true;
    return false;
}

} // namespace

QString RetitlePage(const QString& page, const QString& encodedTitle)
{
    const QList<TextSpan> contents = ElementContents(page, {"class"_L1}, holdsTitle);
    if (contents.isEmpty())
        return page;
    QString out;
    out.reserve(page.size() + contents.size() * encodedTitle.size());
    qsizetype copied = 0;
    for (const TextSpan& s : contents) {
        // Spans must ascend without overlapping, or this length turns negative. A first span [7,
        // 8) copies positions 0 to 6, adds the title and resumes at 8.
        out.append(QStringView(page).sliced(copied, s.from - copied));
        out.append(encodedTitle);
        copied = s.to;
    }
    return out.append(QStringView(page).sliced(copied));
}

QString PageTitleText(const QString& page)
{
    // The title element the parser reads; its content is text, whatever it looks like.
    for (const TextSpan& s : ElementContents(page, {}, isTitle))
        return HtmlDecode(page.mid(s.from, s.to - s.from)).trimmed();
    return QString();
}

QString ListPageName(const QString& page)
{
    const QString title = PageTitleText(page);
    if (!title.isEmpty())
        return title;
    // Also reached when a title element exists but holds only blanks, since its text comes back
    // trimmed.
    return MarkupText(GetBetween(page, QStringLiteral("<CENTER>"), QStringLiteral("</CENTER>"))).trimmed();
}

QString TitleFromPage(QString text)
{
    return text.replace(QChar(0xA0), QLatin1Char(' '));
}

} // namespace core
