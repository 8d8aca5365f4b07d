// The stored page of one chapter as the list-editing commands see it: its path, its body between the content
// markers, a new page from the chapter template, a new title, and the picture files that belong to it.
#pragma once

#include "core/storage/fileroutines.h"

#include <QString>
#include <QStringList>

namespace core {
class ProgramContext;
}

namespace chapters {

class ChapterPages
{
public:
    // <data>/chm/<NovelID>; empty for an id that could leave the chapter store.
    static QString folder(const core::ProgramContext& ctx, const QString& novelId);
    static QString pagePath(const core::ProgramContext& ctx, const QString& novelId, qint64 id);

    // The chapter's text: between the content markers, or where the template of a page without them put it
    // (download::StoredChapterText); the whole page when that is empty.
    static QString body(const core::ProgramContext& ctx, const QString& page);

    // Reads a chapter's page for a command that changes or removes it (core::ReadStoredPage). A page that exists but
    // cannot be read is named in a message and gives false: the command stops rather than take it for empty.
    static bool read(core::ProgramContext& ctx, const QString& path, core::StoredPage& page);

    // After a command's question: false, after a message, when the page is no longer as `page` read it before the
    // question (a writer outside the program's holds changed it meanwhile); the command then writes nothing.
    static bool unchangedSince(core::ProgramContext& ctx, const QString& path, const core::StoredPage& page);
    static QString changedText() { return QStringLiteral("章节内容在确认期间已被改变，本次没有处理，请重新操作。"); }

    // The page with the text between its content markers replaced and, when `encodedTitle` is not null, its title
    // elements showing that title; a null string when the page lacks a marker.
    static QString withBody(const QString& page, const QString& body, const QString& encodedTitle = QString());
    // The page of a chapter made from a stored one (merge, split): the stored page with the new body, and the title
    // when `retitle`, so its form, declaration, style and script stay; the chapter template filled with body and
    // title when the stored page has no content markers.
    static QString pageFrom(const core::ProgramContext& ctx, const core::StoredPage& frame, const QString& body,
                            const QString& title, bool retitle);

    // The chapter template with the body and the HTML-encoded title, written atomically (GBK, &#NNNN; for what GBK
    // lacks). A body that looks like a whole page still goes inside the template. False, with error, on failure.
    static bool writeChapter(core::ProgramContext& ctx, const QString& novelId, qint64 id, const QString& body,
                             const QString& title, QString* error = nullptr);
    // Writes a page text as it stands, in the form a page read in `stored` keeps (core::PageFormFor), and reads it
    // back: false, with error, when it was not written or does not read back as written.
    static bool writePage(core::ProgramContext& ctx, const QString& path, const QString& page,
                          core::PageForm stored = core::PageForm::Gbk, QString* error = nullptr);
    // Puts a page back as it was read: its bytes, or no file when there was none.
    static bool restore(const QString& path, const core::StoredPage& page);

    // The page with every title element around the body showing the title (HTML-encoded, taken literally).
    static QString retitle(const QString& page, const QString& title);

    // Bare names of the chapter's picture files ("<NovelID>_<id>_…"), sorted.
    static QStringList pictureNames(const core::ProgramContext& ctx, const QString& novelId, qint64 id);
};

} // namespace chapters
