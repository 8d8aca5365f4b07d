// A stand-in program that notes the environment it was started with, as the kernel handed it (/proc/<pid>/environ,
// which nothing the program does afterwards changes): for the tests that a started program gets the user's
// environment and nothing the program set for itself.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <string>

namespace testsupport {

class EnvironmentDump
{
public:
    // Writes the program `name` into `folder` (made when missing); it ends with `status`.
    EnvironmentDump(const QString& folder, const QString& name, int status = 0);

    QString program() const { return program_; }
    // The entries ("NAME=value") of its last start, sorted, one a line (as a test prints them); waits for one up to
    // `ms`, empty when none came.
    std::string entries(int ms = 30000) const;
    // An environment's entries, as entries() gives them.
    static std::string entriesOf(const QProcessEnvironment& environment);

private:
    QString program_;
    QString dump_;
};

} // namespace testsupport
