/*
 * Walks a novel's chapters in order, gathers their titles and bodies into one HTML string per run
 * of equal volume names, and hands each finished string to a callback. MakeVolumePages supplies
 * the chapter list, the ids to leave without text and a callback that writes the page.
 * ForEachVolume does the grouping and numbering, and passes a false from the callback straight
 * back to its caller.
 */
#include "ebooks/volumepages.h"

#include "core/messagesink.h"
#include "core/tasks/orderedwork.h"
#include "core/programcontext.h"
#include "core/text/stringroutines.h"
#include "download/chapterpagewriter.h"
#include "download/novelpagewriter.h"
#include "ebooks/chmproject.h"
#include "ebooks/novelchm.h"
#include "ebooks/textbookmaker.h"

namespace ebooks {

VolumePages::VolumePages(core::ProgramContext& ctx, std::function<void(const QString&)> status,
                         std::function<bool()> stopRequested)
    : ctx_(ctx), status_(std::move(status)), stopRequested_(std::move(stopRequested))
{}

bool VolumePages::MakeVolumePages(const QString& NovelID, bool* stopped, QStringList* leftOut)
{
    // Reset before the first early return, so a caller can tell a failed read or write (false,
    // *stopped false) from a stop (false, *stopped true).
    if (stopped)
        *stopped = false;
    bool ok = false;
    const QList<ChmChapter> chapters = NovelChm::Chapters(ctx_, NovelID, false, &ok);
    if (!ok)
        return false;
    // Chapters without a page are left out, as the text exports leave them, and named.
    QList<ChmChapter> missing;
    NovelChm::WithPages(ctx_, NovelID, chapters, &missing);
    QSet<qint64> skipped;
    for (const ChmChapter& c : std::as_const(missing)) {
        skipped.insert(c.id);
        // Titles are appended without clearing the list, and before any page is written, so they
        // stay there even when the run ends early.
        if (leftOut)
            *leftOut << c.title.trimmed();
    }
    download::ChapterPageWriter pages(ctx_);
    download::NovelPageWriter writer(ctx_, pages);
    // A page that cannot be written ends the run with what failed, never with "done".
    return ForEachVolume(
        NovelID, chapters,
        [&](const QString& text, const QString& volume, int number, bool isLast) {
            if (writer.WriteVolumePage(text, volume, NovelID, number, isLast))
                return true;
            ctx_.message(pages.error().isEmpty() ? QStringLiteral("无法写入文件：") + pages.novelFolder(NovelID) +
                                                       QStringLiteral("/vol%1.htm").arg(number)
                                                 : pages.error(),
                         core::MessageIcon::Exclamation);
            return false;
        },
        stopped, skipped);
}

bool VolumePages::ForEachVolume(const QString& NovelID, const QList<ChmChapter>& chapters, const Visit& visit,
                                bool* stopped, const QSet<qint64>& skipped)
{
    if (stopped)
        *stopped = false;
    const TextBookMaker reader(ctx_, {}, {});
    auto announce = [this](int number, const QString& volume) {
        if (status_)
            status_(QStringLiteral("正在生成分卷") + QString::number(number) + QLatin1Char('-') +
                    (volume.isEmpty() ? QStringLiteral("正文") : volume) + QStringLiteral("，请稍候..."));
    };
    QString content;
    QString previous;
    int number = 0;
    int taken = 0;
    // The bodies are read on every core ahead of the loop.
    core::OrderedWork<QString> bodies(chapters.size(), [&](qsizetype i) {
        return skipped.contains(chapters[i].id) ? QString() : reader.ChapterBody(NovelID, chapters[i].id);
    });
    for (const ChmChapter& chapter : chapters) {
        ctx_.yieldEvents();
        if (stopRequested_ && stopRequested_()) {
            if (stopped)
                *stopped = true;
            return false;
        }
        // A chapter without a volume belongs to the volume it follows.
        const QString volume = chapter.volume.isEmpty() ? previous : chapter.volume;
        if (taken == 0)
            announce(number + 1, volume);
        // Only a change of name closes a page: volumes A, A, empty, B, A give page 1 with three
        // chapters, page 2 for B and page 3 for the second A.
        if (volume != previous && taken > 0) {
            ++number;
            if (!visit(content, previous, number, false))
                return false;
            announce(number + 1, volume);
            content.clear();
        }
        // Taken for skipped chapters too, since taken is also the chapter's index in the list and
        // must advance once per chapter.
        const QString body = bodies.take(taken);
        if (!skipped.contains(chapter.id)) {
            // Appended piece by piece: a volume of hundreds of chapters is not copied once per chapter.
            content += QLatin1String("<div align=center><b>");
            content += chmproject::AttributeValue(chapter.title);
            content += QLatin1String("</b></div>");
            content += body;
            content += QLatin1String("<br><br>\r\n");
        }
        previous = volume;
        ++taken;
    }
    // The last volume has no following change to close it, so it is visited here. An empty chapter
    // list still gives one visit, with empty text and number 1.
    return visit(content, previous, number + 1, true);
}

} // namespace ebooks
