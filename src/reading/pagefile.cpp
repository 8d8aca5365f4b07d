#include "reading/pagefile.h"

#include "core/fileroutines.h"

namespace reading {

QString PageFile::read(const QString& path, bool* unicode)
{
    const bool wide = core::IsUnicodeFile(path);
    if (unicode)
        *unicode = wide;
    return wide ? core::ReadTextFileUnicode(path) : core::ReadTextFile(path);
}

bool PageFile::write(const QString& path, const QString& text, bool unicode, QString* error)
{
    return unicode ? core::WriteTextFileUnicode(text, path, error) : core::WriteTextFile(text, path, error);
}

} // namespace reading
