// The stored page of one chapter as the list-editing commands see it: its path, its body between the content
// markers, a new page from the chapter template, a new title, and the picture files that belong to it.
#pragma once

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

    // The text between the content markers; the whole page when that is empty.
    static QString body(const QString& page);

    // The chapter template with the body and the HTML-encoded title, written atomically (GBK, &#NNNN; for what GBK
    // lacks). A body that looks like a whole page still goes inside the template. False, with error, on failure.
    static bool writeChapter(core::ProgramContext& ctx, const QString& novelId, qint64 id, const QString& body,
                             const QString& title, QString* error = nullptr);
    // Writes a page text as it stands.
    static bool writePage(core::ProgramContext& ctx, const QString& path, const QString& page,
                          QString* error = nullptr);

    // The page with every title element showing the title (HTML-encoded, taken literally).
    static QString retitle(const QString& page, const QString& title);

    // Bare names of the chapter's picture files ("<NovelID>_<id>_…"), sorted.
    static QStringList pictureNames(const core::ProgramContext& ctx, const QString& novelId, qint64 id);
};

} // namespace chapters
