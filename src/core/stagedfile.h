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

// A file that does not exist yet is written in place: no temporary name, no rename in a large folder. Only for files
// nobody reads before the caller records them (a chapter page before its row); a write that fails part-way deletes
// what it wrote.
enum class NewFile { Written, Exists, Failed };
NewFile CreateNewFile(const QByteArray& bytes, const QString& path, QString* error = nullptr);

} // namespace core
