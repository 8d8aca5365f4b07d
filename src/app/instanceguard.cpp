#include "app/instanceguard.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include <QDeadlineTimer>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace app {

namespace {

constexpr uint kNoOwner = uint(-1);
const char kAnswer[] = "\x06";

// The executable a process runs ("" when it cannot be read: gone, or another user's).
QString executableOf(qint64 pid)
{
    return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
}

// Gone, or a zombie its parent has not collected yet: either way it holds nothing any more.
bool processEnded(qint64 pid)
{
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        return true;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) == "Z";
}

bool waitForEnd(qint64 pid, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!processEnded(pid)) {
        if (deadline.hasExpired())
            return false;
        ::usleep(20000);
    }
    return true;
}

// The owner of the path itself (a symbolic link is not followed); kNoOwner when there is nothing.
uint fileOwner(const QString& path)
{
    struct stat st = {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return kNoOwner;
    return st.st_uid;
}

bool exists(const QString& path)
{
    struct stat st = {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// A real folder (no link) that neither the group nor others may enter or write.
bool isClosedFolder(const QString& path)
{
    struct stat st = {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 077) == 0;
}

} // namespace

InstanceGuard::InstanceGuard(const QString& dataFolder, QObject* parent, std::function<uint(const QString&)> ownerOf)
    : QObject(parent), ownerOf_(ownerOf ? std::move(ownerOf) : std::function<uint(const QString&)>(fileOwner))
{
    const QString folder = QDir::cleanPath(QDir(dataFolder).absolutePath());
    name_ = QStringLiteral("pelvora-") +
            QString::fromLatin1(
                QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
    folder_ = choosePrivateFolder(folder);
}

InstanceGuard::~InstanceGuard() = default;

bool InstanceGuard::ownedByMe(const QString& path) const
{
    return ownerOf_(path) == uint(::geteuid());
}

QString InstanceGuard::choosePrivateFolder(const QString& dataFolder) const
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && isClosedFolder(runtime) && ownedByMe(runtime))
        return QDir::cleanPath(runtime);
    // No usable runtime folder (another user's, open to others, or none): a private folder of the data folder.
    const QString run = dataFolder + QStringLiteral("/run");
    if (!exists(run)) {
        QDir().mkpath(dataFolder);
        ::mkdir(QFile::encodeName(run).constData(), 0700);
    }
    if (exists(run) && ownedByMe(run) && !isClosedFolder(run))
        ::chmod(QFile::encodeName(run).constData(), 0700);
    if (isClosedFolder(run) && ownedByMe(run))
        return run;
    return QString();
}

QString InstanceGuard::serverName() const
{
    return folder_.isEmpty() ? QString() : folder_ + QLatin1Char('/') + name_;
}

bool InstanceGuard::removeForeign(const QString& path) const
{
    if (!exists(path) || ownedByMe(path))
        return true;
    return QFile::remove(path) && !exists(path);
}

bool InstanceGuard::anotherIsRunning(const QString& handOff)
{
    handedOver_ = false;
    if (folder_.isEmpty())
        return false; // no private folder: nothing can be trusted, so this start runs on its own
    // The lock decides; the socket only carries the hand-off. A lock whose owner died is stale and taken over.
    if (takeLock())
        return false;
    if (lock_->error() != QLockFile::LockFailedError) {
        // The lock cannot be written at all: fall back on the socket alone.
        lock_.reset();
        QLocalSocket probe;
        probe.connectToServer(serverName());
        if (!probe.waitForConnected(2000) && probe.error() != QLocalSocket::SocketTimeoutError)
            return false;
    }
    lock_.reset();
    if (!ownedByMe(serverName()))
        return true; // the running program answers on no socket of ours: nothing is handed to anyone else
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (socket.waitForConnected(2000)) {
        socket.write(handOff.toUtf8().left(MaxHandOffBytes));
        socket.flush();
        const bool written = socket.bytesToWrite() == 0 || socket.waitForBytesWritten(2000);
        // The kernel accepts a connection and its bytes for a program whose window thread hangs: only the answer
        // it sends from its event loop shows that it will act on them.
        handedOver_ = written && (socket.bytesAvailable() > 0 || socket.waitForReadyRead(answerWaitMs_));
        socket.disconnectFromServer();
    }
    return true;
}

qint64 InstanceGuard::runningProcess() const
{
    if (folder_.isEmpty())
        return 0;
    QLockFile lock(folder_ + QLatin1Char('/') + name_ + QStringLiteral(".lock"));
    qint64 pid = 0;
    QString host;
    QString application;
    if (!lock.getLockInfo(&pid, &host, &application) || pid <= 0 || pid == qint64(::getpid()))
        return 0;
    // Only a program of this user running this same executable is ever ended, never a process that took its number.
    const QFileInfo procEntry(QStringLiteral("/proc/%1").arg(pid));
    const QString mine = executableOf(::getpid());
    if (!procEntry.exists() || procEntry.ownerId() != uint(::geteuid()) || mine.isEmpty() || executableOf(pid) != mine)
        return 0;
    return pid;
}

bool InstanceGuard::endRunning(int graceMs)
{
    const qint64 pid = runningProcess();
    if (pid <= 0)
        return false;
    ::kill(pid_t(pid), SIGTERM);
    if (!waitForEnd(pid, graceMs)) {
        ::kill(pid_t(pid), SIGKILL);
        if (!waitForEnd(pid, graceMs))
            return false;
    }
    // Its lock names a process that has ended (a zombie is not yet gone for the lock's own test): taken over.
    QLockFile stale(folder_ + QLatin1Char('/') + name_ + QStringLiteral(".lock"));
    stale.removeStaleLockFile();
    return takeLock();
}

bool InstanceGuard::takeLock()
{
    if (lock_ && lock_->isLocked())
        return true;
    const QString path = folder_ + QLatin1Char('/') + name_ + QStringLiteral(".lock");
    // A lock made by another user says nothing about this user's program.
    removeForeign(path);
    lock_ = std::make_unique<QLockFile>(path);
    lock_->setStaleLockTime(0);
    return lock_->tryLock(0);
}

bool InstanceGuard::listen()
{
    if (folder_.isEmpty())
        return false;
    takeLock();
    const QString path = serverName();
    if (!removeForeign(path))
        return false;
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path)) {
        // A socket left behind by a program that ended without closing it.
        QLocalServer::removeServer(path);
        if (!server_->listen(path))
            return false;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = server_->nextPendingConnection()) {
            // Read as it arrives, so a sender that never stops cannot fill the memory.
            auto received = std::make_shared<QByteArray>();
            auto tooLong = std::make_shared<bool>(false);
            const auto take = [s, received, tooLong] {
                if (s->bytesAvailable() <= 0)
                    return; // a closed socket has nothing left to read
                const QByteArray chunk = s->readAll();
                if (*tooLong)
                    return;
                if (received->size() + chunk.size() > MaxHandOffBytes) {
                    *tooLong = true;
                    received->clear();
                    s->abort();
                    return;
                }
                received->append(chunk);
            };
            connect(s, &QLocalSocket::readyRead, s, take);
            connect(s, &QLocalSocket::disconnected, this, [this, s, take, received, tooLong] {
                take();
                s->deleteLater();
                emit anotherStarted();
                const QString text = QString::fromUtf8(*received);
                if (!*tooLong && !text.isEmpty())
                    emit handedOff(text);
            });
            // The later start knows from this answer that this program runs its event loop. It goes straight to the
            // socket: a sender that stopped waiting has already closed, and a failed write through the socket object
            // would make it drop the connection with the text still unread.
            if (const qintptr fd = s->socketDescriptor(); fd != -1)
                (void)::send(int(fd), kAnswer, 1, MSG_DONTWAIT | MSG_NOSIGNAL);
        }
    });
    return true;
}

} // namespace app
