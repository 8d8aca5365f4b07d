#include "update/poweroff.h"

#include <QProcess>
#include <QStringList>

namespace update {

void SystemPowerOff::powerOff()
{
    QProcess::startDetached(QStringLiteral("systemctl"), {QStringLiteral("poweroff")});
}

} // namespace update
