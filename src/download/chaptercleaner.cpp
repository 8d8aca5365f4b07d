#include "download/chaptercleaner.h"

#include "core/html/activecontent.h"
#include "core/html/chaptermarkup.h"
#include "core/html/markuptext.h"
#include "core/text/pagescript.h"
#include "core/text/regex.h"
#include "core/text/stringroutines.h"

namespace download {

namespace {

const QString kAnyText = QStringLiteral("[\\s\\S]+?");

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

QString ChapterCleaner::HtmlToCleanText(const QString& html, std::shared_ptr<const core::HtmlTree>* read) const
{
    if (read)
        read->reset();
    core::ChapterMarkupOptions options;
    options.stopRequested = stopRequested_;
    // A page of our own template: its stored body is the chapter.
    if (core::HasOwnStyleMarker(html)) {
        // A site may carry the marker too: its body is still site text.
        if (const std::optional<core::TextSpan> body = core::MarkedBody(html); body && body->to > body->from)
            return core::RemoveActiveContent(html.sliced(body->from, body->to - body->from), read);
        // One written from a template without the body markers: its text without the template's navigation and
        // heading, its bookmark anchors kept.
        // The template's own line breaks around the text are no part of it.
        options.ownPage = true;
        QString text = core::CleanChapterMarkup(html, options);
        qsizetype from = 0, to = text.size();
        while (from < to && (text[from] == u' ' || text[from] == u'\r' || text[from] == u'\n' || text[from] == u'\t'))
            ++from;
        while (to > from && (text[to - 1] == u' ' || text[to - 1] == u'\r' || text[to - 1] == u'\n' ||
                             text[to - 1] == u'\t'))
            --to;
        return text.mid(from, to - from);
    }
    return core::CleanChapterMarkup(html, options, nullptr, read);
}

} // namespace download
