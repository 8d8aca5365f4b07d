// Joining chapters of one novel into the first of them: the bodies in the given order become the body of the first
// chapter's page under its title, the page keeping its form and style; its stored length follows, and the other
// chapters' rows and pages go.
#pragma once

#include <QList>
#include <QString>

namespace core {
class ProgramContext;
}

namespace chapters {

class ChapterMerger
{
public:
    explicit ChapterMerger(core::ProgramContext& ctx) : ctx_(ctx) {}

    static QString tooFewText() { return QStringLiteral("至少选中两个章节进行合并。"); }
    static QString confirmText() { return QStringLiteral("您是否确定合并选中的章节吗?"); }

    // ids in list order, the first one the chapter that stays. The merged page is written before anything is
    // deleted; the rows change in one transaction and the other pages go only after it committed. False (after a
    // message) when the page could not be written or the rows not changed: then every page and row stays.
    bool merge(const QString& novelId, const QList<qint64>& ids, const QString& firstTitle, qint64& length);

private:
    core::ProgramContext& ctx_;
};

} // namespace chapters
