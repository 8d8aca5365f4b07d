#include "update/chooseeverychapter.h"

namespace update {

QString ChooseEveryChapter::statusText(qsizetype chosen)
{
    return QStringLiteral("选择章节的对话框尚不可用，已选择全部%1个新章节").arg(chosen);
}

bool ChooseEveryChapter::ChooseChapters(QVector<ContentSelRecord>& sels, const QString&)
{
    // The chosen chapters first, in list order, then the records without an address: the dialog's contract.
    QVector<ContentSelRecord> chosen, rest;
    for (const ContentSelRecord& r : sels)
        (r.Url.isEmpty() || r.Title.isEmpty() ? rest : chosen).append(r);
    if (chosen.isEmpty())
        return false;
    for (ContentSelRecord& r : rest)
        r.Url.clear();
    view_.setStatusText(1, statusText(chosen.size()));
    sels = chosen + rest;
    return true;
}

} // namespace update
