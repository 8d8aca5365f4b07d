// HTML: the document's tree and text, the clean-ups of chapter text, and the removal of active content, checked
// against the HTML parser: what the removal leaves must not hold a script, a plug-in or an event attribute.
#include "core/activecontent.h"
#include "core/htmlcleanup.h"
#include "core/platform/htmldocument.h"
#include "core/platform/htmlelement.h"
#include "fuzzinput.h"

#include <cstdlib>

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
        for (const char* active : {"script", "iframe", "object", "embed", "frame", "base", "meta"}) {
            if (tag == QLatin1String(active))
                std::abort();
        }
        for (const auto& attribute : e.attributes()) {
            if (attribute.first.startsWith(QLatin1String("on"), Qt::CaseInsensitive))
                std::abort();
        }
    }
    return 0;
}
