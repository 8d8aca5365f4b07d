// Reads an RSS document given as a novel's contents address: its title and its items.
#pragma once

#include "update/updatestate.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

namespace update {

class FeedReader
{
public:
    // ParseRssFeed: 0 when the document was read (items filled, in document order; title the first "title"
    // element, trimmed), -1 when it is not well-formed, has no "title" or no "item" element (items and title
    // then keep what they held). Only RSS "item" elements are read. The declaration's encoding is ignored: the
    // text is already decoded.
    static int ParseRssFeed(const QString& xml, QString& title, QList<FeedItemRecord>& items,
                            const QTimeZone& zone = QTimeZone::systemTimeZone());

    // ParseFeedDate: an RFC 822 or ISO 8601 date as "YYYY-MM-DD HH:MM:SS" in the given zone (the zone the text
    // names is converted; without one the time stays as written); the current time for a text it cannot read.
    static QString ParseFeedDate(const QString& dateText, const QTimeZone& zone = QTimeZone::systemTimeZone());
    static QDateTime ParseFeedDateTime(const QString& dateText, const QTimeZone& zone, bool* ok = nullptr);
};

} // namespace update
