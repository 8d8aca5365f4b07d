/*
 * Gives tests folders that fail on write for real, by mounting a tmpfs over a temporary folder.
 * The test's main enters the private mount namespace first; both classes look at the flag that
 * sets and, without it, mount nothing and keep the reason. One class fills its tmpfs through a
 * filler file, the other copies files in and then remounts read-only.
 */
#include "support/fulldisk.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace testsupport {

namespace {

bool entered = false;
QString enterFailure = QStringLiteral("the test's main did not enter a private mount namespace");

bool writeProcFile(const char* path, const QByteArray& text)
{
    const int fd = ::open(path, O_WRONLY);
    if (fd < 0)
        return false;
    // The kernel takes an id map in a single write, so a short write counts as failure and is not
    // continued.
    const bool ok = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::close(fd);
    return ok;
}

} // namespace

bool FullDisk::enterPrivateMounts()
{
    if (::unshare(CLONE_NEWNS) != 0) {
        // Not allowed to mount here: a user namespace of our own maps us to its root, who may mount a tmpfs.
        const uid_t uid = ::getuid();
        // Both ids are read before the new user namespace exists: inside it, until the maps are
        // written, the process sees the overflow ids instead.
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            enterFailure = QStringLiteral("no mount namespace: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        // Without privilege the kernel refuses a gid map until setgroups is denied. The result is
        // not checked here; a denial that was needed and failed shows when gid_map is written.
        writeProcFile("/proc/self/setgroups", "deny");
        // Maps one id to itself, for example "1000 1000 1", so files keep their owner. The right
        // to mount comes from having created the namespace.
        if (!writeProcFile("/proc/self/uid_map", QByteArray::number(uid) + ' ' + QByteArray::number(uid) + " 1") ||
            !writeProcFile("/proc/self/gid_map", QByteArray::number(gid) + ' ' + QByteArray::number(gid) + " 1")) {
            enterFailure = QStringLiteral("no id map in the user namespace");
            return false;
        }
    }
    // Mounts made now stay inside this process.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        enterFailure =
            QStringLiteral("mounts cannot be made private: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // Set last, so no tmpfs is mounted while mounts could still spread to the rest of the system.
    entered = true;
    return true;
}

FullDisk::FullDisk(qint64 bytes)
{
    if (!entered) {
        why_ = enterFailure;
        return;
    }
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    if (::mount("pelvora-full", QFile::encodeName(dir_.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData()) != 0) {
        why_ = QStringLiteral("no tmpfs: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    mounted_ = true;
}

FullDisk::~FullDisk()
{
    // Detaching works even while a file there is still open. It runs before dir_ is destroyed,
    // which then removes the bare folder.
    if (mounted_)
        ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
}

bool FullDisk::fill(qint64 leave)
{
    const QByteArray name = QFile::encodeName(path() + QStringLiteral("/.filler"));
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0)
        return false;
    const QByteArray block(4096, 'f');
    bool full = false;
    for (;;) {
        const ssize_t n = ::write(fd, block.constData(), size_t(block.size()));
        if (n < 0) {
            // Only want of space counts as full; another write error makes fill() return false.
            full = errno == ENOSPC;
            break;
        }
        if (n < block.size()) {
            // The last partial block: the next write finds no room.
            continue;
        }
    }
    if (full && leave > 0) {
        const off_t size = ::lseek(fd, 0, SEEK_END);
        // With a filler of 8388608 bytes and leave at 4096, it is cut to 8384512. Asking for more
        // than the filler holds empties it.
        full = ::ftruncate(fd, size > leave ? size - leave : 0) == 0;
    }
    ::close(fd);
    return full;
}

void FullDisk::release()
{
    QFile::remove(path() + QStringLiteral("/.filler"));
}

ReadOnlyCopy::ReadOnlyCopy(const QString& source, const char* mode)
{
    if (!entered) {
        why_ = enterFailure;
        return;
    }
    const QByteArray at = QFile::encodeName(dir_.path());
    const QByteArray options = QByteArray("mode=") + mode;
    if (::mount("pelvora-readonly", at.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) != 0) {
        why_ = QStringLiteral("no tmpfs: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    // Set before copying, so a copy that fails half way is still unmounted, while available()
    // stays false.
    mounted_ = true;
    // Only files are listed, and their folders are made as needed, so an empty folder of the
    // source is missing from the copy.
    QDirIterator it(source, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString copy = dir_.path() + QLatin1Char('/') + QDir(source).relativeFilePath(file);
        if (!QDir().mkpath(QFileInfo(copy).absolutePath()) || !QFile::copy(file, copy)) {
            why_ = QStringLiteral("could not copy %1").arg(file);
            return;
        }
    }
    // A remount replaces the mount's flags, so the two from the first mount are given again. It
    // has to follow the copying, which needs a writable tmpfs.
    if (::mount(nullptr, at.constData(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) != 0) {
        why_ = QStringLiteral("no read-only remount: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    readOnly_ = true;
}

ReadOnlyCopy::~ReadOnlyCopy()
{
    if (mounted_)
        ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
}

} // namespace testsupport
