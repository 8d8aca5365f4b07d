// A data folder for the window benchmarks, built once per benchmark program: settings and a fresh database, then
// what `fill` adds through a context on it.
#pragma once

#include "app/startup.h"
#include "core/platform/registry.h"
#include "core/programcontext.h"

#include <QTemporaryDir>

#include <functional>

inline QString BenchLibrary(const std::function<void(core::ProgramContext&)>& fill)
{
    static QTemporaryDir dir;
    static bool built = false;
    if (built)
        return dir.path();
    built = true;
    core::ProgramContext ctx(dir.path());
    core::Registry registry(dir.path() + QStringLiteral("/registry.ini"));
    if (app::Startup::loadSettingsAndDatabase(ctx, registry) == app::Startup::Result::Ok)
        fill(ctx);
    return dir.path();
}
