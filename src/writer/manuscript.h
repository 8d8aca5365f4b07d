// The manuscript of one novel as the workspace edits it: its chapters grouped into volumes, new volumes and chapters
// with default names, renaming, moving, deleting, and a chapter's text loaded from and saved to its page.
#pragma once

#include "core/storage/editedpages.h"
#include "core/storage/fileroutines.h"
#include "download/chapterpagewriter.h"
#include "writer/workspacetext.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

namespace core {
class ProgramContext;
}

namespace writer {

// One run of chapters sharing a volume name, as the tree shows it.
struct ManuscriptVolume
{
    QString name;
    QVector<qint64> ids;
    QStringList titles;
};

class Manuscript
{
public:
    Manuscript(core::ProgramContext& ctx, const QString& novelId);

    const QString& NovelID() const { return novelId_; }

    // The chapters in reading order, grouped: an empty volume joins the chapter before; leading chapters without a
    // volume form "正文"; a name that returns after another volume starts a new group.
    QVector<ManuscriptVolume> loadVolumes();

    // The next default names: the prefix and one more than the largest number after it in this novel.
    QString GetMaxVolumeNumber();
    QString GetMaxTitleNumber();

    // Creates a volume after every chapter of the novel with its first chapter; returns the chapter's id (0 when the
    // insert failed) and the names it got.
    qint64 newVolume(QString& volumeName, QString& title);
    // Adds a chapter at the end of a volume group. chapterIds are the group's chapters; precedingId the last chapter
    // before the group (0 when none), used when the group is empty. Returns the id, 0 when the insert failed.
    qint64 newChapter(const QString& volumeName, const QVector<qint64>& chapterIds, qint64 precedingId, QString& title);

    // Renames the volume of exactly these chapters (the group's own rows, whatever their stored volume).
    bool renameVolume(const QVector<qint64>& chapterIds, const QString& newName);
    bool renameChapter(qint64 id, const QString& title);
    // Exchanges the reading places of two chapters.
    bool swapChapters(qint64 id1, qint64 id2);
    // Deletes a chapter's row and then its page, with the pictures no other page shows.
    bool DeleteChapter(qint64 id);

    // The chapter's text as the editor holds it ("\n" line ends); "" for a missing or empty page. What the text
    // cannot show (pictures, tables, bookmark flags) stands in it as marks (WorkspaceText), kept for the save.
    QString loadChapterText(qint64 id);
    // Writes the editor's text into the chapter's page and then stores its length (the text without marks). The
    // marks of the chapter last loaded go back into the page as the objects they stand for; a picture the page no
    // longer shows goes unless another page shows it. A loaded page that a writer holding nothing changed since is
    // not written over (changedText()). False (and error()) when the page could not be written; the stored length
    // then stays.
    bool saveChapter(qint64 id, const QString& text, const QString& title);
    // What a save of the text into chapter `id` would drop of its page: the objects whose marks the text no longer
    // holds and the formatting plain text cannot keep, as a question to ask first; "" when it drops nothing.
    QString dropQuestion(qint64 id, const QString& text) const;
    QString error() const { return error_; }
    static QString changedText()
    {
        return QStringLiteral("章节页面在载入后已被其他操作或程序改变，本次没有保存；请复制正文后重新载入该章节。");
    }

    // True once the chapter list changed (a volume or chapter added, renamed, moved or deleted) since the contents
    // page was last written.
    bool contentsChanged() const { return contentsChanged_; }
    // Writes the novel's contents page List.htm again when the chapter list changed, so the main window and later
    // e-books show the workspace's names. False (and error()) when it could not be written.
    bool WriteListPageIfChanged();

    // Plain text to the page's body and back; "&" is encoded too, so typed entities survive.
    static QString textToHtml(const QString& text);
    static QString htmlToEditorText(const QString& page);

private:
    QString nextName(const QString& column, const QString& prefix);
    qint64 insertChapter(const QString& title, qint64 order, const QString& volume);
    qint64 displayOrder(qint64 id);

    // Passes a change's result through, noting that the chapter list changed when it succeeded.
    template <typename T> T changed(T result)
    {
        contentsChanged_ = contentsChanged_ || bool(result);
        return result;
    }

    core::ProgramContext& ctx_;
    QString novelId_;
    download::ChapterPageWriter pages_;
    // The chapter last loaded and what its text keeps of its page; the page as it was read, held while loaded.
    qint64 loadedId_ = 0;
    WorkspaceText loaded_;
    core::StoredPage loadedPage_;
    std::unique_ptr<core::EditedPages::Hold> held_;
    QString error_;
    bool contentsChanged_ = false;
};

} // namespace writer
