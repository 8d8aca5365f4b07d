// Compiled help files: the structure check is given any file, and a file it passes is opened and read whole by
// chmlib, entry by entry, as an import or the unpacker reads it. The check must never fail itself, and what it
// passes must never make chmlib crash, spin or read out of bounds.
#include "ebooks/chmreader.h"
#include "ebooks/chmstructure.h"
#include "fuzzinput.h"

#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1024 * 1024)
        return 0;
    // The check and chmlib read a file: one path, written again for each input.
    static QTemporaryDir dir;
    static const QString path = dir.path() + QStringLiteral("/input.chm");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(fuzz::bytes(data, size));
    }
    if (!ebooks::ChmStructure::problem(path).isEmpty())
        return 0;
    ebooks::ChmReader reader;
    if (!reader.open(path))
        return 0;
    for (const QString& name : reader.entriesInStoredOrder()) {
        QByteArray bytes;
        reader.read(name, bytes);
    }
    return 0;
}
