#include "core/storage/chapterfiles.h"

#include "core/storage/pagewrites.h"

#include "core/storage/fileroutines.h"
#include "core/tasks/orderedwork.h"
#include "core/html/markuptext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace core {

namespace {

QString pageName(qint64 id)
{
    return QString::number(id) + QStringLiteral(".htm");
}

// The leading decimal digits of the text as a positive number, with the position after them; 0 when none.
qint64 leadingNumber(QStringView text, qsizetype* end)
{
    qsizetype i = 0;
    qint64 value = 0;
    while (i < text.size() && i < 18 && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'))
        value = value * 10 + (text[i++].unicode() - '0');
    *end = i;
    return i > 0 ? value : 0;
}

bool renameFile(const QString& source, const QString& destination)
{
    if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(destination).constData()) != 0)
        return false;
    // A page left one folder and came into another: what each folder's pages show has changed.
    PageWrites::note(source);
    PageWrites::note(destination);
    return true;
}

} // namespace

qint64 ChapterPictureId(const QString& fileName, const QString& novelId)
{
    if (novelId.isEmpty() || fileName.size() <= novelId.size() + 1 || !fileName.startsWith(novelId) ||
        fileName[novelId.size()] != QLatin1Char('_'))
        return 0;
    const QStringView rest = QStringView(fileName).mid(novelId.size() + 1);
    qsizetype end = 0;
    const qint64 id = leadingNumber(rest, &end);
    // A background picture carries a "b" after the id.
    if (end + 1 < rest.size() && rest[end] == QLatin1Char('b'))
        ++end;
    return id > 0 && end < rest.size() && rest[end] == QLatin1Char('_') ? id : 0;
}

qint64 ChapterPageId(const QString& fileName)
{
    qsizetype end = 0;
    const qint64 id = leadingNumber(fileName, &end);
    return id > 0 && fileName[0] != QLatin1Char('0') && QStringView(fileName).mid(end) == QLatin1String(".htm") ? id
                                                                                                                : 0;
}

QHash<qint64, QStringList> ChapterPicturesById(const QString& folder, const QString& novelId)
{
    QHash<qint64, QStringList> pictures;
    const QStringList names =
        QDir(folder).entryList({novelId + QStringLiteral("_*")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names)
        if (const qint64 id = ChapterPictureId(name, novelId))
            pictures[id] << name;
    return pictures;
}

QStringList PagePictureReferences(const QString& page, bool backgrounds)
{
    QStringList names;
    // Only what the parser reads as a tag: a picture named in a comment or a textarea is not shown, and a ">" in a
    // quoted value before the name does not hide it.
    for (const PageTag& tag : StartTags(page)) {
        const bool picture = tag.name == QLatin1String("img");
        for (const PageAttribute& a : tag.attributes) {
            const bool background = a.name == QLatin1String("background");
            if (background ? !backgrounds : !(picture && a.name == QLatin1String("src")))
                continue;
            const QString name = a.value.trimmed();
            const bool bare =
                !name.isEmpty() && !name.startsWith(QLatin1Char('.')) &&
                std::none_of(name.cbegin(), name.cend(), [](QChar c) { return QStringView(u"/\\:?#").contains(c); }) &&
                !name.endsWith(QLatin1String(".htm"), Qt::CaseInsensitive) &&
                !name.endsWith(QLatin1String(".html"), Qt::CaseInsensitive);
            if (bare)
                names << name;
        }
    }
    return names;
}

QStringList PagePictureNames(const QString& page)
{
    QStringList names = PagePictureReferences(page, true);
    names.removeDuplicates();
    return names;
}

namespace {

// The bare names a chapter's page shows, read from `folder` or, where that has no page, `otherFolder`.
QStringList shownPictures(const QString& folder, const QString& otherFolder, qint64 id)
{
    QFile page(folder + QLatin1Char('/') + pageName(id));
    if (!otherFolder.isEmpty() && !page.exists())
        page.setFileName(otherFolder + QLatin1Char('/') + pageName(id));
    const QByteArray bytes = page.open(QIODevice::ReadOnly) ? page.readAll() : QByteArray();
    // Most pages show no picture: only one that may is decoded. Every form but UTF-16 writes its tags in ASCII.
    const QByteArray lower = bytes.toLower();
    if (!bytes.startsWith("\xFF\xFE") && !lower.contains("<img") && !lower.contains("background"))
        return QStringList();
    return PagePictureNames(DecodePage(bytes));
}

} // namespace

QHash<qint64, QStringList> ChapterPictureFiles(const QString& folder, const QString& novelId, const QList<qint64>& ids,
                                               const QString& otherPageFolder)
{
    QHash<qint64, QStringList> pictures = ChapterPicturesById(folder, novelId);
    QHash<qint64, QStringList> found;
    // A move reads thousands of pages: on every core.
    OrderedWork<QStringList> shown(ids.size(),
                                   [&](qsizetype i) { return shownPictures(folder, otherPageFolder, ids[i]); });
    for (qsizetype i = 0; i < ids.size(); ++i) {
        QStringList names = pictures.take(ids[i]);
        for (const QString& name : shown.take(i)) {
            if (!names.contains(name) && QFileInfo(folder + QLatin1Char('/') + name).isFile())
                names << name;
        }
        if (!names.isEmpty()) {
            names.sort();
            found.insert(ids[i], names);
        }
    }
    return found;
}

bool MoveChapterFiles(const QString& from, const QString& to, qint64 id, const QStringList& pictures, QString* failed,
                      const QStringList& copies)
{
    QList<std::pair<QString, QString>> moved; // source, destination
    QStringList copied;
    const auto fail = [&](const QString& path) {
        for (qsizetype i = moved.size() - 1; i >= 0; --i)
            renameFile(moved[i].second, moved[i].first);
        for (const QString& copy : std::as_const(copied))
            QFile::remove(copy);
        if (failed)
            *failed = path;
        return false;
    };
    const QString page = from + QLatin1Char('/') + pageName(id);
    const QString pageTarget = to + QLatin1Char('/') + pageName(id);
    if (QFileInfo::exists(page)) {
        if (QFileInfo::exists(pageTarget) || !renameFile(page, pageTarget))
            return fail(pageTarget);
        moved.append({page, pageTarget});
    }
    QStringList ahead; // sources whose copy the target holds already
    for (const QString& name : pictures) {
        const QString source = from + QLatin1Char('/') + name;
        const QString destination = to + QLatin1Char('/') + name;
        if (!QFileInfo::exists(source))
            continue;
        const bool copy = copies.contains(name);
        if (QFileInfo::exists(destination)) {
            if (!copy)
                ahead << name;
            continue;
        }
        if (copy) {
            if (!QFile::copy(source, destination))
                return fail(destination);
            copied << destination;
        } else {
            if (!renameFile(source, destination))
                return fail(destination);
            moved.append({source, destination});
        }
    }
    // Only once everything is in place: a source whose copy went ahead (an earlier chapter that shows it, or the
    // copy of this one) and that no page of the source shows any more goes, when the two are the same picture.
    for (const QString& name : std::as_const(ahead)) {
        QFile source(from + QLatin1Char('/') + name);
        QFile destination(to + QLatin1Char('/') + name);
        if (source.size() == destination.size() && source.open(QIODevice::ReadOnly) &&
            destination.open(QIODevice::ReadOnly) && source.readAll() == destination.readAll()) {
            source.close();
            source.remove();
        }
    }
    return true;
}

void RemoveChapterFiles(const QString& folder, qint64 id, const QStringList& pictures)
{
    QFile::remove(folder + QLatin1Char('/') + pageName(id));
    for (const QString& name : pictures)
        QFile::remove(folder + QLatin1Char('/') + name);
}

} // namespace core
