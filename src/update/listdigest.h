// What an update keeps of a novel's contents list, so that the next update need not read again the head of a long
// list that has not changed. The head is the list's text up to just past one link's "</a>"; its links were, in their
// order, the novel's first stored chapters in display order, each stored under the address the page gives it (links
// the loop drops aside). The digest holds the head's length and a hash of its text, a hash of those stored addresses
// as the library lists them, and a key made of everything else the reading of a link depends on: the novel's rules
// and addresses, the settings, the link loop's hosts and stop-list. An update whose page, rows and key agree with it
// takes the head's links from the stored rows and reads only the text after it; anything that differs (a chapter
// inserted, removed, renamed or moved among the head's, the contents address or a rule changed, the head's text
// changed) is a mismatch, and the whole list is read and compared as ever.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace core {
class Database;
}

namespace update {

struct ListDigest
{
    qsizetype textLength = 0;   // the head: the list's text up to just past its last link's "</a>"
    quint64 textHash = 0;       // of the head's text
    qsizetype links = 0;        // the head's links (the reading's slots)
    QList<qsizetype> dropped;   // the head's links the loop dropped (an empty address), ascending
    qsizetype stored = 0;       // the stored addresses the head's other links are: the first in display order
    quint64 storedHash = 0;     // of the stored list's text of those
    qsizetype lastPosition = 0; // where the volume reading found the head's last link (1-based)
    quint64 state = 0;          // the anchor reader's state just past the head (PlainAnchorReader::Link::state)
    quint64 key = 0;            // the rules, addresses, settings and link loop the head was read under

    bool operator==(const ListDigest&) const = default;

    QByteArray toBytes() const;
    // Nothing for bytes of another form or version.
    static std::optional<ListDigest> fromBytes(const QByteArray& bytes);

    // The hash the digest keeps of a text.
    static quint64 hash(QStringView text);
    // The key of the texts that decide how a link is read, in a fixed order.
    static quint64 keyOf(const QList<QStringView>& texts);
};

// The digests kept in the library, one a novel, in a table made when the first is kept.
class ListDigests
{
public:
    static const char* table();
    // Keeps `bytes` as the novel's digest in place of `before` (both as read or made; empty: none): nothing is
    // written when they are the same.
    static void keep(core::Database& db, const QString& novelId, const QByteArray& before, const QByteArray& bytes);
    // The novel's digest, read on a connection of the caller's (empty when it has none).
    static QByteArray read(core::Database& db, const QString& novelId);
};

} // namespace update
