// The volume reading pages of a novel: one page vol<N>.htm per run of chapters of one volume, holding their titles
// and bodies one after another, linked to each other and to the contents page.
#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace core {
class ProgramContext;
}

namespace ebooks {

struct ChmChapter;

class VolumePages
{
public:
    // status: the first status panel; stopRequested: tested after each yield.
    VolumePages(core::ProgramContext& ctx, std::function<void(const QString&)> status,
                std::function<bool()> stopRequested);

    // Writes every volume page of the novel from all its chapters, read or unread. A chapter without a stored page
    // has no text: it is left out (its volume still counts, so the pages keep the numbers the contents page links
    // them by) and its title goes to *leftOut. False when a stop ended it (the pages written so far stay, the
    // current one is not written) or the chapters could not be read.
    bool MakeVolumePages(const QString& NovelID, bool* stopped = nullptr, QStringList* leftOut = nullptr);

    // The volume pages of the given chapters (in reading order), numbered from 1 as the contents page numbers its
    // "[分卷阅读]" links: visit(text, volume, number, isLast) for each; a visit that returns false ends the run.
    // The chapters of `skipped` count for the volumes but give no text. False when a stop or a visit ended it.
    using Visit = std::function<bool(const QString& text, const QString& volume, int number, bool isLast)>;
    bool ForEachVolume(const QString& NovelID, const QList<ChmChapter>& chapters, const Visit& visit,
                       bool* stopped = nullptr, const QSet<qint64>& skipped = {});

private:
    core::ProgramContext& ctx_;
    std::function<void(const QString&)> status_;
    std::function<bool()> stopRequested_;
};

} // namespace ebooks
