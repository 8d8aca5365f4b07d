/*
 * Keeps an editable copy of the music list, so that ctx_.arrays stays as it was until save().
 * load() fills the rows from there, and addFiles() and addFolder() put their candidates through
 * addPath(), which turns away duplicates. save() writes the list file first, then the shared
 * arrays, then book.ini and the settings, and returns at the first failure.
 */
#include "tools/playlist.h"

#include "core/data/datafiles.h"
#include "core/storage/fileroutines.h"
#include "core/programcontext.h"
#include "core/library/settingsstore.h"

#include <QDir>
#include <QFileInfo>

namespace tools {

namespace {
const QString kKeyPrefix = QStringLiteral("音乐");
}

PlayList::PlayList(core::ProgramContext& ctx) : ctx_(ctx) {}

const QString& PlayList::musicExtensions()
{
    static const QString extensions = QStringLiteral("wav,mp3,mid,midi,rmi,wma");
    return extensions;
}

QString PlayList::listFilePath() const
{
    return ctx_.ProgramFolder + QStringLiteral("/musiclist.dat");
}

void PlayList::load()
{
    rows_.clear();
    if (ctx_.arrays.MusicListEmpty)
        return;
    for (const QString& path : ctx_.arrays.MusicList)
        rows_.append({kKeyPrefix + QString::number(rows_.size() + 1), path});
}

int PlayList::nextNumber() const
{
    // Rows are only appended or removed, so the numbers rise down the list and the last row holds
    // the largest. When 1, 2, 3 lose the middle row the next number is 4; the row count plus one
    // would give 3 a second time.
    return rows_.isEmpty() ? 1 : rows_.last().key.mid(kKeyPrefix.size()).toInt() + 1;
}

bool PlayList::addPath(const QString& path)
{
    // The comparison is exact and case-sensitive, so two spellings of one file count as two paths.
    for (const Row& row : rows_) {
        if (row.path == path)
            return false;
    }
    rows_.append({kKeyPrefix + QString::number(nextNumber()), path});
    return true;
}

QString PlayList::whyNot(const QString& path)
{
    const QFileInfo file(path);
    if (!file.isFile())
        return QStringLiteral("文件不存在");
    const QString suffix = file.suffix();
    if (suffix.isEmpty() || !musicExtensions().split(QLatin1Char(',')).contains(suffix, Qt::CaseInsensitive))
        return QStringLiteral("不是音乐文件");
    return QString();
}

QString PlayList::refusedText(const QStringList& refused)
{
    return QStringLiteral("以下文件没有加入播放列表：\n") + refused.join(QLatin1Char('\n'));
}

QStringList PlayList::addFiles(const QStringList& paths)
{
    QStringList refused;
    for (const QString& path : paths)
        if (const QString why = whyNot(path); !why.isEmpty())
            refused << path + QStringLiteral("（") + why + QStringLiteral("）");
    // If a.mp3, b.txt and c.wav are chosen and all exist, b.txt is returned as refused and the
    // rows gain c.wav, then a.mp3. A path already in the list is skipped by addPath() without
    // being reported.
    for (auto it = paths.crbegin(); it != paths.crend(); ++it)
        if (whyNot(*it).isEmpty())
            addPath(*it);
    return refused;
}

bool PlayList::addFolder(const QString& folder, const std::function<void()>& yield,
                         const std::function<bool()>& stopped)
{
    const QString base = QDir::cleanPath(folder);
    if (!core::FolderExists(base))
        return false;
    auto addMusicOf = [&](const QString& dir) {
        QStringList names;
        core::ListFiles(dir, musicExtensions(), names);
        for (const QString& name : names) {
            if (yield)
                yield();
            // Asked after yield, so a stop brought about during yield takes effect before this
            // file is added. Rows added earlier stay.
            if (stopped && stopped())
                return false;
            addPath(dir + QLatin1Char('/') + name);
        }
        return true;
    };
    if (!addMusicOf(base))
        return true;
    QStringList subfolders;
    // The folder's own files are in the list by now, so a failure here still counts as success, as
    // does a stopped scan.
    if (!core::ListSubFolders(base, QStringLiteral("*.*"), subfolders))
        return true;
    for (const QString& sub : subfolders) {
        if (!addMusicOf(base + QLatin1Char('/') + sub))
            break;
    }
    return true;
}

int PlayList::remove(int index)
{
    if (index < 0 || index >= rows_.size())
        return rows_.isEmpty() ? -1 : index;
    rows_.removeAt(index);
    if (rows_.isEmpty())
        return -1;
    // The row that moved up into the gap is selected, or the new last one: removing index 2 of
    // three rows gives 1, removing index 0 gives 0.
    return qMin(index, int(rows_.size()) - 1);
}

bool PlayList::save(int selectedIndex, bool viewLyric, bool randomPlay, QString* error)
{
    const auto failed = [&](const QString& path, const QString& why) {
        if (error)
            *error = why.isEmpty() ? path : path + QLatin1Char('\n') + why;
        return false;
    };
    // The files first: a list or an option that could not be written changes nothing the player goes by.
    const QString path = listFilePath();
    QString why;
    QStringList paths;
    for (const Row& row : rows_)
        paths << row.path;
    // An empty list is stored as no file at all.
    if (paths.isEmpty()) {
        if (!core::DeleteFileIfExists(path))
            return failed(path, why);
    } else {
        // GBK when every path fits, else UTF-8 with its mark: a name GBK lacks is kept, and read back after a restart.
        if (!core::datafiles::writeText(path, paths.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), &why))
            return failed(path, why);
    }
    core::RecordArrays& a = ctx_.arrays;
    a.MusicListEmpty = paths.isEmpty();
    a.MusicList = paths;
    // A selection outside the rows, such as -1 for none, becomes 0.
    a.MusicIndex = selectedIndex >= 0 && selectedIndex < rows_.size() ? selectedIndex : 0;
    const QString lyric = viewLyric ? QStringLiteral("1") : QStringLiteral("0");
    const QString random = randomPlay ? QStringLiteral("1") : QStringLiteral("0");
    // Why book.ini could not be written is said, as for the list file.
    if (!core::WriteIniString(ctx_, QStringLiteral("Main"), QStringLiteral("bIsViewLyric"), lyric, &why) ||
        !core::WriteIniString(ctx_, QStringLiteral("Main"), QStringLiteral("bIsRndPlay"), random, &why))
        return failed(ctx_.IniFilePath, why);
    // The settings follow only after both writes succeed; the list and MusicIndex are in effect
    // even if one fails.
    ctx_.settings.bIsViewLyric = lyric;
    ctx_.settings.bIsRndPlay = random;
    return true;
}

} // namespace tools
