// A stand-in for the desktop's xdg-open, first on PATH while it lives: it notes each argument it is given and ends
// with the status the test sets (3, as the real one ends when no program takes the file or address).
#pragma once

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

class FakeXdgOpen
{
public:
    explicit FakeXdgOpen(int status = 3);
    ~FakeXdgOpen();
    FakeXdgOpen(const FakeXdgOpen&) = delete;
    FakeXdgOpen& operator=(const FakeXdgOpen&) = delete;

    void setStatus(int status);
    // The arguments it was started with, one line per start.
    QStringList asked() const;

private:
    QTemporaryDir dir_;
    QByteArray path_;
};

} // namespace testsupport
