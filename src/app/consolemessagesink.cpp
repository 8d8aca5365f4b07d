/*
 * Writes messages and questions alike to standard error in the local 8-bit encoding, leaving out
 * icon and caption; no input is awaited.
 */
#include "app/consolemessagesink.h"

#include <cstdio>

namespace app {

void ConsoleMessageSink::message(const QString& text, core::MessageIcon, const QString&)
{
    std::fprintf(stderr, "Pelvora: %s\n", text.toLocal8Bit().constData());
}

bool ConsoleMessageSink::ask(const QString& text, core::MessageIcon, const QString&)
{
    std::fprintf(stderr, "Pelvora: %s (answered No)\n", text.toLocal8Bit().constData());
    return false;
}

} // namespace app
