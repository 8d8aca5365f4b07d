// Holds a run of the chapter tool before a chapter (or between its read of a row and its write), on the run's own
// thread, until the test lets it go; the test waits for it there by turning the window's event loop, and may start a
// second command meanwhile. A gate that goes lets the run go on.
#pragma once

#include "editor/chaptertexttool.h"
#include "support/waitfor.h"

#include <QSemaphore>

#include <atomic>
#include <memory>

namespace testsupport {

class RunGate
{
public:
    // `at`: the turn (counted from 1) at which the run waits; a run over all chapters turns once before its first
    // chapter and once before each, a run over the selected ones before each of them.
    explicit RunGate(int at = 1) : s_(std::make_shared<State>()) { s_->at = at; }
    ~RunGate() { open(); }
    void hold(editor::ChapterTextTool& tool)
    {
        tool.yield = [s = s_] { s->turn(); };
    }
    // Holds the run instead inside a replace in the rows' fields, once it has read a row and before it writes from it;
    // `at` counts the rows read.
    void holdAfterRead(editor::ChapterTextTool& tool)
    {
        tool.rowRead = [s = s_](qint64) { s->turn(); };
    }
    bool waitReached()
    {
        return waitFor([this] { return s_->reached.tryAcquire(); }, 30000);
    }
    void open() { s_->release.release(1000); }

private:
    struct State
    {
        void turn()
        {
            if (++seen == at) {
                reached.release();
                release.acquire();
            }
        }
        QSemaphore reached, release;
        int at = 1; // the call (counted from 1) at which the run is held
        std::atomic<int> seen{0};
    };
    std::shared_ptr<State> s_;
};

} // namespace testsupport
