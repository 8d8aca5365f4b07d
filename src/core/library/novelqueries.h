// The novel and chapter queries and writers that the windows and engines share instead of writing the SQL each
// time. Every value is bound; every routine reports a failed statement through the connection's message sink and
// returns a result its caller can test.
#pragma once

#include "core/storage/novelrecord.h"

#include <QString>

namespace core {

class ProgramContext;

// Fills the record from book_novel. The record's NovelID takes the argument at once; when there is no such row
// (or the query failed) every other field keeps its value and false is returned.
bool LoadNovelRecord(ProgramContext& ctx, const QString& novelId, NovelRecord& record);
// BaseUrl and SiteRoot as LoadNovelRecord derives them from a contents address (https keeps its scheme).
QString NovelBaseUrl(const QString& listUrl);
QString NovelSiteRoot(const QString& listUrl);

QString GetNovelName(ProgramContext& ctx, const QString& novelId);     // "" when none
// Whether the library holds a novel; true when the query failed (nothing is said of a library that was not read).
bool LibraryHasNovels(ProgramContext& ctx);
QString GetTypeCode(ProgramContext& ctx, const QString& categoryName); // "" when none
QString GetNeedDelUrl(ProgramContext& ctx, const QString& novelId);    // "" when none

// Six or more digits, nothing else: the only form of NovelID that names a file or folder (a restored or damaged
// database may hold anything).
bool IsWellFormedNovelID(const QString& novelId);
// <data>/chm/<id>; the empty text for an id that is not well formed, so no path leaves chm/.
QString NovelFolderPath(const ProgramContext& ctx, const QString& novelId);

// The next free novel id: the numeric maximum + 1, skipping ids whose chm/<id> folder or bookcase entry still
// exists (a novel deleted without its files); at least six digits, zero-padded. Empty when the query failed.
QString NewNovelID(ProgramContext& ctx);

qint64 NextNovelDisplayOrder(ProgramContext& ctx, const QString& code);       // over all novels when code is ""
qint64 NextNovelDisplayOrderInType(ProgramContext& ctx, const QString& code); // always within the code
qint64 NextChapterDisplayOrder(ProgramContext& ctx, const QString& novelId);
qint64 MaxChapterDisplayOrder(ProgramContext& ctx, const QString& novelId);
qint64 MaxVolumeDisplayOrder(ProgramContext& ctx, const QString& novelId, const QString& volume);
qint64 ChapterOrderById(ProgramContext& ctx, qint64 chapterId);
QString ChapterTitleById(ProgramContext& ctx, qint64 chapterId); // "" when none
qint64 ChapterOrderByComeFrom(ProgramContext& ctx, const QString& address, const QString& novelId);

// Adds the novel row; the record's Displayorder becomes the next in its category. False when the insert failed.
bool InsertNovel(ProgramContext& ctx, NovelRecord& record, const QString& code);
// Adds the chapter row (unread, dated now) and returns its id; 0 when the insert failed. Moves no other chapter.
qint64 InsertChapter(ProgramContext& ctx, const ChapterRecord& record);
// Puts the novel's contents page on the bookcase, or renames and re-authors its existing entry (keeping its
// category). False when a statement failed.
bool AddToBookcase(ProgramContext& ctx, const QString& code, const NovelRecord& record);
// The bookcase path of a novel's contents page.
QString BookcasePath(const ProgramContext& ctx, const QString& novelId);
// Exchanges two category codes in the categories, the novels and the bookcase, in one transaction: all or nothing.
bool SwapTypeCodes(ProgramContext& ctx, const QString& a, const QString& b);

} // namespace core
