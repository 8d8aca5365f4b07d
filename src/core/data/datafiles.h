// Reading and writing the program's small data files in the data folder: GBK text (UTF-8 with a mark where GBK
// falls short), whole files, atomic writes, names found without regard to letter case.
#pragma once

#include <QByteArray>
#include <QString>

namespace core::datafiles {

// The largest data file that is read; a larger one counts as unreadable (see `tooLarge`).
constexpr qint64 MaxDataFileSize = 16 * 1024 * 1024;

// The path of an existing entry of `folder` whose name equals `name` without regard to letter case (the exact name
// first); folder + "/" + name when there is none.
QString findFile(const QString& folder, const QString& name);

// The whole file read as a document is (core::CharsetDecision: its mark, its XML declaration, else UTF-8 when it reads
// so throughout, else GB); empty for a missing or empty file. A file over MaxDataFileSize is not read: the result is
// empty and *tooLarge is set.
QString readText(const QString& path, bool* tooLarge = nullptr);
// The same for a list of the program's own (play list, filters), which declares nothing: a "charset=" in it is text.
QString readList(const QString& path, bool* tooLarge = nullptr);

// The bytes writeText writes: GBK when every character fits (as older versions wrote every such file), else UTF-8
// with its byte-order mark, so a name GBK cannot hold is kept. Either is read back as written.
QByteArray textBytes(const QString& text);
// Writes the text as textBytes gives it through a temporary file renamed into place; an existing file is left as it
// was when that fails. Callers writing XML pass text already restricted to GBK, which its gb2312 declaration names.
bool writeText(const QString& path, const QString& text, QString* error = nullptr);

// Writes `text` under `folder`/`canonicalName` and removes other spellings of that name (letter case) that older
// versions left, so one file remains.
bool writeCanonical(const QString& folder, const QString& canonicalName, const QString& text);
// Deletes every spelling of the name; false when one could not be deleted.
bool removeAllSpellings(const QString& folder, const QString& name);

} // namespace core::datafiles
