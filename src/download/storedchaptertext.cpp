#include "download/storedchaptertext.h"

#include "core/html/markuptext.h"
#include "core/storage/fileroutines.h"
#include "download/chapterpagewriter.h"
#include "download/pagetemplates.h"

#include <algorithm>

namespace download {

namespace {

const QString kContent = QStringLiteral("[[Content]]");
const QString kTitle = QStringLiteral("[[title]]");

// The template as each writer may have put it into a page, with its placeholders still in it: under each charset
// setting and conversion (traditional words, the charset named anew) and in each stored form (the declaration made
// to name the form, in GBK the characters it lacks as references).
QStringList writtenForms(const QString& chapterTemplate)
{
    QStringList forms;
    const struct
    {
        const char* setting;
        const char* charset;
    } writers[] = {{"gb2312", ""}, {"big5", ""}, {"gb2312", "big5"}, {"gb2312", "gb2312"}};
    for (const auto& w : writers) {
        QString charset = QString::fromLatin1(w.charset);
        const QString page = ChapterPageWriter::chapterPage(chapterTemplate, kContent, kTitle,
                                                            QString::fromLatin1(w.setting), charset);
        for (const core::PageForm form :
             {core::PageForm::Gbk, core::PageForm::Utf8, core::PageForm::Utf8Bom, core::PageForm::Utf16Le}) {
            const QString stored = core::DecodePage(core::EncodePage(page, form));
            if (stored.contains(kContent) && !forms.contains(stored))
                forms << stored;
        }
    }
    return forms;
}

} // namespace

StoredChapterText::StoredChapterText(QStringList templates) : templates_(std::move(templates)) {}

StoredChapterText::StoredChapterText(const core::ProgramContext& ctx) : ctx_(&ctx) {}

const std::vector<StoredChapterText::Frame>& StoredChapterText::frames() const
{
    if (frames_)
        return *frames_;
    if (!templates_)
        templates_ = ctx_ ? PageTemplates::knownChapterTemplates(*ctx_) : QStringList();
    std::vector<Frame> frames;
    QStringList seen;
    for (const QString& t : *templates_) {
        for (const QString& written : writtenForms(t)) {
            if (seen.contains(written))
                continue;
            seen << written;
            const qsizetype at = written.indexOf(kContent);
            Frame f;
            f.head = written.left(at).split(kTitle);
            // The text written twice, or the title after it: both are no frame.
            f.tail = QString(written.mid(at + kContent.size())).replace(kContent, kTitle).split(kTitle);
            for (const QStringList* pieces : {&f.head, &f.tail})
                for (const QString& p : *pieces)
                    f.weight += p.size();
            // A template of the text alone frames nothing.
            if (f.weight > 0)
                frames.push_back(std::move(f));
        }
    }
    frames_ = std::move(frames);
    return *frames_;
}

std::optional<StoredChapterText::Span> StoredChapterText::match(const QString& page, const Frame& frame)
{
    if (!page.startsWith(frame.head.first()) || !page.endsWith(frame.tail.last()))
        return std::nullopt;
    // The title stands where the next piece first follows; the text ends where the pieces after it last begin.
    qsizetype from = frame.head.first().size();
    for (qsizetype i = 1; i < frame.head.size(); ++i) {
        const qsizetype at = page.indexOf(frame.head[i], from);
        if (at < 0)
            return std::nullopt;
        from = at + frame.head[i].size();
    }
    qsizetype to = page.size() - frame.tail.last().size();
    for (qsizetype i = frame.tail.size() - 2; i >= 0; --i) {
        const QString& piece = frame.tail[i];
        const qsizetype at = to - piece.size() < 0 ? -1 : page.lastIndexOf(piece, to - piece.size());
        if (at < 0)
            return std::nullopt;
        to = at;
    }
    if (to < from)
        return std::nullopt;
    return Span{from, to, false};
}

StoredChapterText::Span StoredChapterText::find(const QString& page) const
{
    if (const std::optional<core::TextSpan> body = core::MarkedBody(page))
        return {body->from, body->to, true};
    std::optional<Span> best;
    qsizetype bestWeight = -1;
    for (const Frame& f : frames()) {
        if (f.weight <= bestWeight)
            continue;
        if (const std::optional<Span> span = match(page, f)) {
            best = span;
            bestWeight = f.weight;
        }
    }
    return best.value_or(Span{});
}

QString StoredChapterText::text(const QString& page) const
{
    const Span span = find(page);
    return span.found() ? page.mid(span.from, span.to - span.from) : QString();
}

} // namespace download
