#include "core/storage/pictureuse.h"

#include "core/storage/chapterfiles.h"
#include "core/storage/fileroutines.h"
#include "core/storage/pagewrites.h"
#include "core/tasks/runaside.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace core {

namespace {

bool isAscii(QStringView text)
{
    const char16_t* c = text.utf16();
    for (const char16_t* end = c + text.size(); c != end; ++c)
        if (*c >= 128)
            return false;
    return true;
}

} // namespace

// The wanted names as the bytes a page holds them in (every form but UTF-16 writes an ASCII name as its bytes),
// looked for in one pass over a page however many there are: a move of a long novel wants the names of thousands of
// pictures, and looking for each name in each page took time by their product. The names share a part at one end
// (the novel's number before, the picture's type after): each place of that part in the page is looked at for a
// name of each length that starts or ends there.
class PictureNeedles
{
public:
    // None when a name is not ASCII: such a page must be decoded to be read.
    static std::shared_ptr<const PictureNeedles> of(const QSet<QString>& names)
    {
        if (names.isEmpty())
            return nullptr;
        auto out = std::make_shared<PictureNeedles>();
        out->names_.reserve(names.size());
        for (const QString& name : names) {
            if (!isAscii(name))
                return nullptr;
            out->names_ << name.toLatin1();
        }
        out->index();
        return out;
    }

    bool foundIn(const QByteArray& bytes) const
    {
        if (byLength_.empty()) {
            for (const QByteArray& name : names_)
                if (bytes.contains(name))
                    return true;
            return false;
        }
        const std::string_view page(bytes.constData(), size_t(bytes.size()));
        for (size_t at = page.find(shared_); at != std::string_view::npos; at = page.find(shared_, at + 1)) {
            const size_t end = at + shared_.size(); // where a name that ends with the shared part ends
            for (const auto& [length, names] : byLength_) {
                if (!sharedAtStart_ && length > end)
                    continue;
                const size_t from = sharedAtStart_ ? at : end - length;
                if (from + length <= page.size() && names.count(page.substr(from, length)))
                    return true;
            }
        }
        return false;
    }

private:
    // A few names are looked for one by one; many by the part they share, when they share one.
    static constexpr qsizetype kFewNames = 8;

    void index()
    {
        if (names_.size() <= kFewNames)
            return;
        const auto sharedEnd = [this](bool atStart) {
            std::string_view common(names_.first().constData(), size_t(names_.first().size()));
            for (const QByteArray& name : std::as_const(names_)) {
                const std::string_view n(name.constData(), size_t(name.size()));
                size_t k = 0;
                const size_t most = std::min(common.size(), n.size());
                if (atStart) {
                    while (k < most && common[k] == n[k])
                        ++k;
                    common = common.substr(0, k);
                } else {
                    while (k < most && common[common.size() - 1 - k] == n[n.size() - 1 - k])
                        ++k;
                    common = common.substr(common.size() - k);
                }
            }
            return common;
        };
        const std::string_view before = sharedEnd(true);
        const std::string_view after = sharedEnd(false);
        sharedAtStart_ = before.size() >= after.size();
        // Without a shared part of a few bytes every byte of a page would be a place to look.
        if (std::max(before.size(), after.size()) < 3)
            return;
        shared_ = std::string(sharedAtStart_ ? before : after);
        for (const QByteArray& name : std::as_const(names_)) {
            const size_t length = size_t(name.size());
            auto it =
                std::find_if(byLength_.begin(), byLength_.end(), [length](const auto& e) { return e.first == length; });
            if (it == byLength_.end())
                it = byLength_.insert(byLength_.end(), {length, {}});
            it->second.insert(std::string_view(name.constData(), length));
        }
    }

    QList<QByteArray> names_; // the views below point into these
    std::string shared_;
    bool sharedAtStart_ = true;
    std::vector<std::pair<size_t, std::unordered_set<std::string_view>>> byLength_;
};

namespace {

// What page `id` of the folder shows. With `needles` (the wanted names as bytes), a page whose bytes hold none of them
// shows none without being decoded.
PageRead readPage(const QString& folder, qint64 id, const PictureNeedles* needles)
{
    PageRead out;
    out.id = id;
    QFile file(folder + QLatin1Char('/') + QString::number(id) + QStringLiteral(".htm"));
    if (!file.open(QIODevice::ReadOnly)) {
        out.readable = !file.exists();
        return out;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        out.readable = false;
        return out;
    }
    if (!bytes.startsWith("\xFF\xFE")) {
        bool may = false;
        if (needles) {
            may = needles->foundIn(bytes);
        } else {
            const QByteArray lower = bytes.toLower();
            may = lower.contains("<img") || lower.contains("background");
        }
        if (!may)
            return out;
    }
    out.names = PagePictureNames(DecodePage(bytes));
    return out;
}

} // namespace

PictureUse PictureUse::read(const QString& folder, const QStringList& names, const QSet<qint64>& leaving)
{
    PictureUse use;
    use.wanted_ = QSet<QString>(names.cbegin(), names.cend());
    if (folder.isEmpty())
        return use;
    use.folder_ = folder;
    use.leaving_ = leaving;
    // Watched before the first page is read: a page written while the others are read is read again at removal.
    use.writes_ = std::make_shared<PageWrites>(folder);
    QList<qint64> ids;
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.htm")}, QDir::Files, QDir::NoSort))
        if (const qint64 id = ChapterPageId(name); id > 0 && !leaving.contains(id))
            ids << id;
    use.needles_ = PictureNeedles::of(use.wanted_);
    const PictureNeedles* needles = use.needles_.get();
    std::vector<PageRead> pages(size_t(ids.size()));
    runInRanges(ids.size(), [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i)
            pages[size_t(i)] = readPage(folder, ids[i], needles);
    });
    for (const PageRead& page : pages)
        use.take(page);
    return use;
}

void PictureUse::take(const PageRead& page)
{
    leave(page.id);
    if (!page.readable)
        unreadable_.insert(page.id);
    else
        add(page.id, page.names);
}

void PictureUse::refresh()
{
    if (!writes_)
        return;
    for (qint64 id : writes_->take())
        if (!leaving_.contains(id))
            take(readPage(folder_, id, needles_.get()));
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
        if (it == shownBy_.end())
            continue;
        it->remove(id);
        if (it->isEmpty())
            shownBy_.erase(it);
    }
}

void PictureUse::update(qint64 id, const QString& page)
{
    leave(id);
    add(id, PagePictureNames(page));
}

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

QStringList RemoveUnshownPictures(const QString& folder, const QStringList& names, PictureUse& use)
{
    QStringList removed;
    if (names.isEmpty())
        return removed;
    // Decided while no page lands: the pages written since the use was read are read again first, so a page any
    // command wrote meanwhile keeps what it shows.
    PageWrites::exclusive([&] {
        use.refresh();
        for (const QString& name : use.unshown(names)) {
            const QString path = folder + QLatin1Char('/') + name;
            if (QFileInfo::exists(path) && DeleteFileIfExists(path))
                removed << name;
        }
    });
    return removed;
}

QStringList RemoveUnshownPictures(const QString& folder, const QStringList& names, PictureUse&& use)
{
    return RemoveUnshownPictures(folder, names, use);
}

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
