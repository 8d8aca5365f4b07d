// Stands in for the starting of other programs (the desktop's opener, the help compiler, the user's editor, the
// power-off): an argument vector, never a shell, and the user's environment (ProgramContext::childEnvironment): what
// the program sets for itself (the web engine's flags, its sandbox switch and graphics options, the locale Qt reads)
// stays with it.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class QProcess;

namespace core {

class ChildProcess
{
public:
    // `process` set up to start `program` with `arguments` in `environment`.
    static void prepare(QProcess& process, const QString& program, const QStringList& arguments,
                        const QProcessEnvironment& environment);
    // Starts `program` on its own, to outlive the program; false when it could not be started.
    static bool startDetached(const QString& program, const QStringList& arguments,
                              const QProcessEnvironment& environment);
};

} // namespace core
