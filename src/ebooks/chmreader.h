// Reads compiled HTML Help (.chm) files in process through chmlib: lists the file entries, reads one entry's bytes
// and unpacks every entry into a folder. Entry names come from the file and are untrusted: an entry whose name would
// lead out of the target folder is skipped, never written.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

struct chmFile;

namespace ebooks {

class ChmReader
{
public:
    ChmReader() = default;
    ~ChmReader();
    ChmReader(const ChmReader&) = delete;
    ChmReader& operator=(const ChmReader&) = delete;

    // Opens the file and reads its directory. False (reason in error()) when the file is missing or is not a
    // readable help file; a file cut short usually fails here or in read().
    bool open(const QString& path);
    void close();
    bool isOpen() const { return file_ != nullptr; }
    QString error() const { return error_; }
    // The last open() refused the file as damaged (error() is then "chm文件已损坏：<file>").
    bool damaged() const { return damaged_; }

    // The names of the content entries in archive order, as stored ("/List.htm", "/sub/1.htm"): files only, without
    // the help system's own entries (names beginning "/#", "/$" or "::").
    QStringList entries() const { return names_; }
    // The same names in the order their data lies in the file: reading them so decompresses each block once.
    QStringList entriesInStoredOrder() const;
    // The help file open now.
    QString path() const { return path_; }
    // The whole entry. False when there is no such entry or its stored data cannot be read in full.
    bool read(const QString& name, QByteArray& bytes) const;
    // The entry's length in bytes, -1 when there is no such entry.
    qint64 size(const QString& name) const;
    // The whole entry into `size(name)` bytes at `to`: many entries can share one buffer, spared an allocation each.
    bool readInto(const QString& name, char* to) const;

    // An entry that could not be written, and why, in the user's words.
    struct Unwritten
    {
        QString name;
        QString why;
    };
    // Unpacks every content entry into the existing folder, keeping the entries' subfolders. Entries whose names
    // are unsafe (see SafeEntryPath) are skipped and named in *skipped; an entry that cannot be written (a name too
    // long, a file where a folder is or the other way round, a subfolder that is a link out of the folder) is left
    // out and named in *unwritten, and the rest is unpacked. False (reason in error()) when an entry cannot be read
    // (the help file is damaged) or the disk is full; files written before stay.
    bool extractAll(const QString& folder, QStringList* skipped = nullptr, QList<Unwritten>* unwritten = nullptr);

    // The path inside folder that the entry name gives, or "" when it is unsafe: a component "." or "..", a "\"
    // (read as a separator by the program's other readers), a NUL or control character, an absolute path after the
    // file's root ("//etc/x", "/C:/x"), or no name at all.
    static QString SafeEntryPath(const QString& folder, const QString& name);
    // The words that name the entries left out for their names: how many, and the first few (control characters
    // shown as \xNN).
    static QString RefusedEntriesText(const QStringList& names);
    // The words that name the entries that could not be written: how many, and the first few with why.
    static QString UnwrittenEntriesText(const QList<Unwritten>& entries);

    // Opens and unpacks in one step; "" on success, else the reason.
    static QString ExtractFile(const QString& chmPath, const QString& folder, QStringList* skipped = nullptr,
                               QList<Unwritten>* unwritten = nullptr);

private:
    mutable chmFile* file_ = nullptr; // opened afresh after a failed read (readInto())
    QString path_;
    QString error_;
    bool damaged_ = false;
    QStringList names_;
    // Where each entry lies, as the directory gave it: a read needs no second lookup by name.
    struct Unit
    {
        quint64 start = 0;
        quint64 length = 0;
        int space = 0;
    };
    QHash<QString, Unit> units_;
};

} // namespace ebooks
