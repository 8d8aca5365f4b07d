// At start-up, a database file that cannot be the library: the user is told which file and why, and offered the
// maintenance wizard's restore from the newest backup. The file itself is never written by the offer.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace core {
class ProgramContext;
}

namespace mainwindow {

class DamagedLibrary
{
public:
    // Shows the message with the question; on Yes opens the wizard on its restore page with the newest backup filled
    // in. True when a restore finished, so the start can go on with the restored library.
    static bool offerRestore(core::ProgramContext& ctx, const QString& problem, QWidget* parent = nullptr);
    // The question under the message.
    static QString question();
};

} // namespace mainwindow
