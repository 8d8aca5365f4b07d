#include "app/instanceguard.h"

#include "core/storage/filesafety.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QScopeGuard>
#include <QSysInfo>
#include <QTimer>

#include <QDeadlineTimer>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace app {

namespace {

constexpr uint kNoOwner = uint(-1);
const char kAnswer[] = "\x06";
const QString kLockFile = QStringLiteral("pelvora.lock");
const QByteArray kStarting = "starting";
const QByteArray kReady = "ready";

QString thisHost()
{
    return QSysInfo::machineHostName();
}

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

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the process holds the kernel's lock on the file: one of its open files is that file, and the lock the
// kernel keeps for that open file is an exclusive flock.
bool holdsLockOn(qint64 pid, const struct stat& file)
{
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    const QStringList entries = QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& fd : entries) {
        struct stat st = {};
        if (::stat(QFile::encodeName(fds + QLatin1Char('/') + fd).constData(), &st) != 0 || !sameFile(st, file))
            continue;
        QFile info(QStringLiteral("/proc/%1/fdinfo/").arg(pid) + fd);
        if (!info.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : info.readAll().split('\n'))
            if (line.startsWith("lock:") && line.contains(" FLOCK ") && line.contains(" WRITE "))
                return true;
    }
    return false;
}

// A handle on the process itself, so a signal never reaches another that took its number meanwhile (-1 where the
// kernel has none).
int processHandle(qint64 pid)
{
#ifdef SYS_pidfd_open
    return int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
#else
    Q_UNUSED(pid);
    return -1;
#endif
}

bool signalProcess(int handle, qint64 pid, int signal)
{
#ifdef SYS_pidfd_send_signal
    if (handle >= 0)
        return ::syscall(SYS_pidfd_send_signal, handle, signal, nullptr, 0) == 0;
#endif
    Q_UNUSED(handle);
    return ::kill(pid_t(pid), signal) == 0;
}

// Waits until the process has ended: its handle turns readable then.
bool waitForEnd(int handle, qint64 pid, int ms)
{
    if (handle < 0)
        return waitForEnd(pid, ms);
    QDeadlineTimer deadline(ms);
    for (;;) {
        pollfd p{handle, POLLIN, 0};
        const int n = ::poll(&p, 1, int(qMin<qint64>(deadline.remainingTime(), 1000)));
        if (n > 0)
            return true;
        if ((n < 0 && errno != EINTR) || deadline.hasExpired())
            return n > 0;
    }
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
    dataFolder_ = folder;
    name_ = QStringLiteral("pelvora-") +
            QString::fromLatin1(
                QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
    folder_ = choosePrivateFolder(folder);
}

InstanceGuard::~InstanceGuard()
{
    // The socket goes first, then the lock: a start that takes the lock next finds the name free.
    delete server_;
    server_ = nullptr;
    releaseLock();
}

QString InstanceGuard::lockPath() const
{
    return dataFolder_ + QLatin1Char('/') + kLockFile;
}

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
    return privateRunFolder(dataFolder);
}

QString InstanceGuard::privateRunFolder(const QString& dataFolder) const
{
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
    if (!listening_.isEmpty())
        return listening_;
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
    otherHost_.clear();
    // The lock decides; the socket only carries the hand-off. A lock file whose holder ended holds no lock any more.
    if (takeLock() != Lock::Held)
        return false;
    const QByteArray text = handOff.toUtf8().left(MaxHandOffBytes);
    // A holder still starting has not turned its event loop yet: it is waited for as long as a start may take, and
    // given the answer wait once it runs. One connection throughout, so the text reaches it once.
    QDeadlineTimer deadline(startWaitMs_);
    bool ready = false;
    bool sent = false;
    QLocalSocket socket;
    for (;;) {
        const Holder holder = readHolder();
        if (holder.valid && holder.host != thisHost()) {
            otherHost_ = holder.host;
            return true;
        }
        if (holder.valid && holder.ready && !ready) {
            ready = true;
            deadline = QDeadlineTimer(answerWaitMs_);
        }
        if (!sent && holder.valid && !holder.socket.isEmpty()) {
            if (!ownedByMe(holder.socket))
                return true; // the running program answers on no socket of ours: nothing is handed to anyone else
            socket.connectToServer(holder.socket);
            if (socket.waitForConnected(1000)) {
                socket.write(text);
                socket.flush();
                sent = socket.bytesToWrite() == 0 || socket.waitForBytesWritten(2000);
            }
            if (!sent)
                socket.abort();
        }
        // The kernel accepts a connection and its bytes for a program whose window thread hangs or has not turned
        // yet: only the answer it sends from its event loop shows that it will act on them.
        if (sent && socket.state() == QLocalSocket::ConnectedState &&
            (socket.bytesAvailable() > 0 ||
             socket.waitForReadyRead(int(qBound<qint64>(0, deadline.remainingTime(), qint64(100)))))) {
            handedOver_ = true;
            socket.disconnectFromServer();
            return true;
        }
        if (!sent || socket.state() != QLocalSocket::ConnectedState)
            ::usleep(50000);
        // The holder ended meanwhile, however it ended: this start runs.
        if (takeLock() == Lock::Taken) {
            socket.abort();
            return false;
        }
        if (deadline.hasExpired())
            break;
    }
    if (sent)
        socket.disconnectFromServer();
    return true;
}

InstanceGuard::Holder InstanceGuard::readHolder() const
{
    Holder holder;
    const int fd = ::open(QFile::encodeName(lockPath()).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return holder;
    QByteArray text(8192, '\0');
    const ssize_t n = ::pread(fd, text.data(), text.size(), 0);
    ::close(fd);
    if (n <= 0)
        return holder;
    text.truncate(n);
    // "<process>\n<data folder>\n<host>\n<socket>\n<starting|ready>\n"
    const QList<QByteArray> lines = text.split('\n');
    if (lines.size() < 6)
        return holder;
    bool numeric = false;
    holder.pid = lines[0].toLongLong(&numeric);
    holder.folder = QString::fromUtf8(lines[1]);
    holder.host = QString::fromUtf8(lines[2]);
    holder.socket = QString::fromUtf8(lines[3]);
    holder.ready = lines[4] == kReady;
    // The folder may be named by another path to it (a link): the file is this folder's all the same.
    holder.valid = numeric && holder.pid > 0 && !holder.host.isEmpty() && (holder.ready || lines[4] == kStarting);
    return holder;
}

qint64 InstanceGuard::runningProcess() const
{
    if (lockFd_ >= 0)
        return 0;
    const QString path = lockPath();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return 0;
    struct stat file = {};
    QByteArray text(4096, '\0');
    const ssize_t n = ::fstat(fd, &file) == 0 && S_ISREG(file.st_mode) ? ::pread(fd, text.data(), text.size(), 0) : -1;
    ::close(fd);
    if (n <= 0)
        return 0;
    text.truncate(n);
    // "<process>\n<data folder>\n<host>\n…", as the holder wrote it when it took the lock.
    const QList<QByteArray> lines = text.split('\n');
    bool numeric = false;
    const qint64 pid = lines.value(0).toLongLong(&numeric);
    if (!numeric || pid <= 0 || pid == qint64(::getpid()) || QString::fromUtf8(lines.value(1)) != dataFolder_ ||
        QString::fromUtf8(lines.value(2)) != thisHost())
        return 0;
    // Only a program of this user running this same executable, and holding this folder's lock right now, is ever
    // ended: never a process that took the number of one that ended.
    const QFileInfo procEntry(QStringLiteral("/proc/%1").arg(pid));
    const QString mine = executableOf(::getpid());
    if (!procEntry.exists() || procEntry.ownerId() != uint(::geteuid()) || mine.isEmpty() ||
        executableOf(pid) != mine || !holdsLockOn(pid, file))
        return 0;
    return pid;
}

bool InstanceGuard::endRunning(int graceMs)
{
    const qint64 pid = runningProcess();
    if (pid <= 0)
        return false;
    // The handle is taken first, then the holder asked again: what the handle names is the process that holds the
    // lock, and a signal through it reaches that process or none.
    const int handle = processHandle(pid);
    const auto closeHandle = qScopeGuard([handle] {
        if (handle >= 0)
            ::close(handle);
    });
    if (runningProcess() != pid)
        return false;
    signalProcess(handle, pid, SIGTERM);
    if (!waitForEnd(handle, pid, graceMs)) {
        signalProcess(handle, pid, SIGKILL);
        if (!waitForEnd(handle, pid, graceMs))
            return false;
    }
    // Its lock went with it.
    QDeadlineTimer deadline(graceMs);
    while (takeLock() != Lock::Taken) {
        if (deadline.hasExpired())
            return false;
        ::usleep(20000);
    }
    return true;
}

InstanceGuard::Lock InstanceGuard::takeLock()
{
    if (lockFd_ >= 0)
        return Lock::Taken;
    const QString path = lockPath();
    const QByteArray name = QFile::encodeName(path);
    const auto unusable = [this](int err) {
        lockError_ = err == ENOLCK || err == EOPNOTSUPP || err == EINVAL ? QStringLiteral("文件系统不支持文件锁")
                                                                         : core::WriteErrorText(err, dataFolder_);
        return Lock::Unusable;
    };
    QDir().mkpath(dataFolder_);
    // A lock made by another user says nothing about this user's program.
    removeForeign(path);
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return unusable(errno);
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            ::close(fd);
            if (err == EWOULDBLOCK) {
                lockError_.clear();
                return Lock::Held;
            }
            return unusable(err);
        }
        // A holder that ended in order removed the file after this start opened it: the lock of a file that is no
        // longer under the name is nobody's. Tried again with the file now there.
        struct stat opened = {};
        struct stat named = {};
        if (::fstat(fd, &opened) != 0 || ::lstat(name.constData(), &named) != 0 || !sameFile(opened, named)) {
            ::close(fd);
            continue;
        }
        lockFd_ = fd;
        if (!writeLockFile(false)) {
            const int err = errno;
            releaseLock();
            return unusable(err ? err : EIO);
        }
        struct stat written = {};
        if (::fstat(fd, &written) == 0)
            heldSince_ = QDateTime::fromMSecsSinceEpoch(qint64(written.st_mtim.tv_sec) * 1000 +
                                                        written.st_mtim.tv_nsec / 1000000);
        lockError_.clear();
        return Lock::Taken;
    }
    return unusable(EBUSY);
}

bool InstanceGuard::writeLockFile(bool ready)
{
    if (lockFd_ < 0)
        return false;
    const QByteArray text = QByteArray::number(qint64(::getpid())) + '\n' + dataFolder_.toUtf8() + '\n' +
                            thisHost().toUtf8() + '\n' + listening_.toUtf8() + '\n' + (ready ? kReady : kStarting) +
                            '\n';
    errno = 0;
    // Written over the old text, then cut to length: a reader never finds the file empty.
    return ::pwrite(lockFd_, text.constData(), size_t(text.size()), 0) == text.size() &&
           ::ftruncate(lockFd_, text.size()) == 0;
}

void InstanceGuard::releaseLock()
{
    if (lockFd_ < 0)
        return;
    // Removed while still held, so no later start takes a lock on a file that is about to go.
    ::unlink(QFile::encodeName(lockPath()).constData());
    ::close(lockFd_);
    lockFd_ = -1;
}

bool InstanceGuard::listen()
{
    return listen(true);
}

bool InstanceGuard::listenWhileStarting()
{
    return listen(false);
}

void InstanceGuard::readyOnceTheLoopRuns()
{
    QTimer::singleShot(0, this, [this] { writeLockFile(true); });
}

bool InstanceGuard::listen(bool ready)
{
    takeLock();
    // The runtime folder first; one this start cannot write in (read-only, full) leaves the data folder's own,
    // made only then.
    for (int attempt = 0; attempt < 2 && !server_; ++attempt) {
        const QString folder = attempt == 0 ? folder_ : privateRunFolder(dataFolder_);
        if (folder.isEmpty() || (attempt == 1 && folder == folder_))
            continue;
        const QString path = folder + QLatin1Char('/') + name_;
        if (!removeForeign(path))
            continue;
        auto* server = new QLocalServer(this);
        server->setSocketOptions(QLocalServer::UserAccessOption);
        if (!server->listen(path)) {
            // A socket left behind by a program that ended without closing it.
            QLocalServer::removeServer(path);
            if (!server->listen(path)) {
                delete server;
                continue;
            }
        }
        server_ = server;
        listening_ = path;
        break;
    }
    // The lock file names the socket, so a start that sees another runtime folder finds it all the same.
    writeLockFile(ready);
    if (!server_)
        return false;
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
