// The volume reading pages of a novel: one page vol<N>.htm per run of chapters of one volume, holding their titles
// and bodies one after another, linked to each other and to the contents page.
#pragma once

#include <QString>

#include <functional>

namespace core {
class ProgramContext;
}

namespace ebooks {

class VolumePages
{
public:
    // status: the first status panel; stopRequested: tested after each yield.
    VolumePages(core::ProgramContext& ctx, std::function<void(const QString&)> status,
                std::function<bool()> stopRequested);

    // Writes every volume page of the novel from all its chapters, read or unread. False when a stop ended it
    // (the pages written so far stay, the current one is not written) or the chapters could not be read.
    bool MakeVolumePages(const QString& NovelID, bool* stopped = nullptr);

private:
    core::ProgramContext& ctx_;
    std::function<void(const QString&)> status_;
    std::function<bool()> stopRequested_;
};

} // namespace ebooks
