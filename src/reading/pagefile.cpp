/*
 * Passes page reads and writes to core's routines and maps the older UTF-16 flag onto page forms;
 * both writes end in core::PageFormFor, which picks the final form from the text and the wanted
 * form.
 */
#include "reading/pagefile.h"

namespace reading {

QString PageFile::read(const QString& path, core::PageForm* form)
{
    return core::ReadPageFile(path, form);
}

bool PageFile::write(const QString& path, const QString& text, core::PageForm form, QString* error)
{
    return core::WritePageFile(text, path, core::PageFormFor(text, form), error);
}

QString PageFile::read(const QString& path, bool* unicode)
{
    core::PageForm form = core::PageForm::Gbk;
    const QString text = core::ReadPageFile(path, &form);
    if (unicode)
        *unicode = form == core::PageForm::Utf16Le;
    return text;
}

bool PageFile::write(const QString& path, const QString& text, bool unicode, QString* error)
{
    if (unicode)
        return write(path, text, core::PageForm::Utf16Le, error);
    // This read serves only to learn the form, and has to come before the write replaces the page.
    core::PageForm stored = core::PageForm::Gbk;
    core::ReadPageFile(path, &stored);
    return write(path, text, stored == core::PageForm::Utf16Le ? core::PageForm::Gbk : stored, error);
}

} // namespace reading
