// The play-list dialog's rows without the widget: adding files and folders without duplicates, keys that never
// repeat, removing, and saving to musiclist.dat with the current track and the two music options.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace core {
class ProgramContext;
}

namespace tools {

class PlayList
{
public:
    struct Row
    {
        QString key; // "音乐" + number
        QString path;
    };

    explicit PlayList(core::ProgramContext& ctx);

    // The rows of the program-wide list, numbered from 1.
    void load();
    const QList<Row>& rows() const { return rows_; }
    // Appends a row unless one has exactly this path; true when appended.
    bool addPath(const QString& path);
    // The files of one choice of the file dialog, appended from the last back to the first. A name typed in the
    // dialog passes its filter as a listed one does: a file whose extension is none of musicExtensions(), or a name
    // that is no file, is not appended; each is returned with why (in the order chosen) for the user to be told.
    QStringList addFiles(const QStringList& paths);
    // Why the path is not taken into the list ("" when it is).
    static QString whyNot(const QString& path);
    // What the user is told of the files refused.
    static QString refusedText(const QStringList& refused);
    // The music files of the folder, then those of each direct subfolder (names sorted). yield runs before each
    // file; the scan ends when stopped() turns true. False when the folder cannot be listed.
    bool addFolder(const QString& folder, const std::function<void()>& yield = nullptr,
                   const std::function<bool()>& stopped = nullptr);
    // Removes the row at index; returns the index to select afterwards (-1 when the list is empty).
    int remove(int index);
    void clear() { rows_.clear(); }

    // OK: musiclist.dat, MusicList, MusicListEmpty and MusicIndex (selected index, 0 when none), then the two
    // options into book.ini and the settings. False, with the file and why in *error, when a file could not be
    // written: a list not written leaves the program's list as it was, options not written leave the settings.
    static QString saveFailedText() { return QStringLiteral("播放列表保存失败："); }
    bool save(int selectedIndex, bool viewLyric, bool randomPlay, QString* error = nullptr);

    static const QString& musicExtensions();
    QString listFilePath() const;

private:
    int nextNumber() const;
    core::ProgramContext& ctx_;
    QList<Row> rows_;
};

} // namespace tools
