// The help compiler (chmcmd of Free Pascal's utilities) run as a child program on a project in its own folder: an
// argument vector, a time-out, killed when a stop is asked for or when the program ends (however it ends), its exit
// and its output file checked, and the header field it writes wrongly for larger books set right afterwards.
#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <functional>

namespace ebooks {

class ChmCompiler
{
public:
    struct Result
    {
        bool ok = false;      // exited normally with 0 and wrote a non-empty file
        bool stopped = false; // killed because a stop was asked for
        QString message;      // what went wrong, with the compiler's own output
    };

    static constexpr int kTimeoutMs = 10 * 60 * 1000;

    // The compiler's name on PATH and the package that brings it.
    static QString programName() { return QStringLiteral("chmcmd"); }
    static QString packageName() { return QStringLiteral("fp-utils"); }
    // Its full path, "" when it is not installed.
    static QString programPath();

    // Starts compiling folder/projectFile (a name inside folder; the project names chmFile, also inside folder) and
    // returns at once: the window thread goes on with its events while the child program runs. stopRequested is
    // tested every 50 ms and kills it when true. done runs once, from the event loop (also when the compiler could
    // not start), with the result. The compiler runs in `environment` (the user's: ProgramContext::childEnvironment).
    static void Start(const QString& folder, const QString& projectFile, const QString& chmFile,
                      std::function<bool()> stopRequested, std::function<void(const Result&)> done,
                      const QProcessEnvironment& environment, int timeoutMs = kTimeoutMs);
    // The same for a program without a window (the help-file tool, which sets nothing for itself: the compiler
    // inherits its environment): the calling thread waits on the child alone.
    static Result Run(const QString& folder, const QString& projectFile, const QString& chmFile,
                      int timeoutMs = kTimeoutMs);

    // Sets the directory-chunk count of the ITSP header to 0: the compiler writes a value with which readers lose
    // entries of books with more than a couple of hundred files. False when the file is not a help file.
    static bool FixHeader(const QString& chmPath);
};

} // namespace ebooks
