#include "core/html/htmlcleanup.h"

#include "core/html/activecontent.h"
#include "core/text/pagescript.h"
#include "core/html/htmldocument.h"
#include "core/html/markuptext.h"
#include "core/html/simplepage.h"
#include "core/text/regex.h"
#include "core/text/stringroutines.h"
#include "core/text/webroutines.h"

namespace core {

using namespace Qt::StringLiterals;

namespace {

QString trimSpaces(const QString& text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && text.at(from) == u' ')
        ++from;
    while (to > from && text.at(to - 1) == u' ')
        --to;
    return text.mid(from, to - from);
}

void setOk(bool* ok, bool value)
{
    if (ok)
        *ok = value;
}

// The characters that end a sentence, in the order the typesetting tries them.
const QString kSentenceEnds = QStringLiteral("。？！’”…．.?!'\"~）─");
const QString kIndent = QStringLiteral("　　");

// Every break (any letter case) that follows a sentence end, directly or after one or two blanks, becomes the end of a
// paragraph: the blanks and the break give way to an empty line and the indent. One pass over the text; a chapter
// has a break on almost every line.
QString endParagraphs(const QString& t)
{
    const QString paragraphEnd = QStringLiteral("\r\n\r\n") + kIndent;
    QString out;
    out.reserve(t.size() + t.size() / 8);
    qsizetype from = 0; // text before this is handled; a break or blank before it never counts again
    for (qsizetype at = t.indexOf(u"<br>", 0, Qt::CaseInsensitive); at >= 0;
         at = t.indexOf(u"<br>", at + 4, Qt::CaseInsensitive)) {
        qsizetype end = at; // where the sentence ends
        while (end > from && at - end < 2 && t.at(end - 1) == u' ')
            --end;
        if (end > from && kSentenceEnds.contains(t.at(end - 1))) {
            out.append(QStringView(t).mid(from, end - from));
            out.append(paragraphEnd);
            from = at + 4;
        }
    }
    out.append(QStringView(t).mid(from));
    return out;
}

// What a page's plain text leaves out: option lists, scripts, links (an anchor without attributes is text) and the
// "newfont2" spans sites fill with decoys. One rule for the parsed tree and the simple pages' reader.
template <typename Name> bool isPageNoise(const Name& tag, bool hasAttributes, QStringView className)
{
    if (tag == QLatin1StringView("option") || tag == QLatin1StringView("script"))
        return true;
    if (tag == QLatin1StringView("a"))
        return hasAttributes;
    return tag == QLatin1StringView("span") && className == QLatin1StringView("newfont2");
}

} // namespace

QString CleanWordHtml(QString& html, int mode)
{
    Q_UNUSED(mode) // both callers' modes give the same result
    html = RegExpRemove(
        QStringLiteral(R"(style=(['\x22])[^'\x22<>]*\1|<span[^<>]*>|<\/span>|<o:p>|<\/o:p>|<\?xml[^<>]*>)"), html);
    html = RegExpReplace(QStringLiteral("<TABLE[^<>]*>"), html,
                         QStringLiteral("<table width=\"95%\" align=center border=1 cellspacing=0 cellpadding=3 "
                                        "bordercolorlight=#000000 bordercolordark=#000000 "
                                        "style='border-collapse: collapse;word-break:break-all'>"));
    for (const char* literal :
         {"<![if !supportEmptyParas]>", "<![if !supportLists]>", "<![endif]>",
          "<meta name=ProgId content=Word.Document>", "<meta name=Generator content=\"Microsoft Word 9\">",
          "<meta name=Originator content=\"Microsoft Word 9\">"})
        html.remove(QLatin1String(literal), Qt::CaseSensitive);
    return html;
}

PictureSources PagePictureSources(const QString& html)
{
    return PagePictureSources(html, nullptr);
}

PictureSources PagePictureSources(const QString& html, const std::shared_ptr<const HtmlTree>& tree)
{
    PictureSources sources;
    for (const MarkupTag& tag : StartTags(html, tree, {"img"_L1}, {"src"_L1, "data-src"_L1, "background"_L1})) {
        for (const MarkupAttribute& a : tag.attributes) {
            const bool background = a.name == QLatin1String("background");
            if (!background && tag.name != QLatin1String("img"))
                continue;
            const QString value = trimSpaces(html.mid(a.value.from, a.value.to - a.value.from));
            if (!value.isEmpty())
                (background ? sources.backgrounds : sources.pictures) += value + QLatin1String("||");
        }
    }
    return sources;
}

QString CenterPictures(const QString& html)
{
    QString out;
    qsizetype copied = 0;
    for (const MarkupTag& tag : StartTags(html, {"img"_L1}, {})) {
        if (tag.name != QLatin1String("img"))
            continue;
        out.append(QStringView(html).sliced(copied, tag.span.from - copied));
        out.append(QLatin1String("<center>"));
        out.append(QStringView(html).sliced(tag.span.from, tag.span.to - tag.span.from));
        out.append(QLatin1String("</center>"));
        copied = tag.span.to;
    }
    return copied == 0 ? html : out.append(QStringView(html).sliced(copied));
}

QString StripPageNoise(const QString& html, bool* ok)
{
    setOk(ok, true);
    // The noise is left out of the tree the parser builds, so a comment, a script or a title that holds what looks
    // like its tags takes nothing of the text with it. A simple page (the pages our templates write) is read
    // without building its tree, with the same elements left out.
    QString text;
    if (!SimplePageBodyText(html, text, [](const SimpleElement& e) {
            return isPageNoise(e.tag, e.hasAttributes, e.className);
        })) {
        const HtmlDocument document(html);
        text = document.body().innerText([](const HtmlElement& e) {
            return isPageNoise(e.tagName().toLower(), !e.attributes().isEmpty(), e.attribute(QStringLiteral("class")));
        });
    }
    text.replace(QLatin1String("\r\n\r\n"), QLatin1String("\r\n"));
    return text;
}

QString HtmlToText(const QString& html)
{
    // Stored pages are simple: read without building their tree, which costs many times more than the reading.
    QString text;
    if (SimplePageBodyText(html, text))
        return text;
    return HtmlDocument(html).bodyInnerText();
}

QString CleanLatestChapter(const QString& text, bool* ok)
{
    // The text as the parser reads it (a piece cut inside a tag leaves none of the tag), references decoded.
    QString t = MarkupText(text);
    t.remove(QStringLiteral("当前章节"));
    for (const QString& s : {QStringLiteral("<"), QStringLiteral(">"), QStringLiteral("《"), QStringLiteral("》")})
        t.remove(s);
    t = trimSpaces(t);
    t.remove(u'\r').remove(u'\n').remove(u'\t');
    for (const QString& label : {QStringLiteral("书名："), QStringLiteral("最新章节："), QStringLiteral("更新时间"),
                                 QStringLiteral("最新更新：")})
        t.remove(label);
    setOk(ok, true);
    return trimSpaces(t);
}

QString CurlyQuotes(const QString& text, bool* ok)
{
    return RegExpReplace(QStringLiteral("(\")(.+?)(\")"), text, QStringLiteral("“$2”"), ok);
}

QString CleanAttributeValue(const QString& text, bool keepEquals)
{
    QString t = text;
    if (t.contains(u'"'))
        t = GetBetween(t, QStringLiteral("\""), QStringLiteral("\""));
    else if (t.contains(u'\''))
        t = GetBetween(t, QStringLiteral("'"), QStringLiteral("'"));
    t.remove(u'"').remove(u'>').remove(u'\'').remove(QLatin1String("\r\n"));
    if (!keepEquals)
        t.remove(u'=');
    return trimSpaces(t);
}

QString ReformatChapterText(const QString& text)
{
    QString t = text;
    t.remove(QLatin1String("&nbsp;"));
    t.remove(kIndent);
    t.remove(QLatin1String("    "));
    t.remove(QChar(0xE5E5)); // GBK A3 A0, a full-width space some sites pad with
    t.remove(u'\t');

    const QString br = QStringLiteral("<br>");
    t = ReplaceAll(t, u"\r\n", br);
    t = ReplaceAll(t, u"\n", br);
    t = ReplaceAll(t, u"\r", br);
    for (const char16_t* tag : {u"<p>", u"<P>", u"</P>", u"</p>"})
        t = ReplaceAll(t, tag, br);

    // Five halvings: runs of up to 32 breaks become one.
    for (int i = 0; i < 5; ++i)
        t = ReplaceAll(t, u"<br><br>", br, Qt::CaseInsensitive);

    // A break after a sentence end ends a paragraph; any other break was a broken line.
    t = endParagraphs(t);
    for (const char* tag : {"<br>", "<BR>", "<Br>"})
        t.remove(QLatin1String(tag), Qt::CaseSensitive);
    t = ReplaceAll(t, u"\r\n\r\n", u"<br><br>");

    qsizetype lead = 0;
    while (t.size() - lead > 1 && t.at(lead) == u' ')
        ++lead;
    return kIndent + t.mid(lead);
}

QString GetOwnStyledContent(const QString& page)
{
    const QString minusOne = QStringLiteral("-1");
    if (!HasOwnStyleMarker(page))
        return minusOne;
    const QString body =
        GetBetweenStrict(page, QStringLiteral("<!--BookContent Start-->"), QStringLiteral("<!--BookContent End-->"));
    if (body.isEmpty())
        return minusOne;
    // Pages stored by earlier versions kept a site's scripts in their body.
    return ReformatChapterText(RemoveActiveContent(body));
}

} // namespace core
