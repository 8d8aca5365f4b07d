// Messages of the console start-up go to standard error; questions are answered No.
#pragma once

#include "core/messagesink.h"

namespace app {

class ConsoleMessageSink : public core::MessageSink
{
public:
    void message(const QString& text, core::MessageIcon icon, const QString& caption) override;
    bool ask(const QString& text, core::MessageIcon icon, const QString& caption) override;
};

} // namespace app
