// Stands in for the previous-instance test. The data folder itself holds the lock that says which program runs on it
// (a kernel lock on a file in the folder, freed when its holder ends, however it ends), whatever runtime folder each
// start sees; the file names that program's process, host, data folder, hand-off socket and whether it is still
// starting. The socket lives in a folder only this user can write ($XDG_RUNTIME_DIR, else a private folder inside
// the data folder), and a lock or socket that belongs to another user is never trusted. A process number alone is
// never taken for the program.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;

namespace app {

class InstanceGuard : public QObject
{
    Q_OBJECT
public:
    // `ownerOf` gives the user id owning a file or folder (tests fake another user with it); by default the file
    // system's answer.
    explicit InstanceGuard(const QString& dataFolder, QObject* parent = nullptr,
                           std::function<uint(const QString&)> ownerOf = {});
    ~InstanceGuard() override;

    // The most a later start may hand over; a longer message is cut off and dropped.
    static constexpr qint64 MaxHandOffBytes = 64 * 1024;

    // True when another program of this user runs on the same data folder; the text (a command line) is handed to
    // it. The first start holds a lock file for its lifetime, so a busy or slow first program never lets a second
    // one in. A program that is still starting is waited for (up to startWait), then given the answer wait.
    // False also when this start could not make its lock (lockError() says why): it must not run then.
    bool anotherIsRunning(const QString& handOff = QString());
    // Why this start could not make its lock in the data folder (empty once it holds it, or another does).
    QString lockError() const { return lockError_; }
    // This start holds the data folder.
    bool holdsLock() const { return lockFd_ >= 0; }
    // When this start took the data folder, on the file system's clock (the lock file's time as first written):
    // whatever the folder holds that was last written before it is no write of this run.
    QDateTime heldSince() const { return heldSince_; }
    // The host the holder named, when it is another computer than this one (empty otherwise).
    QString otherHost() const { return otherHost_; }
    // The longest a later start waits for a program that is still starting before it gives it the answer wait.
    void setStartWait(int ms) { startWaitMs_ = ms; }
    static constexpr int DefaultStartWaitMs = 120000;
    // After anotherIsRunning(): whether the running program took the hand-off (false: it did not answer).
    bool handedOver() const { return handedOver_; }
    // How long a later start waits for the running program's answer (its event loop turning) before it says that
    // program hangs.
    void setAnswerWait(int ms) { answerWaitMs_ = ms; }
    static constexpr int DefaultAnswerWaitMs = 3000;
    // The process that holds this folder's lock now, when it is a program of this user running this same executable
    // (the only kind endRunning() ends); 0 otherwise: a lock file that names a process which does not hold the lock
    // (it ended, and its number went to another program) names nobody.
    qint64 runningProcess() const;
    // Ends the program that holds the folder and does not answer: asked to terminate, then killed when it has not
    // ended within `graceMs`, and only while it still is the holder. True once it is gone and its lock is this
    // start's; this start may then run.
    bool endRunning(int graceMs = 3000);
    // Starts listening as the running instance, ready to answer. False when no name could be taken.
    bool listen();
    // The same for a program that has more to do before its event loop runs: a later start that comes meanwhile
    // waits for it (and is answered from any event loop that turns meanwhile, a dialog's too) rather than taking
    // its silence for a hang, until readyOnceTheLoopRuns() says the start is over.
    bool listenWhileStarting();
    // The start is over once the event loop next turns (called right before the program's event loop runs): from
    // then on a later start that gets no answer within the answer wait takes this program for one that hangs.
    void readyOnceTheLoopRuns();
    // The socket's full path (empty when no private folder could be made).
    QString serverName() const;
    // The private folder the socket lives in (empty when none could be made).
    QString folder() const { return folder_; }
    // The lock file's full path, in the data folder.
    QString lockPath() const;

signals:
    // A later start handed its command line over.
    void handedOff(const QString& text);
    // A later start on the same data folder connected (with or without a command line).
    void anotherStarted();

private:
    enum class Lock { Taken, Held, Unusable };
    Lock takeLock();
    void releaseLock();
    // Writes what the lock file says about this program; false when it could not.
    bool writeLockFile(bool ready);
    // What the holder's lock file says now.
    struct Holder
    {
        qint64 pid = 0;
        QString folder, host, socket;
        bool ready = false;
        bool valid = false; // all of it read (a holder may be writing it right now)
    };
    Holder readHolder() const;
    // Connects to the holder's socket and hands the text over; waits while the holder starts.
    bool handOverTo(const QString& handOff);
    bool listen(bool ready);
    bool ownedByMe(const QString& path) const;
    // Removes a lock or socket of another user from the private folder; false when it stays.
    bool removeForeign(const QString& path) const;
    QString choosePrivateFolder(const QString& dataFolder) const;
    // The private folder "run" of the data folder, made when missing (empty when it cannot be had).
    QString privateRunFolder(const QString& dataFolder) const;

    std::function<uint(const QString&)> ownerOf_;
    QString dataFolder_; // as the lock file names it
    QString name_;
    QString folder_;
    QLocalServer* server_ = nullptr;
    int lockFd_ = -1; // the open lock file whose lock this program holds
    QString listening_; // the socket this program answers on
    QString lockError_;
    QString otherHost_;
    QDateTime heldSince_;
    bool handedOver_ = false;
    int answerWaitMs_ = DefaultAnswerWaitMs;
    int startWaitMs_ = DefaultStartWaitMs;
};

} // namespace app
