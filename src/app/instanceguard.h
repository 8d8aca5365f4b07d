// Stands in for the previous-instance test: a lock file and a local socket named after the data folder, so two data
// folders can run side by side while a second start on the same one ends at once. Both live in a folder only this
// user can write ($XDG_RUNTIME_DIR, else a private folder inside the data folder), and a lock or socket that belongs
// to another user is never trusted. The program on a folder is the one the kernel holds the lock file's lock for
// (flock, freed when its holder ends, however it ends); the file names that program and its folder, and a process
// number alone is never taken for it.
#pragma once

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
    // one in.
    bool anotherIsRunning(const QString& handOff = QString());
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
    // Starts listening as the running instance. False when the name could not be taken.
    bool listen();
    // The socket's full path (empty when no private folder could be made).
    QString serverName() const;
    // The private folder the lock and the socket live in (empty when none could be made).
    QString folder() const { return folder_; }
    // The lock file's full path (empty when no private folder could be made).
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
    bool ownedByMe(const QString& path) const;
    // Removes a lock or socket of another user from the private folder; false when it stays.
    bool removeForeign(const QString& path) const;
    QString choosePrivateFolder(const QString& dataFolder) const;

    std::function<uint(const QString&)> ownerOf_;
    QString dataFolder_; // as the lock file names it
    QString name_;
    QString folder_;
    QLocalServer* server_ = nullptr;
    int lockFd_ = -1; // the open lock file whose lock this program holds
    bool handedOver_ = false;
    int answerWaitMs_ = DefaultAnswerWaitMs;
};

} // namespace app
