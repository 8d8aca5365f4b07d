/*
 * Steps through plain text hit by hit, tests a selection and replaces all hits, holding no state:
 * the caller keeps the position between searches.
 */
#include "editor/sourcefind.h"

#include "core/text/stringroutines.h"

namespace editor {

namespace {
Qt::CaseSensitivity sensitivity(bool matchCase)
{
    return matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
}
} // namespace

int SourceFind::findNext(const QString& text, const QString& find, bool matchCase, int& position)
{
    // The 1-based last hit, read as a 0-based index, is the character after that hit's start, so
    // overlapping hits are found: "aa" in "aaa" gives 1, then 2, then 0.
    const qsizetype from = qBound(qsizetype(0), qsizetype(position), text.size());
    const qsizetype hit = find.isEmpty() ? -1 : text.indexOf(find, from, sensitivity(matchCase));
    position = hit < 0 ? 0 : int(hit + 1);
    return position;
}

bool SourceFind::selectionMatches(const QString& selected, const QString& find, bool matchCase)
{
    return !selected.isEmpty() && selected.compare(find, sensitivity(matchCase)) == 0;
}

QString SourceFind::replaceAll(const QString& text, const QString& find, const QString& replacement, bool matchCase,
                               bool* found)
{
    const bool any = !find.isEmpty() && text.contains(find, sensitivity(matchCase));
    if (found)
        *found = any;
    return any ? core::ReplaceAll(text, find, replacement, sensitivity(matchCase)) : text;
}

} // namespace editor
