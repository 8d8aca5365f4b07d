/*
 * Rewrites and reads the title of an HTML page by regular expressions. RetitlePage puts new text
 * between the tags it finds and keeps the tags themselves. ListPageName asks PageTitleText first,
 * and both reduce markup to text through plainText.
 */
#include "core/text/pagetitle.h"

#include "core/text/regex.h"
#include "core/text/stringroutines.h"
#include "core/text/webroutines.h"

namespace core {

namespace {

QString plainText(const QString& markup)
{
    static const Regex tag(QStringLiteral("<[\\s\\S]+?>"));
    // Tags go before decoding, so an escaped "&lt;b&gt;" stays as text instead of being stripped
    // as a tag.
    return HtmlDecode(tag.replace(markup, QString())).trimmed();
}

} // namespace

QString RetitlePage(const QString& page, const QString& encodedTitle)
{
    // Headings hold text only, so the nearest closing tag of the same name ends them.
    static const Regex elements(
        QStringLiteral("(<title\\b[^>]*>)[\\s\\S]*?(</title\\s*>)"
                       "|(<(h[1-6]|div|td|span|p|font)\\b[^>]*\\bclass\\s*=\\s*[\"']?"
                       "(?:pv-title|pv-frame-head|article_title)\\b[^>]*>)[\\s\\S]*?(</\\4\\s*>)"));
    return elements.replace(page, [&encodedTitle](const Regex::Match& m) {
        // Group 1 takes part only in the title alternative; otherwise groups 3 and 5 hold the
        // heading's tags. The title goes in as given, so it must already be encoded.
        if (m.start(1) >= 0)
            return m.captured(1) + encodedTitle + m.captured(2);
        return m.captured(3) + encodedTitle + m.captured(5);
    });
}

QString PageTitleText(const QString& page)
{
    static const Regex title(QStringLiteral("<title\\b[^>]*>([\\s\\S]*?)</title\\s*>"));
    const QList<Regex::Match> found = title.matchAll(page);
    return found.isEmpty() ? QString() : plainText(found.first().captured(1));
}

QString ListPageName(const QString& page)
{
    // A title that is missing or blank once stripped falls through to the CENTER text.
    const QString title = PageTitleText(page);
    if (!title.isEmpty())
        return title;
    return plainText(GetBetween(page, QStringLiteral("<CENTER>"), QStringLiteral("</CENTER>")));
}

QString TitleFromPage(QString text)
{
    return text.replace(QChar(0xA0), QLatin1Char(' '));
}

} // namespace core
