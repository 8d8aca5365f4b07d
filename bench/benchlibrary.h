// A data folder for the window benchmarks, built once per benchmark program: settings and a fresh database, then
// what `fill` adds through a context on it.
#pragma once

#include "app/startup.h"
#include "core/platform/registry.h"
#include "core/programcontext.h"

#include <QFile>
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

// The shipped schema, for a library made from scratch.
inline QString BenchSchema()
{
    QFile f(QStringLiteral(PELVORA_FIXTURES_DIR "/../../model/schema.sql"));
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}
