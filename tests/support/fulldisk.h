// A small file system of its own, filled to the last byte: a tmpfs mounted in a mount namespace private to the test
// process, so the program's real write paths meet a real "no space left on device". And a read-only copy of a folder
// (the installation's files as a user who may not write them meets them: no one writes there, root neither). The
// namespace is entered once, before any thread starts (enterPrivateMounts from the test's main); where the system
// allows neither that nor a user namespace, available() is false and why() says so, and the test skips.
#pragma once

#include <QString>
#include <QTemporaryDir>

namespace testsupport {

class FullDisk
{
public:
    // Enters a private mount namespace (as root, or in a user namespace of its own); false when not allowed.
    static bool enterPrivateMounts();

    explicit FullDisk(qint64 bytes = 8 * 1024 * 1024);
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool available() const { return mounted_; }
    QString why() const { return why_; }
    // The mounted folder, without a trailing "/".
    QString path() const { return dir_.path(); }
    // Fills the file system until a write fails for want of space, then frees `leave` bytes again (room for a few
    // small writes, so a long write fails part way); false when it never filled.
    bool fill(qint64 leave = 0);
    // Frees what fill() took.
    void release();

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
    QString why_;
};

// The files of a folder, copied onto a tmpfs of the private mount namespace that is then made read-only: every write
// there fails with "read-only file system", whoever the process runs as.
class ReadOnlyCopy
{
public:
    // `mode`: the copy's own folder's permissions (a private folder: 0700).
    explicit ReadOnlyCopy(const QString& source, const char* mode = "0755");
    ~ReadOnlyCopy();
    ReadOnlyCopy(const ReadOnlyCopy&) = delete;
    ReadOnlyCopy& operator=(const ReadOnlyCopy&) = delete;

    bool available() const { return readOnly_; }
    QString why() const { return why_; }
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
    bool readOnly_ = false;
    QString why_;
};

} // namespace testsupport
