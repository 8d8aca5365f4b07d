// Update and download commands run as tasks: triggering one returns at the run's first wait. A test that triggers
// one waits here, turning the event loop, until every run has ended.
#pragma once

#include "core/tasks/task.h"
#include "support/waitfor.h"

namespace testsupport {

inline bool waitForRuns(int ms = 60000)
{
    return waitFor([] { return core::openTasks() == 0; }, ms);
}

} // namespace testsupport
