/*
 * Finds which picture files the chapter pages of a folder still show, and deletes those that gone
 * chapters leave behind. Reading scans the pages in parallel, then fills two mirrored records,
 * page to names and name to pages, plus a set of pages that could not be read. Later edits keep
 * the two in step. Removal collects candidate names and asks these records before deleting.
 */
#include "core/pictureuse.h"

#include "core/chapterfiles.h"
#include "core/fileroutines.h"
#include "core/runaside.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace core {

namespace {

struct PageRead
{
    qint64 id = 0;
    bool readable = true;
    QStringList names;
};

bool isAscii(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 128; });
}

} // namespace

// Pages in leaving are skipped as if already deleted. With no names given, every picture the pages
// show is recorded.
PictureUse PictureUse::read(const QString& folder, const QStringList& names, const QSet<qint64>& leaving)
{
    PictureUse use;
    use.wanted_ = QSet<QString>(names.cbegin(), names.cend());
    if (folder.isEmpty())
        return use;
    QList<qint64> ids;
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.htm")}, QDir::Files, QDir::NoSort))
        if (const qint64 id = ChapterPageId(name); id > 0 && !leaving.contains(id))
            ids << id;
    // Most pages show none of the names: their bytes say so without decoding (every form but UTF-16 writes an ASCII
    // name as its bytes).
    QList<QByteArray> needles;
    // One name outside ASCII turns the byte search off for the whole reading, because its bytes
    // depend on each page's encoding.
    bool byName = !names.isEmpty();
    for (const QString& name : names) {
        byName = byName && isAscii(name);
        needles << name.toLatin1();
    }
    std::vector<PageRead> pages(size_t(ids.size()));
    runInRanges(ids.size(), [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i) {
            PageRead& out = pages[size_t(i)];
            out.id = ids[i];
            QFile file(folder + QLatin1Char('/') + QString::number(ids[i]) + QStringLiteral(".htm"));
            if (!file.open(QIODevice::ReadOnly)) {
                // A page deleted since the listing shows nothing and counts as read; one that
                // exists but will not open may show anything.
                out.readable = !file.exists();
                continue;
            }
            const QByteArray bytes = file.readAll();
            if (file.error() != QFileDevice::NoError) {
                out.readable = false;
                continue;
            }
            // In UTF-16 a zero byte sits beside each ASCII character ("a1" is 61 00 31 00), so a
            // needle would miss; these pages go straight to decoding.
            if (!bytes.startsWith("\xFF\xFE")) {
                bool may = false;
                if (byName) {
                    for (const QByteArray& needle : std::as_const(needles))
                        may = may || bytes.contains(needle);
                } else {
                    // Without usable needles, a page is passed over only when it has neither an
                    // image tag nor a background; lowering the case also catches "<IMG".
                    const QByteArray lower = bytes.toLower();
                    may = lower.contains("<img") || lower.contains("background");
                }
                if (!may)
                    continue;
            }
            out.names = PagePictureNames(DecodePage(bytes));
        }
    });
    // Merged after the parallel part, because add changes hashes that all pages share.
    for (const PageRead& page : pages) {
        if (!page.readable)
            use.unreadable_.insert(page.id);
        else
            use.add(page.id, page.names);
    }
    return use;
}

void PictureUse::add(qint64 id, const QStringList& names)
{
    QStringList kept;
    for (const QString& name : names)
        if (wanted_.isEmpty() || wanted_.contains(name)) {
            kept << name;
            shownBy_[name].insert(id);
        }
    if (!kept.isEmpty())
        byPage_.insert(id, kept);
}

void PictureUse::leave(qint64 id)
{
    unreadable_.remove(id);
    for (const QString& name : byPage_.take(id)) {
        auto it = shownBy_.find(name);
        // A name listed twice for the page may have lost its set on the first turn.
        if (it == shownBy_.end())
            continue;
        it->remove(id);
        // An emptied set has to go, since shown only asks whether the name has an entry.
        if (it->isEmpty())
            shownBy_.erase(it);
    }
}

void PictureUse::update(qint64 id, const QString& page)
{
    // Without this, the page would stay listed under names it no longer shows, or stay marked
    // unreadable.
    leave(id);
    add(id, PagePictureNames(page));
}

// One unreadable page makes every name count as shown, so nothing is deleted on partial knowledge.
// After a reading limited to certain names, only those can be asked about.
bool PictureUse::shown(const QString& name) const
{
    return !unreadable_.isEmpty() || shownBy_.contains(name);
}

QStringList PictureUse::unshown(const QStringList& names) const
{
    QStringList out;
    for (const QString& name : names)
        if (!shown(name))
            out << name;
    return out;
}

QStringList PictureUse::shownAmong(const QStringList& names) const
{
    QStringList out;
    for (const QString& name : names)
        if (shown(name))
            out << name;
    return out;
}

QStringList PictureNamesOf(const QHash<qint64, QStringList>& pictures)
{
    QStringList names;
    for (const QStringList& list : pictures)
        names += list;
    names.removeDuplicates();
    return names;
}

// The name's own leading digits serve as the novel id, "12" for a name starting "12a", so the
// novel need not be known.
bool IsChapterPictureName(const QString& name)
{
    qsizetype digits = 0;
    while (digits < name.size() && name[digits] >= QLatin1Char('0') && name[digits] <= QLatin1Char('9'))
        ++digits;
    return digits > 0 && ChapterPictureId(name, name.left(digits)) > 0;
}

QHash<qint64, QStringList> PicturesOfChapters(const QString& folder, const QString& novelId, const QList<qint64>& ids)
{
    QHash<qint64, QStringList> found = ChapterPictureFiles(folder, novelId, ids);
    // A file the page shows goes with it only when it carries a chapter picture's name: a page may show any file of
    // the folder (a cover), which is no chapter's.
    for (auto it = found.begin(); it != found.end(); ++it)
        it->removeIf([&](const QString& name) {
            return ChapterPictureId(name, novelId) != it.key() && !IsChapterPictureName(name);
        });
    return found;
}

QStringList RemoveUnshownPictures(const QString& folder, const QStringList& names, const PictureUse& use)
{
    QStringList removed;
    for (const QString& name : use.unshown(names)) {
        const QString path = folder + QLatin1Char('/') + name;
        if (QFileInfo::exists(path) && DeleteFileIfExists(path))
            removed << name;
    }
    return removed;
}

// The ids are passed as leaving because their pages still exist while the pictures are checked,
// and would otherwise keep their own pictures alive. A picture that another page shows stays.
void RemoveGoneChapters(const QString& folder, const QString& novelId, const QList<qint64>& ids,
                        const std::function<void(qint64)>& removed)
{
    if (folder.isEmpty() || ids.isEmpty())
        return;
    const QStringList names = PictureNamesOf(PicturesOfChapters(folder, novelId, ids));
    // Pictures first, while the pages still say what they show: a kill between the two leaves pages whose rows are
    // gone, and doing it again finds their pictures the same way.
    if (!names.isEmpty())
        RemoveUnshownPictures(folder, names, PictureUse::read(folder, names, QSet<qint64>(ids.cbegin(), ids.cend())));
    for (qint64 id : ids) {
        DeleteFileIfExists(folder + QLatin1Char('/') + QString::number(id) + QStringLiteral(".htm"));
        if (removed)
            removed(id);
    }
}

} // namespace core
