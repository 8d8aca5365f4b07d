// Jobs that change chapter rows and chapter files together over many steps (an e-book or folder import, a move of
// chapters to another novel, a chapter delete) write what they are about to do into a journal file in the data
// folder's "jobs" folder before their first step, and remove it once they have ended. A journal that is still there
// at the next start names a job a kill or a crash cut short: RecoverInterruptedJobs finishes or undoes it before the
// library is shown, so rows and pages agree again.
#pragma once

#include <QString>
#include <QStringList>

namespace core {

class ProgramContext;

class JobJournal
{
public:
    // The kinds of job and what their lines hold.
    static QString importKind() { return QStringLiteral("import"); } // the new novel's NovelID
    static QString moveKind() { return QStringLiteral("move"); }     // source, target, then "<id> <Displayorder>"
    static QString deleteKind() { return QStringLiteral("delete"); } // NovelID, then the chapter ids

    JobJournal() = default;
    // Removes the journal: the job has ended, however it ended, as long as the program ran on.
    ~JobJournal();
    JobJournal(JobJournal&& other) noexcept;
    JobJournal& operator=(JobJournal&& other) noexcept;
    JobJournal(const JobJournal&) = delete;
    JobJournal& operator=(const JobJournal&) = delete;

    // Writes the journal of a job about to start; one that is not open when it could not be written (the job must
    // not start then).
    static JobJournal begin(const QString& dataFolder, const QString& kind, const QStringList& lines);
    bool isOpen() const { return !path_.isEmpty(); }
    QString path() const { return path_; }
    // Removes the journal now.
    void end();
    // Leaves the journal where it is: the job could not be finished or undone now, the next start does it.
    void keep();

    static QString folder(const QString& dataFolder);

private:
    QString path_;
};

// Finishes or undoes the jobs whose journals an earlier run left: an import is undone (its rows and its novel go;
// its folder is set aside for the start-up sweep), a move is finished (each chapter's row and files go to the target
// together), a delete removes the files of the chapters whose rows it deleted. Returns what the user is told, with
// what an earlier start recovered and could not tell before it was killed; it is returned again at each start until
// JobReportsTold.
QStringList RecoverInterruptedJobs(ProgramContext& ctx);
// The user has been shown what RecoverInterruptedJobs returned.
void JobReportsTold(const ProgramContext& ctx);
// Words for the user at the next start, before what that start recovers: a job the program's own end undid (a
// signal, a logout), which no one was there to read. False when they could not be kept.
bool TellAtNextStart(const ProgramContext& ctx, const QString& words);
// What the user is told of an import cut short and undone.
QString InterruptedImportText(const QString& name);

// Undoes an import, cut short by a kill or failed: its chapter rows and its novel go in one transaction, then its
// folder is set aside for the start-up sweep; or, for a running import that failed, the folder is removed first (a
// full disk gets its room back, and the delete needs some). False when the database would not let it (the journal
// then stays for the next start). *hadNovel: a row of the novel was there; *name: its name.
bool UndoImport(ProgramContext& ctx, const QString& NovelID, bool removeFolderNow, bool* hadNovel = nullptr,
                QString* name = nullptr);

} // namespace core
