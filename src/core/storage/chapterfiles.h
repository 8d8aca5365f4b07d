// The files of one chapter in its novel's folder: its page "<id>.htm" and its pictures "<NovelID>_<id>_…", found
// for many chapters with one listing of the folder, and moved to another novel's folder together.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace core {

// The chapter id a picture file name belongs to ("<NovelID>_<id>_…", or "<NovelID>_<id>b_…" for a background), 0
// when it is none of that novel's.
qint64 ChapterPictureId(const QString& fileName, const QString& novelId);
// The id of a chapter page name ("<id>.htm"), 0 for any other name.
qint64 ChapterPageId(const QString& fileName);
// Every picture of the novel's chapters in the folder by chapter id, names sorted: one listing for all.
QHash<qint64, QStringList> ChapterPicturesById(const QString& folder, const QString& novelId);

// The picture files a page shows from its own folder: the src of its img tags and the background of any tag, where
// the value is a bare file name (no folder, scheme, query or ".."), in page order, each once.
QStringList PagePictureNames(const QString& page);
// The same references one by one, in page order and as often as the page makes them; backgrounds only when asked.
QStringList PagePictureReferences(const QString& page, bool backgrounds);
// The pictures of the chapters in the folder by id: the files named for each chapter (as ChapterPicturesById) and
// the files its page references by a bare name (PagePictureNames) that exist in the folder, whatever novel's name
// they carry, so a chapter moved to another novel and back still finds its own. Pages are read through the page
// reader, from `otherPageFolder` where the folder has none (a move cut short may have taken the page ahead).
QHash<qint64, QStringList> ChapterPictureFiles(const QString& folder, const QString& novelId, const QList<qint64>& ids,
                                               const QString& otherPageFolder = QString());

// Moves a chapter's page and pictures from one novel folder to another; nothing in the target is replaced. A page
// the target already holds under the chapter's name fails the move. The pictures of `copies` (another page of the
// source still shows them) are copied, not moved. A picture the target already holds stays in the source when the
// two differ or it is to be copied; otherwise the source's goes (a copy went ahead). Done again after an
// interruption, it moves what is left. False, with *failed naming the file, when a file could not be moved or
// copied: what it moved is then back in place, and what it copied is gone from the target.
bool MoveChapterFiles(const QString& from, const QString& to, qint64 id, const QStringList& pictures,
                      QString* failed = nullptr, const QStringList& copies = {});

// Removes a chapter's page and pictures from the folder (missing ones count as removed).
void RemoveChapterFiles(const QString& folder, qint64 id, const QStringList& pictures);

} // namespace core
