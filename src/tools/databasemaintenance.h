// The maintenance wizard without its widgets: what each step shows, the backup-path check, and backing up,
// restoring and compacting pim.mdb. Every copy is made through SQLite into a temporary file beside its target and
// renamed into place, so a failure never leaves a half-written database or backup behind.
#pragma once

#include <QDate>
#include <QString>

#include <functional>

namespace core {
class ProgramContext;
}

namespace tools {

class DatabaseMaintenance
{
public:
    enum Step { Choose = 0, Backup = 1, Restore = 2, Compact = 3 };
    enum class Frame { Select, Backup, Repair };
    struct StepView
    {
        QString op;
        QString title;
        Frame frame;
        bool priorEnabled;
        QString next;
    };
    static StepView ShowStep(int step);
    // "backup" + the date's digits + ".mis".
    static QString proposedBackupName(const QDate& date);
    // The report of a finished compaction (sizes formatted "##,##0", the rate with two decimals).
    static QString compactionReport(qint64 before, qint64 after);

    explicit DatabaseMaintenance(core::ProgramContext& ctx);

    // Whether the path may be used for the step; refusals are shown through the context's message sink. The backup
    // step asks before an existing file is replaced (askOkCancel: true for OK). focusPath: set when the path box is
    // to take the focus.
    bool CheckBackupPath(int step, const QString& text, const std::function<bool(const QString&)>& askOkCancel,
                         bool* focusPath = nullptr);

    // Each runs its task with the wizard's messages; true when it finished. Restore and compaction set
    // fileReplaced on success (restore also sets bIsDBRestored); on failure the live database is opened again.
    bool BackUp(const QString& text);
    bool RestoreFrom(const QString& text);
    bool CompactDatabase();

    // A restore or compaction finished: the wizard's opener connects to the database file again.
    bool fileReplaced = false;
    // Where the compacted copy is made before it replaces pim.mdb (the data folder).
    QString workFolder;
    // The restore keeps the replaced database here.
    QString safetyCopyPath() const;

private:
    bool reopenLive();
    core::ProgramContext& ctx_;
};

} // namespace tools
