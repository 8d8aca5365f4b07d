// A novel's chapter rows as the chapter list shows them, read from the database: the counts from its indexes when
// the novel is selected, the rows a block at a time as the list needs them.
#pragma once

#include "mainwindow/booklistmodel.h"

#include <QSet>
#include <QString>
#include <QVariant>

#include <vector>

namespace core {
class ProgramContext;
}

namespace mainwindow {

class ChapterRows
{
public:
    ChapterRows(core::ProgramContext& ctx, const QString& novelId);

    // Reads the number of chapters, of unread ones and the newest chapter id; false when the database fails
    // (reported).
    bool readCounts();
    int total() const { return total_; }
    int unread() const { return unread_; }

    // The rows in display order as they stand now: chapters stored later (ids above the newest) are left out.
    RowSource source() const;

    // The ids of the unread chapters (from the index of unread rows); empty when the database fails (reported).
    QSet<qint64> unreadIds() const;

    // The columns in which these fields are passed, as the list shows them.
    static constexpr const char* kFields = "id, bIsRead, Title, DownDate, DownTime, ComeFrom, Volume, WordNums";
    // A row from a record of kFields.
    static ListRow rowOf(const std::vector<QVariant>& record);

private:
    core::ProgramContext& ctx_;
    QString novelId_;
    int total_ = 0;
    int unread_ = 0;
    qint64 newest_ = 0;
};

} // namespace mainwindow
