// The web-browse window's links: the table book_showtop (made with four ranking pages the first time it is
// needed), read by group in display order, added, edited, deleted and moved.
#pragma once

#include <QList>
#include <QString>

namespace core {
class ProgramContext;
}

namespace reading {

struct ShowTopLink
{
    qint64 id = 0;
    QString theType;
    qint64 displayorder = 0;
    QString Name;
    QString url;
};

class LinkTable
{
public:
    explicit LinkTable(core::ProgramContext& ctx);

    // Creates the table with its four default links when the database lacks it; false when that failed.
    bool ensureTable();
    QList<ShowTopLink> links(const QString& theType);
    // The link with that id; false when there is none.
    bool link(qint64 id, ShowTopLink& out);
    // Adds a link after the last of its group; its id, 0 when the insert failed.
    qint64 add(const QString& theType, const QString& name, const QString& url);
    bool update(qint64 id, const QString& name, const QString& url);
    bool remove(qint64 id);
    // Exchanges the places of two links of one group (links of equal order are numbered anew first, so the
    // exchange always shows).
    bool swap(qint64 a, qint64 b);

private:
    core::ProgramContext& ctx_;
};

} // namespace reading
