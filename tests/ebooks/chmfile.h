// Reads a compiled e-book back as a viewer would, through the program's help-file reader: its entry names and the
// bytes or GBK text of an entry.
#pragma once

#include "core/platform/charset.h"
#include "ebooks/chmreader.h"

#include <QByteArray>
#include <QStringList>

namespace ebookstest {

// An entry's text as the pages declare it (GBK).
inline QString gbk(const QByteArray& bytes)
{
    return core::charset::fromGbk(bytes);
}

class ChmFile
{
public:
    explicit ChmFile(const QString& path) { reader_.open(path); }
    bool isOpen() const { return reader_.isOpen(); }
    QStringList entries() const { return reader_.entries(); }
    // The entry's bytes; empty when it is missing.
    QByteArray read(const QString& name) const
    {
        QByteArray bytes;
        reader_.read(name, bytes);
        return bytes;
    }

private:
    ebooks::ChmReader reader_;
};

} // namespace ebookstest
