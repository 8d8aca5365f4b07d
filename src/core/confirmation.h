// Questions that ask for a go-ahead with OK and Cancel (a destructive command, a page to make now) rather than Yes
// and No. A message sink that can show those buttons implements ConfirmSink too; any other asks its Yes/No question.
#pragma once

#include "core/messagesink.h"

namespace core {

class ConfirmSink
{
public:
    virtual ~ConfirmSink() = default;
    // True for OK.
    virtual bool confirm(const QString& text, MessageIcon icon = MessageIcon::Question,
                         const QString& caption = QString()) = 0;
};

// Asks through the sink with OK and Cancel where it can; false without a sink.
inline bool Confirm(MessageSink* sink, const QString& text)
{
    if (!sink)
        return false;
    if (auto* okCancel = dynamic_cast<ConfirmSink*>(sink))
        return okCancel->confirm(text);
    return sink->ask(text);
}

} // namespace core
