// The two halves of WriteFileAtomically (fileroutines.h), for work that writes on one thread and decides on
// another: the bytes in a temporary file beside the target, and later that file renamed into place.
#pragma once

#include <QByteArray>
#include <QString>

namespace core {

// Writes the bytes to a temporary file beside `path` and returns its name ("" and *error on failure). A staged file
// that is not committed is deleted with DeleteFileIfExists (or at the next start, as a stale temporary file).
QString StageFile(const QByteArray& bytes, const QString& path, QString* error = nullptr);
// Renames a staged file into place; on failure the staged file is deleted and *error says why.
bool CommitStagedFile(const QString& staged, const QString& path, QString* error = nullptr);

// A file that does not exist yet, written aside and moved into place whole (a file there already, or one that comes
// meanwhile, is never replaced: Exists). For new chapter pages, which a reader may open as soon as they have a name;
// a write that fails leaves nothing under the name. With a staging folder (on the same file system) the bytes are
// written there first: the temporary name then never enters the target's folder, which for a novel of thousands of
// chapters is the file system's search through a large folder saved twice over; on another file system the file is
// written beside its place after all.
enum class NewFile { Written, Exists, Failed };
NewFile CreateNewFile(const QByteArray& bytes, const QString& path, QString* error = nullptr,
                      const QString& stagingFolder = {});

} // namespace core
