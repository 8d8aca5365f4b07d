// The name of an entry of the main window: a command, a menu or popup, a toolbar button or a drop-down item. Each
// name is declared once, as a constant in the names header of the subsystem that owns it (windownames.h,
// librarynames.h, ...), and every declaration, lookup and trigger takes those constants, so a misspelt name does not
// compile. The text is the entry's object name, the one a user's tools see.
//
//   set.add(cmd::mnuNew, QStringLiteral("新增小说"), ...).in(cmd::mnuNovel);
//   window.command(cmd::mnuAllReNew)->trigger();
#pragma once

#include <QString>

#include <string_view>

namespace core {

class CommandName
{
public:
    // Only the names headers make names.
    explicit constexpr CommandName(const char* name) : name_(name) {}

    constexpr std::string_view view() const { return name_; }
    QString toString() const { return QString::fromLatin1(name_); }

    friend constexpr bool operator==(CommandName a, CommandName b) { return a.view() == b.view(); }

private:
    const char* name_;
};

} // namespace core
