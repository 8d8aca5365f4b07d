// The rows of the chapter choice before a download: the new chapters an update found, checked or not, in the order
// the user puts them; what OK hands back to the update and what it adds to the novel's skip list.
#pragma once

#include "update/services.h"

#include <QList>
#include <QString>
#include <QVector>

namespace core {
class ProgramContext;
}

namespace chapters {

class ContentSelection
{
public:
    struct Row
    {
        qint64 number = 0; // the key's number: record index + 1, or above all others for restored rows
        QString title;
        QString volume;
        QString url;
        bool checked = true;
    };

    explicit ContentSelection(const QVector<update::ContentSelRecord>& records) : records_(records) {}

    // Rebuilds the rows from the records whose title holds `find` (all when it is empty), every row checked.
    void fill(const QString& find = QString());
    QList<Row>& rows() { return rows_; }
    const QList<Row>& rows() const { return rows_; }

    void checkAll(bool checked);
    void invert();
    void setChecked(const QList<int>& positions, bool checked);
    void setVolume(const QList<int>& positions, const QString& volume);
    // A row brought back from the skip list, checked, with a number above all in use.
    void addRestored(const QString& title, const QString& url);

    // Sorts by column 1 (the page's order), 2 title, 3 volume, 4 address; every call flips the one direction.
    void sortBy(int column);
    bool ascending() const { return ascending_; }

    // OK: the checked rows become the first records (the array grows when there are more rows than records), every
    // later record loses its address. With autoSkip the unchecked rows are appended to the novel's skip list. False
    // when no row was checked (the same as a cancel).
    bool accept(core::ProgramContext& ctx, const QString& novelId, bool autoSkip,
                QVector<update::ContentSelRecord>& out) const;

private:
    QVector<update::ContentSelRecord> records_;
    QList<Row> rows_;
    bool ascending_ = false; // the first click sorts ascending
};

} // namespace chapters
