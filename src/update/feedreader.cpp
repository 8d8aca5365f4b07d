/*
 * Turns RSS text into item records and reads the date spellings found in them. Control runs from
 * ParseRssFeed through ParseFeedDate to ParseFeedDateTime, which recognises a date by its shape
 * and lets the local helpers break up its words and place the result in a zone. The date travels
 * back as text in kFormat and is parsed again into the record. A date that cannot be read is an
 * invalid QDateTime with ok false inside the parser, and becomes the current time one level up.
 */
#include "update/feedreader.h"

#include "core/data/xmldocument.h"

namespace update {

namespace {

// ParseFeedDate writes with this format and ParseRssFeed reads its result back with it, so both
// must use the same one. It holds whole seconds and no zone.
const QString kFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// Only the first three letters count, so "Dec" and "December" both give 12; a number from 1 to 12
// is taken as it is. The 0 for anything else makes the caller's QDate invalid, which rejects the
// date.
int monthOf(const QString& word)
{
    static const QStringList months{QStringLiteral("jan"), QStringLiteral("feb"), QStringLiteral("mar"),
                                    QStringLiteral("apr"), QStringLiteral("may"), QStringLiteral("jun"),
                                    QStringLiteral("jul"), QStringLiteral("aug"), QStringLiteral("sep"),
                                    QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dec")};
    const int m = int(months.indexOf(word.left(3).toLower()));
    if (m >= 0)
        return m + 1;
    bool ok = false;
    const int n = word.toInt(&ok);
    return ok && n >= 1 && n <= 12 ? n : 0;
}

// Offset in seconds of a zone word: GMT, UT, UTC, Z, GMT+8, UTC-05:00, +0800, -05:00. False for an unknown word.
bool zoneOffset(const QString& word, int* seconds)
{
    QString w = word.toUpper();
    if (w.isEmpty())
        return false;
    // UTC must be tried before UT: otherwise "UTC-05:00" would leave "C-05:00", which fails the
    // sign test below.
    for (const char* prefix : {"GMT", "UTC", "UT"}) {
        if (w.startsWith(QLatin1String(prefix))) {
            w = w.mid(int(qstrlen(prefix)));
            break;
        }
    }
    if (w.isEmpty() || w == QLatin1String("Z")) {
        *seconds = 0;
        return true;
    }
    if (w[0] != QLatin1Char('+') && w[0] != QLatin1Char('-'))
        return false;
    const int sign = w[0] == QLatin1Char('-') ? -1 : 1;
    QString digits = w.mid(1);
    digits.remove(QLatin1Char(':'));
    bool ok = false;
    const int n = digits.toInt(&ok);
    if (!ok)
        return false;
    // The number of digits decides, not the value: "+8" is 8 hours, while "+0800" is read as 800
    // and gives 8 hours 0 minutes. "-05:30" loses its colon, becomes 530 and ends as -(5 * 3600 +
    // 30 * 60) = -19800.
    const int hours = digits.size() <= 2 ? n : n / 100;
    const int minutes = digits.size() <= 2 ? 0 : n % 100;
    if (hours > 14 || minutes > 59)
        return false;
    *seconds = sign * (hours * 3600 + minutes * 60);
    return true;
}

// A time written in a zone, shown in the target zone; without a zone the time stays as written.
QDateTime place(const QDate& d, const QTime& t, bool hasZone, int offset, const QTimeZone& zone)
{
    if (!d.isValid() || !t.isValid())
        return QDateTime();
    if (!hasZone)
        return QDateTime(d, t, zone);
    // The instant stays the same and the clock changes: 12:34:56 at offset 0 becomes 20:34:56 in a
    // zone eight hours ahead.
    return QDateTime(d, t, QTimeZone(offset)).toTimeZone(zone);
}

// "Mon, 10 Dec 2007", "Mon,10 Dec 2007": the day after the weekday's comma.
bool rfcDay(const QString& w0, int* day)
{
    const int comma = int(w0.indexOf(QLatin1Char(',')));
    if (comma < 0)
        return false;
    bool ok = false;
    *day = w0.mid(comma + 1).toInt(&ok);
    return ok;
}

} // namespace

// The shapes are tried in turn: fixed patterns, one ISO word with a "T", RFC words, then a text
// ending in ".0". ok is cleared first, so each early return reports failure without touching it
// again.
QDateTime FeedReader::ParseFeedDateTime(const QString& dateText, const QTimeZone& zone, bool* ok)
{
    if (ok)
        *ok = false;
    const QString text = dateText.trimmed();
    if (text.isEmpty())
        return QDateTime();
    // A recognised shape with an impossible date, such as 31 Feb, still arrives here invalid and
    // so reports false.
    auto done = [&](const QDateTime& dt) {
        if (ok)
            *ok = dt.isValid();
        return dt;
    };

    for (const char* f : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd H:mm:ss", "yyyy/M/d H:mm:ss", "yyyy-MM-dd", "yyyy/M/d"}) {
        const QDateTime dt = QDateTime::fromString(text, QString::fromLatin1(f));
        // fromString gives a local time; only its date and clock are taken, so 08:00:00 stays
        // 08:00:00 in the target zone. A date alone becomes midnight.
        if (dt.isValid())
            return done(QDateTime(dt.date(), dt.time(), zone));
    }

    const QStringList w = text.split(QLatin1Char(' '));
    if (w.size() == 1) {
        if (!text.contains(QLatin1Char('T')))
            return QDateTime();
        const QString datePart = text.section(QLatin1Char('T'), 0, 0);
        const QString timePart = text.section(QLatin1Char('T'), 1);
        const QDate d = QDate::fromString(datePart, QStringLiteral("yyyy-MM-dd"));
        // The first eight characters are the clock and the rest is fraction and zone. In
        // "12:34:56.123+08:00" the fraction ".123" is skipped and "+08:00" gives 28800 seconds.
        const QTime t = QTime::fromString(timePart.left(8), QStringLiteral("HH:mm:ss"));
        int offset = 0;
        bool hasZone = false;
        if (timePart.size() > 8) {
            QString rest = timePart.mid(8);
            if (rest.startsWith(QLatin1Char('.'))) {
                int i = 1;
                while (i < rest.size() && rest[i].isDigit())
                    ++i;
                rest = rest.mid(i);
            }
            if (!rest.isEmpty()) {
                if (!zoneOffset(rest, &offset))
                    return QDateTime();
                hasZone = true;
            }
        }
        return done(place(d, t, hasZone, offset, zone));
    }
    // Four words are taken as the joined form. With five or more, a colon in the fourth word tells
    // it is the time, as in "Mon,10 Dec 2007 12:34:56 GMT"; in the spaced form the year stands
    // there.
    if (w.size() == 4 || w.size() >= 5) {
        // "Mon, 10 Dec 2007 12:34:56 GMT" or, with weekday and day written together, "Mon,10 Dec 2007 12:34:56".
        const bool joined = w.size() == 4 || w[3].contains(QLatin1Char(':'));
        int day = 0;
        QString month, year, time, zoneWord;
        if (joined) {
            if (!rfcDay(w[0], &day))
                return QDateTime();
            month = w[1];
            year = w[2];
            time = w[3];
            zoneWord = w.value(4);
        } else {
            if (!w[0].endsWith(QLatin1Char(',')))
                return QDateTime();
            // A word that is no number gives 0, which QDate refuses.
            day = w[1].toInt();
            month = w[2];
            year = w[3];
            time = w[4];
            zoneWord = w.value(5);
        }
        int y = year.toInt();
        // Two-digit years split at 50: 07 becomes 2007 and 99 becomes 1999.
        if (y > 0 && y < 100)
            y += y < 50 ? 2000 : 1900;
        const QDate d(y, monthOf(month), day);
        QTime t = QTime::fromString(time, QStringLiteral("H:mm:ss"));
        if (!t.isValid())
            t = QTime::fromString(time, QStringLiteral("H:mm"));
        int offset = 0;
        // A missing zone word comes as an empty string and counts as no zone. Unlike in the ISO
        // branch, an unknown word does not reject the date: the time stays as written.
        const bool hasZone = zoneOffset(zoneWord, &offset);
        return done(place(d, t, hasZone, offset, zone));
    }
    // Texts of two or three words get here, such as "2007-12-10 12:34:56.0". Without its last two
    // characters it fits the first pattern; each round shortens the text, so the recursion ends.
    if (text.endsWith(QLatin1String(".0")))
        return ParseFeedDateTime(text.chopped(2), zone, ok);
    return QDateTime();
}

// The caller cannot tell a date that was read from the substituted current time; ParseFeedDateTime
// with ok tells them apart.
QString FeedReader::ParseFeedDate(const QString& dateText, const QTimeZone& zone)
{
    bool ok = false;
    const QDateTime dt = ParseFeedDateTime(dateText, zone, &ok);
    return (ok ? dt : QDateTime::currentDateTime().toTimeZone(zone)).toString(kFormat);
}

int FeedReader::ParseRssFeed(const QString& xml, QString& title, QList<FeedItemRecord>& items, const QTimeZone& zone)
{
    core::XmlDocument doc;
    if (!doc.loadXml(xml))
        return -1;
    const core::XmlNode titleNode = doc.selectSingleNode(QStringLiteral("title"));
    if (titleNode.isNull())
        return -1;
    title = titleNode.text().trimmed();
    const QList<core::XmlNode> nodes = doc.selectNodes(QStringLiteral("item"));
    if (nodes.isEmpty())
        return -1;
    // Records are collected in a local list, so items changes only once the whole document has
    // been read.
    QList<FeedItemRecord> read(nodes.size());
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        FeedItemRecord& rec = read[i];
        bool hasDate = false;
        for (const core::XmlNode& child : nodes[i].childNodes()) {
            if (!child.isElement())
                continue;
            // Lower-casing makes "pubDate" match. Where several children fill the same field, such
            // as "description" and "content", the last in document order wins.
            const QString name = child.nodeName().toLower();
            if (name == QLatin1String("title"))
                rec.Title = child.text();
            else if (name == QLatin1String("link"))
                rec.Link = child.text();
            else if (name == QLatin1String("pubdate") || name == QLatin1String("dc:date")) {
                // Set even for an unreadable date, as ParseFeedDate has then already supplied the
                // current time.
                hasDate = true;
                rec.Date = QDateTime::fromString(ParseFeedDate(child.text(), zone), kFormat);
            } else if (name == QLatin1String("description") || name == QLatin1String("content") ||
                       name == QLatin1String("summary"))
                rec.Description = child.text();
            else if (name == QLatin1String("author"))
                rec.Author = child.text();
        }
        if (!hasDate)
            rec.Date = QDateTime::currentDateTime();
    }
    items = read;
    return 0;
}

} // namespace update
