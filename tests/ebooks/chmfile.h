// Reads a compiled help file back as a viewer would, through chmlib: its entry names and the bytes of an entry.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QStringList>

#include "core/platform/charset.h"

#include <chm_lib.h>

namespace ebookstest {

// An entry's text as the pages declare it (GBK).
inline QString gbk(const QByteArray& bytes)
{
    return core::charset::fromGbk(bytes);
}

class ChmFile
{
public:
    explicit ChmFile(const QString& path) : file_(chm_open(QFile::encodeName(path).constData())) {}
    ~ChmFile()
    {
        if (file_)
            chm_close(file_);
    }
    ChmFile(const ChmFile&) = delete;
    ChmFile& operator=(const ChmFile&) = delete;

    bool isOpen() const { return file_ != nullptr; }

    // Every entry below "/" that is a file, in the order the directory lists them.
    QStringList entries() const
    {
        QStringList names;
        if (file_)
            chm_enumerate(file_, CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_FILES, &ChmFile::collect, &names);
        return names;
    }

    // The entry's bytes; null when it is missing.
    QByteArray read(const QString& name) const
    {
        chmUnitInfo unit;
        if (!file_ || chm_resolve_object(file_, name.toUtf8().constData(), &unit) != CHM_RESOLVE_SUCCESS)
            return QByteArray();
        QByteArray bytes(qsizetype(unit.length), '\0');
        const LONGINT64 got = chm_retrieve_object(file_, &unit, reinterpret_cast<unsigned char*>(bytes.data()), 0,
                                                  LONGINT64(unit.length));
        bytes.resize(qsizetype(got));
        if (bytes.isNull())
            bytes = QByteArray("");
        return bytes;
    }

private:
    static int collect(chmFile*, chmUnitInfo* unit, void* context)
    {
        static_cast<QStringList*>(context)->append(QString::fromUtf8(unit->path));
        return CHM_ENUMERATOR_CONTINUE;
    }
    chmFile* file_;
};

} // namespace ebookstest
