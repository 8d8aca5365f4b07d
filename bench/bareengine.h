// What each bare window of the benchmarks does before its application object, as the program does: the engine's
// sandbox off where nothing says otherwise (the benchmarks run as root in containers) and one shared GL context.
#pragma once

#include <QCoreApplication>

inline void prepareBareEngine()
{
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}
