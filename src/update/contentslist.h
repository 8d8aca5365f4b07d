// From a decoded contents page to its list of chapter links and, in a full update, the new chapters among them: a
// function of the page, the novel's markers and settings and its stored addresses, with no window and no shared run
// state, so that a long list is read on a worker while the window only applies the result.
#pragma once

#include "update/linkfilter.h"
#include "update/linkharvester.h"
#include "update/scriptlistdecoder.h"
#include "update/updatestate.h"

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
    static void takeScriptBlocks(const QString& page, QStringList& scripts, QString& rest);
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

private:
    // The links found stored leave the list (their older forms noted as renames); then as selectNew.
    static void dropStored(ContentsList& list, const QList<char>& found, const QStringList& olds,
                           const QString& NeedDelUrl);
    bool readAnchors(const ContentsListInput& in, const QString& cut, ContentsList& out) const;
    void cleanLinks(const QString& charsetSetting, ContentsList& out) const;

    const LinkFilter& filter_;
    const ScriptListDecoder& scripts_;
};

} // namespace update
