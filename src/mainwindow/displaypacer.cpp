#include "mainwindow/displaypacer.h"

namespace mainwindow {

DisplayPacer::DisplayPacer(int intervalMs, QObject* parent) : QObject(parent)
{
    timer_.setInterval(intervalMs);
    connect(&timer_, &QTimer::timeout, this, &DisplayPacer::tick);
}

void DisplayPacer::setActive(bool active)
{
    active_ = active;
    if (!active) {
        timer_.stop();
        flush();
    }
}

void DisplayPacer::post(int kind, std::function<void()> show)
{
    if (!active_) {
        show();
        return;
    }
    if (timer_.isActive()) {
        pending_[kind] = std::move(show);
        return;
    }
    // The screen has been quiet for an interval: this change shows now, later ones wait for the next batch.
    show();
    timer_.start();
}

void DisplayPacer::flush()
{
    // A show may post again (for instance a list that pends more changes): take the batch first.
    auto batch = std::move(pending_);
    pending_.clear();
    for (auto& [kind, show] : batch)
        show();
}

void DisplayPacer::tick()
{
    if (pending_.empty()) {
        timer_.stop();
        return;
    }
    flush();
}

} // namespace mainwindow
