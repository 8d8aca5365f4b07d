// Which picture files of a novel's folder its chapter pages show, and the one rule every command that removes or
// moves chapters' pictures follows (delete, merge, 移除小图片, 清空图片, the re-download of picture chapters, a move to
// another novel): a picture file goes only when no page that stays in the folder shows it, and one that two pages
// show stays with both (a move copies it). Pieces of a split chapter show its pictures under their names; a chapter
// moved in from another novel shows pictures named for its old place.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace core {

class PageWrites;
class PictureNeedles;

// What one page showed when it was read; `readable` false for a page that exists but could not be read.
struct PageRead
{
    qint64 id = 0;
    bool readable = true;
    QStringList names;
};

class PictureUse
{
public:
    PictureUse() = default;

    // The chapter pages of the folder ("<id>.htm"), all but `leaving`, read through the page reader on every core
    // for what they show of `names` (every bare picture name when `names` is empty). A page that exists but cannot
    // be read may show anything: while it stays, every picture counts as shown.
    static PictureUse read(const QString& folder, const QStringList& names = {}, const QSet<qint64>& leaving = {});

    // Page `id` no longer counts: it left the folder, or is about to.
    void leave(qint64 id);
    // Page `id` was written anew and shows what this text shows now.
    void update(qint64 id, const QString& page);
    bool shown(const QString& name) const;
    // The names of the list that no staying page shows, and those that one does.
    QStringList unshown(const QStringList& names) const;
    QStringList shownAmong(const QStringList& names) const;
    // Reads again the pages of the folder written or removed since the use was read or last refreshed (by any
    // command): a page gone counts as showing nothing.
    void refresh();

private:
    void add(qint64 id, const QStringList& names);
    void take(const PageRead& page);
    QString folder_;
    QSet<qint64> leaving_;
    std::shared_ptr<PageWrites> writes_;
    QSet<QString> wanted_; // empty: every name
    // The wanted names as the bytes a page holds them in; none when any name is not ASCII (or every name is wanted).
    // Made once: a move refreshes the use after every batch, and the wanted names of a long novel run to thousands.
    std::shared_ptr<const PictureNeedles> needles_;
    QHash<QString, QSet<qint64>> shownBy_;
    QHash<qint64, QStringList> byPage_;
    QSet<qint64> unreadable_;
};

// True for a name the program gives a chapter's picture, of any novel: "<NovelID>_<id>_…" or "<NovelID>_<id>b_…".
bool IsChapterPictureName(const QString& name);

// The pictures that are a chapter's to take away when its page goes: the files named for it, and the files of the
// folder its page shows under another chapter's picture name (a chapter moved here, a piece of a split one). Read
// before the pages go; a page that cannot be read gives the files named for it.
QHash<qint64, QStringList> PicturesOfChapters(const QString& folder, const QString& novelId, const QList<qint64>& ids);

// Every name of the lists, once.
QStringList PictureNamesOf(const QHash<qint64, QStringList>& pictures);

// Removes the files of `names` in the folder that no page shows at that moment: `use` as read, with the pages any
// command wrote since read again, while no page lands. Returns the names removed.
QStringList RemoveUnshownPictures(const QString& folder, const QStringList& names, PictureUse& use);
QStringList RemoveUnshownPictures(const QString& folder, const QStringList& names, PictureUse&& use);

// Removes the pages of chapters whose rows are gone and, first, their pictures that no other page of the folder
// shows (removed, when set, hears of each chapter). Done again after an interruption, it removes what is left.
void RemoveGoneChapters(const QString& folder, const QString& novelId, const QList<qint64>& ids,
                        const std::function<void(qint64)>& removed = {});

} // namespace core
