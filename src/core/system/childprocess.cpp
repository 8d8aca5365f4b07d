/*
 * Launches other programs through QProcess, with the arguments kept as separate strings.
 */
#include "core/system/childprocess.h"

#include <QProcess>

namespace core {

void ChildProcess::prepare(QProcess& process, const QString& program, const QStringList& arguments,
                           const QProcessEnvironment& environment)
{
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(environment);
}

bool ChildProcess::startDetached(const QString& program, const QStringList& arguments,
                                 const QProcessEnvironment& environment)
{
    QProcess process;
    prepare(process, program, arguments, environment);
    // The member form is used because it takes the environment set by prepare; the started program
    // does not depend on this local object.
    return process.startDetached();
}

} // namespace core
