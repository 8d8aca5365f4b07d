// A data folder for the window benchmarks, built once per benchmark program: settings and a fresh database, then
// what `fill` adds through a context on it.
#pragma once

#include "core/platform/registry.h"
#include "core/programcontext.h"
#include "mainwindow/startup.h"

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
    if (mainwindow::Startup::loadSettingsAndDatabase(ctx, registry) == mainwindow::Startup::Result::Ok)
        fill(ctx);
    return dir.path();
}
