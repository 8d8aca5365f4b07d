// Writes that tell a full disk from other failures, copies that leave nothing half made, and files only their owner
// may read.
#pragma once

#include <QByteArray>
#include <QString>

namespace core {

// WriteFileAtomically for a file only its owner may read (settings, the database): written 0600 whatever the umask
// or the former mode.
bool WritePrivateFileAtomically(const QByteArray& bytes, const QString& path, QString* error = nullptr);
// Takes the group's and others' permissions off a file or folder of the user's (a missing one is no error).
bool MakePrivate(const QString& path);
// Copies a file through a temporary file beside the target; false (reason in *error) when it failed, with no
// partial target left.
bool CopyFileChecked(const QString& source, const QString& target, QString* error = nullptr);

// The reason given for a write into folder that failed with the system error err: for a full disk (or quota) a text
// that says so and names the folder, else the system's own text.
QString WriteErrorText(int err, const QString& folder);
QString DiskFullText(const QString& folder);
bool IsDiskFullText(const QString& reason);
// True when the file system holding path has fewer than bytes free for this user.
bool LowOnSpace(const QString& path, qint64 bytes);

} // namespace core
