// The in-memory copies of a novel row and of a chapter row that windows and engines pass around.
#pragma once

#include <QString>

#include <optional>

namespace core {

struct NovelRecord
{
    QString NovelID; // six digits
    QString NovelName;
    QString Author;
    bool bIsEnd = false;
    QString ListUrl;
    QString ListStart;
    QString ListEnd;
    QString VolumeStart;
    QString VolumeEnd;
    QString ContentStart;
    QString ContentEnd;
    QString NeedDelStr;
    QString BaseUrl;  // folder of ListUrl without a final "/"
    QString SiteRoot; // scheme, host and "/"
    qint64 Displayorder = 0;
    QString NeedDelUrl; // filled by the update engine's own loader
    QString Brief;
    QString BookImg;
};

struct ChapterRecord
{
    qint64 id = 0; // not written by InsertChapter; it returns the new id
    QString Title;
    QString NovelID;
    QString ComeFrom;
    qint64 Displayorder = 0;
    std::optional<qint64> WordNums; // empty: waiting for its text (NULL)
};

} // namespace core
