// From a decoded contents page to its list of chapter links and, in a full update, the new chapters among them: a
// function of the page, the novel's markers and settings and its stored addresses, with no window and no shared run
// state, so that a long list is read on a worker while the window only applies the result.
#pragma once

#include "update/linkfilter.h"
#include "update/linkharvester.h"
#include "update/scriptlistdecoder.h"
#include "update/updatestate.h"
#include "core/system/memory.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

namespace update {

// What reading the list takes from the novel, the settings and the page.
struct ContentsListInput
{
    QString ListHtml; // the decoded page (or the script list fetched in its place)
    QString ListStart;
    QString ListEnd;
    QString charsetSetting; // the `charset` setting
    bool big5 = false;      // the page was read as Big5: its text is turned into simplified characters
    QString VolumeStart;
    QString VolumeEnd;
    QString NeedDelUrl;
    LinkContext links; // its scripts are those of the page, filled by the reading
    bool newChapters = false; // a full update: the stored chapters are dropped, the new ones kept
    // The novel's stored addresses; called on the reading's thread once the links are ready (full update only).
    std::function<StoredAddresses()> storedAddresses;
    // A full update may take the head of the list from the digest kept with the stored addresses (ListDigest) and
    // read only the rest: the new chapters, their titles, volumes and places, the renames and every address of the
    // list come out as the whole list's reading gives them; the titles and volumes of the stored chapters of the
    // head are left empty (not where the chapters are chosen by hand, which shows them).
    bool useDigest = false;
    // Where the page's copy without its script blocks takes its room from (the last update's, handed back), if
    // anywhere.
    core::BufferPool* buffers = nullptr;
};

// Why no list came out.
enum class ContentsListFailure {
    None,
    NoChapters, // no anchor, or a feed that could not be read
    NoLinks     // anchors, but none of them a link
};

struct ContentsList
{
    ContentsListFailure failure = ContentsListFailure::None;
    QString pageText;   // the page without its script blocks
    QStringList scripts; // its script blocks, in page order
    QString CutListText; // the list as the parser reads it: no comment, no tag inside a textarea (MarkupAsParsed)
    bool feed = false;
    QString feedTitle;
    // The novel's list markers were set but not found on the page (the list then runs to the page's end, or from
    // its start), so that the user can mend the rule.
    bool listStartMissed = false;
    bool listEndMissed = false;
    QList<FeedItemRecord> FeedItems;
    QString VolumeStart; // the markers as found (a guessed start marker, "<" for a missing end)
    QString VolumeEnd;
    // Parallel arrays; an empty address is a dropped link. In a full update only the new chapters keep theirs.
    QStringList LinkUrls;
    QStringList LinkTitles;
    QStringList LinkVolumes;
    QStringList AllLinkUrls; // every cleaned address, before stored ones are dropped
    QStringList keys;        // each cleaned address's AddressKey (empty for a dropped one)
    // Full update: whether the stored addresses were read; the stored list; chapters stored under an older form of
    // the address the page now gives (old, new), to be renamed in the database.
    bool storedRead = false;
    QString StoredAddressList;
    QList<std::pair<QString, QString>> renamed;
    // Full update: the digest to keep with the novel for the next update (ListDigest; empty when none can be made),
    // and whether this reading took the head of the list from the one kept.
    QByteArray digest;
    bool headFromDigest = false;
};

class ContentsListReader
{
public:
    ContentsListReader(const LinkFilter& filter, const ScriptListDecoder& scripts)
        : filter_(filter), scripts_(scripts)
    {}

    // Every step from the page to the list, on the calling thread (long lists in ranges on several threads).
    ContentsList read(const ContentsListInput& in) const;

    // Drops the stored chapters from the list (recording renames), then a trailing "new" from the new titles and the
    // addresses of the skip list. storedRead stays false when the stored addresses could not be read.
    static void selectNew(ContentsList& list, StoredAddresses stored, const QString& NeedDelUrl);

    // A trailing "new" taken from the titles of the links kept; the addresses of the skip list dropped.
    static void stripNewMarks(const QStringList& urls, QStringList& titles);
    static void applySkipList(QStringList& urls, const QStringList& titles, const QString& NeedDelUrl);

    // The page's script blocks, and the page without them.
    static void takeScriptBlocks(const QString& page, QStringList& scripts, QString& rest,
                                 core::BufferPool* buffers = nullptr);
    // Which of the list markers the cut looks for are missing from the page (as CutListText looks for them).
    static void findMissingMarkers(const QString& page, const QString& ListStart, const QString& ListEnd,
                                   bool& startMissed, bool& endMissed);
    // The list's text as NovelUpdater::CutListText cuts it from the page, and which markers findMissingMarkers finds
    // missing.
    static QString cutList(const QString& page, const QString& ListStart, const QString& ListEnd, bool& startMissed,
                           bool& endMissed);
    // The normalised list text: zero characters removed, Big5 text made simplified (its comments stay: the anchors
    // are read with them where they stand; CutListText is the list as the parser reads it, core::MarkupAsParsed).
    static QString normalizeCutText(const QString& cutText, const QString& charsetSetting, bool big5);
    // Empties every link but one of each page the list links more than once, by their keys (see the definition
    // for which one).
    static void dropRepeatedLinks(QStringList& urls, const QStringList& keys);
    // The same for the links from `first` on, which follow links none of them repeats: a block at the top is no
    // concern of theirs. `repeated`, where given, marks each link emptied as a repeat.
    static void dropRepeatedLinks(QStringList& urls, const QStringList& keys, qsizetype first,
                                  QList<char>* repeated);

private:
    struct Reading;
    // The links found stored leave the list (their older forms noted as renames); then as selectNew.
    static void dropStored(ContentsList& list, const QList<char>& found, const QStringList& olds,
                           const QString& NeedDelUrl);
    // selectNew, noting for each link whether it was found stored and under which older form.
    static void selectNew(ContentsList& list, StoredAddresses stored, const QString& NeedDelUrl, Reading* reading);
    bool readAnchors(const ContentsListInput& in, const QString& cut, ContentsList& out, Reading& reading) const;
    // The list after the digest's head: false when it cannot be read so (then the whole list is read).
    bool readAfterHead(const ContentsListInput& in, ContentsList& out, const StoredAddresses& stored,
                       Reading& reading) const;
    // Cleans the links from `first` on.
    void cleanLinks(const QString& charsetSetting, ContentsList& out, qsizetype first, Reading& reading) const;
    quint64 digestKey(const ContentsListInput& in) const;
    // The digest of this reading, or empty when its list has no head one can be made of.
    QByteArray makeDigest(const ContentsListInput& in, const ContentsList& out, const StoredAddresses& stored,
                          const Reading& reading) const;

    const LinkFilter& filter_;
    const ScriptListDecoder& scripts_;
};

} // namespace update
