/*
 * Asks systemctl to power the machine off from a detached process, using the program context's
 * child environment.
 */
#include "update/poweroff.h"

#include "core/system/childprocess.h"
#include "core/programcontext.h"

namespace update {

void SystemPowerOff::powerOff()
{
    core::ChildProcess::startDetached(QStringLiteral("systemctl"), {QStringLiteral("poweroff")},
                                      ctx_.childEnvironment);
}

} // namespace update
