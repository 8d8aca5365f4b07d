// Reads the links of a piece of HTML: the chapter links of a contents page, the further pages of a chapter page,
// and the stylesheet a page links to.
#pragma once

#include "core/text/regex.h"
#include "core/text/stringroutines.h"
#include "core/text/webroutines.h"
#include "update/services.h"

#include <QHash>

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace core {
class ProgramContext;
}

namespace update {

// The chapter addresses stored for a novel, as one text and by the form in which they are compared (AddressKey in
// lower case: stored chapters match whatever the letter case).
class StoredAddresses
{
public:
    bool ok = true; // false when the rows could not be read
    // A contents page read from another folder than its address names (a redirect): its chapters were stored
    // under the old folder (movedFrom) and the page now links them in the new one (movedTo), both ending in "/".
    QString movedFrom;
    QString movedTo;

    // Of the addresses in display order, as `list` joins them (each followed by "||"), each address's start in it.
    // Without `indexed` the addresses are not indexed until buildIndex: a contents page that links them in their
    // stored order is compared with the list as it stands (matchInOrder), and a long novel's index is not made.
    static StoredAddresses fromList(QString list, QList<qsizetype> starts, bool indexed = true);
    // One more stored address.
    void add(const QString& address);
    // Makes the index every lookup below reads (once; an object made indexed has it already).
    void buildIndex();

    // Which of the page's links (in page order; an empty one is no link) are stored, without the index: possible
    // only where the links name the stored addresses in their stored order, each in the form it is stored in and
    // compared in, with at most a few links in between (each looked for in the list). found[i] and olds[i] are set
    // as the index's lookup sets them (olds[i]: the form stored, where it is another). False, with found and olds
    // untouched, when the order does not decide it: the index then has to.
    bool matchInOrder(const QStringList& urls, const QStringList& keys, QList<char>& found, QStringList& olds) const;
    // The same for links that follow others which were the first `firstStored` stored addresses, each as its own
    // compared form in lower case: the addresses from `firstStored` on are met in their turn by these links.
    bool matchInOrderFrom(const QStringList& urls, const QStringList& keys, qsizetype firstStored, QList<char>& found,
                          QStringList& olds) const;
    // The stored address at i (in display order), viewing the list.
    QStringView address(qsizetype i) const { return at(i); }
    // The list's text up to the first `count` addresses (all of them when count is the size).
    QStringView head(qsizetype count) const;
    // Where `address` stands among the stored addresses [from, to), compared as it is written; -1 when it does not.
    qsizetype indexOf(QStringView address, qsizetype from, qsizetype to) const;
    // The novel's list digest as it was read with these rows (empty when it has none).
    QByteArray digest;

    // "||" + every ComeFrom + "||" ("||" for a novel without chapters).
    const QString& list() const { return list_; }
    qsizetype size() const { return indexed_ ? index_.size() : starts_.size(); }
    static QString key(const QString& address) { return core::LowerCase(core::AddressKey(address)); }
    bool contains(const QString& address) const { return index_.contains(key(address)); }
    // The stored ComeFrom of the page, or empty when none is stored.
    QString stored(const QString& address) const { return index_.value(key(address)).toString(); }
    // The stored ComeFrom of a page the moved contents page links in its new folder, or empty.
    QString storedBeforeMove(const QString& address) const;
    // The stored ComeFrom of the page a contents page links at `address` (whose compared form is `key`), under this
    // address or, after a move, under the old folder; empty when none is stored. The view form makes no string of it
    // (it is valid while this object is).
    QString storedAs(const QString& address, const QString& key) const { return storedViewAs(address, key).toString(); }
    QStringView storedViewAs(const QString& address, const QString& key) const;

private:
    // A compared form that is the address itself (as nearly every stored address is) views it in list_; any other
    // is kept in owned_. Views stay valid when this object is copied: the texts they view are shared, never changed.
    QString list_ = QStringLiteral("||");
    QList<qsizetype> starts_; // each address's start in list_
    QStringList owned_;
    QHash<QStringView, QStringView> index_; // compared form -> the ComeFrom as stored
    bool indexed_ = true;
    void index(QStringView address);
    QStringView at(qsizetype i) const;
};

// A novel's skip list (NeedDelUrl: "address(title)" entries joined by "||"): an entry's part before its first "("
// either holds a regular expression between "[[" and "]]" that an address contains, or names an address, which
// matches the same page whatever form the link takes.
class SkipAddresses
{
public:
    explicit SkipAddresses(const QString& needDelUrl);
    bool contains(const QString& address) const;
    bool isEmpty() const { return addresses_.isEmpty() && patterns_.isEmpty(); }

private:
    QSet<QString> addresses_; // AddressKey of each address entry
    QList<std::shared_ptr<core::Regex>> patterns_;
};

class LinkHarvester
{
public:
    // GetLinks: every link of the HTML in document order into the two arrays (title cut to 250 characters and
    // trimmed; a repeated address emptied; "#" links with an onclick handler turned into their target). False when
    // the HTML has no link (the arrays keep their contents) or stop is set before the links are read.
    static bool GetLinks(const QString& html, QStringList& urls, QStringList& titles, const bool& stop,
                         const std::function<void()>& yield = {});

    // The links of a contents page's list (its cut text) in document order, as a browser reads the list: every "a"
    // element with an href the parser builds (none inside a comment, a textarea, a title, a script, a template or
    // a noscript), but for in-page links ("#…" with no onclick) and a link the text ends inside (a page cut short,
    // whose title may be cut too), each read as GetLinks reads a link. False when the text holds no "a" element;
    // the arrays are empty when no anchor is a link. Plain lists are read straight from the text
    // (PlainAnchorReader), others through the parsed document (ReadAnchorLinksParsed), with the same result. With
    // keepRepeats a repeated address stays (the update chooses among repeats once the addresses are resolved).
    static bool ReadAnchorLinks(const QString& cutText, QStringList& urls, QStringList& titles,
                                bool keepRepeats = false);
    static bool ReadAnchorLinksParsed(const QString& cutText, QStringList& urls, QStringList& titles,
                                      bool keepRepeats = false);
    // The same with repeats kept, for a list of the plain shape read straight from its text, from the reader's state
    // `from` (PlainAnchorReader): also where each link's anchor ends (just past its end tag; -1 where the text after
    // it would not read on its own as it reads here) and the reader's state there. False when some anchor is not
    // of the plain shape (nothing is read then); `none` tells that the text holds no anchor.
    static bool ReadPlainAnchorLinks(QStringView cutText, quint64 from, QStringList& urls, QStringList& titles,
                                     QList<qsizetype>& ends, QList<quint64>& states, bool& none);
    // A link to a place in its own page: its address (as the page gives it) begins with "#" and no onclick makes
    // it open another.
    static bool IsInPageLink(const QString& address, bool onclick);
    // The chapter links of a page as ReadAnchorLinks takes them, each written as markup ("<br>" between them), for
    // GetLinks2.
    static QString ChapterAnchorsMarkup(const QString& html);

    // GetLinks2: the links of a chapter page that may be further pages of the same chapter (same folder, no file
    // download, not skipped, not stored) into subLinks, made absolute against the page's address. False when the
    // page has no link or stop is set.
    static bool GetLinks2(core::ProgramContext& ctx, const QString& novelId, const QString& needDelUrl,
                          const QString& html, const QString& pageUrl, QList<LinkRecord>& subLinks, const bool& stop,
                          const std::function<void()>& yield = {});

    // GetCssUrl: the absolute address of the stylesheet the page links to (its first "href=" up to ".css"), or "".
    static QString GetCssUrl(const QString& html, const QString& pageUrl);

    // The stored chapter addresses of a novel in display order.
    static StoredAddresses ReadStoredAddresses(core::ProgramContext& ctx, const QString& novelId,
                                               const std::function<void()>& yield = {});
    // The same from a connection of its own to the database file at `databasePath`, using nothing else of the
    // program: for a worker thread beside the window's connection. ok is false when the file or the rows could not
    // be read.
    static StoredAddresses ReadStoredAddressesAt(const QString& databasePath, const QString& novelId,
                                                 bool indexed = true);
};

} // namespace update
