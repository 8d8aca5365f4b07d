#include "download/chaptercleaner.h"

#include "core/activecontent.h"
#include "core/pagescript.h"
#include "core/platform/regex.h"
#include "core/stringroutines.h"

namespace download {

namespace {

const QString kAnyText = QStringLiteral("[\\s\\S]+?");

// Patterns used on every chapter, compiled once.
const core::Regex& fixedPattern(int which)
{
    static const core::Regex patterns[] = {
        core::Regex(QStringLiteral("<html[\\s\\S]+?<body")), // 0
        core::Regex(QStringLiteral("<img [\\s\\S]+?>")),     // 1
        core::Regex(QStringLiteral("<p[\\s\\S]+?>")),        // 2
        core::Regex(QStringLiteral("<br[\\s\\S]+?>")),       // 3
        core::Regex(QStringLiteral("<[\\s\\S]+?>")),         // 4
        core::Regex(QStringLiteral("<td[\\s\\S]+?>")),       // 5
    };
    return patterns[which];
}

QString removeFixedBlocks(const QString& html, const QString& start, const QString& end)
{
    // The fixed block marks hold no pattern characters but "<!--", "-->", "<%" and "%>", which are literal too.
    return core::Regex::cached(start + kAnyText + end)->replace(html, QString());
}

} // namespace

ChapterCleaner::ChapterCleaner(const QString& charsetSetting, std::function<bool()> stopRequested)
    : charset_(charsetSetting), stopRequested_(std::move(stopRequested))
{}

QString ChapterCleaner::RemoveBlocks(const QString& html, const QString& start, const QString& end)
{
    return core::RegExpReplace(start + kAnyText + end, html, QString());
}

QString ChapterCleaner::NormalizeText(const QString& text) const
{
    return core::NormalizeText(text, charset_);
}

QString ChapterCleaner::HtmlToCleanText(const QString& html) const
{
    QString text = html;

    // 1. A page of our own template: its stored body is the chapter.
    if (core::HasOwnStyleMarker(text)) {
        const QString body = core::GetBetweenStrict(text, QStringLiteral("<!--BookContent Start-->"),
                                                    QStringLiteral("<!--BookContent End-->"));
        // A site may carry the marker too: its body is still site text.
        if (!body.isEmpty())
            return core::RemoveActiveContent(body);
    }

    // 2. Head, and the rest of the body tag left for the tag removal.
    text = removeFixedBlocks(text, QStringLiteral("<html"), QStringLiteral("</head>"));
    text = removeFixedBlocks(text, QStringLiteral("<head>"), QStringLiteral("</head>"));
    if (fixedPattern(0).contains(text)) {
        text = fixedPattern(0).replace(text, QString());
        text.prepend(QStringLiteral("<body"));
    }

    // 3. Blocks that never hold chapter text.
    static const char* const blocks[][2] = {
        {"<!--", "-->"},        {"<script", "</script>"}, {"<noscript", "</noscript>"},
        {"<style", "</style>"}, {"<option", "</option>"}, {"<iframe", "</iframe>"},
        {"<embed", "</embed>"}, {"<object", "</object>"}, {"<%", "%>"},
    };
    for (const auto& block : blocks)
        text = removeFixedBlocks(text, QLatin1String(block[0]), QLatin1String(block[1]));

    // 4. Escaped brackets and doubled angle brackets are text, not tags. (Each pass of this step and of step 7 reads
    // nothing the others put in, so they run as one.)
    text = core::ReplaceEach(text, {{u"&lt;", u"[[lt;"}, {u"&gt;", u"[[gt;"}, {u"<<", u"&lt;&lt;"}, {u">>", u"&gt;&gt;"}});

    // 5. Picture tags survive the tag removal in escaped form, each on one line.
    bool stopped = false;
    text = fixedPattern(1).replace(text, [&](const core::Regex::Match& m) -> QString {
        if (stopped)
            return m.captured();
        if (stopRequested_ && stopRequested_()) {
            stopped = true;
            return m.captured();
        }
        QString tag = m.captured();
        tag.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
        tag.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
        tag.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        tag.replace(QLatin1Char('\r'), QLatin1Char(' '));
        tag.replace(QLatin1Char('\n'), QLatin1Char(' '));
        return tag;
    });
    if (stopped)
        return QString();

    // 6. Breaks survive; every other tag goes.
    text = core::ReplaceEach(text, {{u"<pre>", u"&lt;PRE&gt;"},
                                    {u"<PRE>", u"&lt;PRE&gt;"},
                                    {u"<p>", u"&lt;p&gt;"},
                                    {u"<P>", u"&lt;P&gt;"}});
    text = fixedPattern(2).replace(text, QStringLiteral("&lt;p&gt;"));
    text = core::ReplaceEach(text, {{u"<br>", u"&lt;br&gt;"}, {u"<BR>", u"&lt;br&gt;"}});
    text = fixedPattern(3).replace(text, QStringLiteral("&lt;br&gt;"));
    text = fixedPattern(4).replace(text, QString());

    // 7. Back to markup.
    text = core::ReplaceEach(text, {{u"&lt;", u"<"}, {u"&gt;", u">"}, {u"[[gt;", u"&gt;"}, {u"[[lt;", u"&lt;"}});
    text = fixedPattern(5).replace(text, QString());

    // 8. Navigation labels of novel sites.
    for (const char16_t* label : {u"[返回]", u"【上一页】", u"【 目录 】", u"【下一页】"})
        text = core::ReplaceAll(text, label, u"");
    // Picture tags kept whole may still carry event attributes or script addresses.
    return core::RemoveActiveContent(text);
}

} // namespace download
