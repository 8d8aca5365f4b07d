// Titles proposed for a new chapter: the one after the newest "第…章/回/节" title, in the numerals it was written
// in, and "新章节" + the next number for a chapter given by its address alone.
#pragma once

#include <QString>
#include <QStringList>

namespace core {
class ProgramContext;
}

namespace chapters {

class ChapterTitles
{
public:
    // The title after `newest` ("第12章 风云" → "第13章", "第九十九章" → "第一百章"); empty when none can be
    // read from it or the next number has no Chinese numeral form (1000 and above).
    static QString nextTitle(const QString& newest);
    // Ten times the first numeral plus the third when there are three characters ("二十三" → 23).
    static long Get2Num(const QString& num);
    // "新章节" + one more than the largest number among the given titles that read "新章节" + a number.
    static QString newTitleAfter(const QStringList& titles);

    // For the novel: "第一章" when its chapter list is empty, else the title after its newest 第-title (by id).
    static QString GetNextContentTitle(core::ProgramContext& ctx, const QString& novelId, bool listEmpty);
    static QString GetNewContentTitle(core::ProgramContext& ctx, const QString& novelId);
};

} // namespace chapters
