// Waits in the test for a build that answers through a callback: the test's own loop turns until the outcome came.
#pragma once

#include "ebooks/chmbuild.h"

#include <QEventLoop>

#include <functional>
#include <optional>

namespace ebookstest {

inline ebooks::ChmBuild::Outcome
awaitOutcome(const std::function<void(std::function<void(ebooks::ChmBuild::Outcome)>)>& start)
{
    std::optional<ebooks::ChmBuild::Outcome> outcome;
    QEventLoop loop;
    start([&](ebooks::ChmBuild::Outcome o) {
        outcome = o;
        loop.quit();
    });
    if (!outcome)
        loop.exec();
    return *outcome;
}

} // namespace ebookstest
