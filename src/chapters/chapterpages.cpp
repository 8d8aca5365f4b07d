#include "chapters/chapterpages.h"

#include "core/chapterfiles.h"
#include "core/fileroutines.h"
#include "core/pagetitle.h"
#include "core/platform/regex.h"
#include "core/programcontext.h"
#include "core/stringroutines.h"
#include "core/webroutines.h"
#include "download/chapterpagewriter.h"
#include "download/pagetemplates.h"


namespace chapters {

QString ChapterPages::folder(const core::ProgramContext& ctx, const QString& novelId)
{
    if (!download::ChapterPageWriter::isSafeNovelId(novelId) || novelId.contains(QLatin1String("..")))
        return QString();
    return ctx.theDir + QStringLiteral("chm/") + novelId;
}

QString ChapterPages::pagePath(const core::ProgramContext& ctx, const QString& novelId, qint64 id)
{
    const QString dir = folder(ctx, novelId);
    return dir.isEmpty() ? QString() : dir + QLatin1Char('/') + QString::number(id) + QStringLiteral(".htm");
}

QString ChapterPages::body(const QString& page)
{
    const QString text =
        core::GetBetween(page, QStringLiteral("<!--BookContent Start-->"), QStringLiteral("<!--BookContent End-->"));
    return text.isEmpty() ? page : text;
}

bool ChapterPages::writePage(core::ProgramContext& ctx, const QString& path, const QString& page, QString* error)
{
    if (path.isEmpty()) {
        if (error)
            *error = QStringLiteral("invalid path");
        return false;
    }
    download::ChapterPageWriter writer(ctx);
    if (writer.writePage(path, page))
        return true;
    if (error)
        *error = writer.error();
    return false;
}

bool ChapterPages::writeChapter(core::ProgramContext& ctx, const QString& novelId, qint64 id, const QString& body,
                                const QString& title, QString* error)
{
    QString page = download::PageTemplates::chapterTemplate(ctx);
    // The title goes in after the body, so a body holding "[[title]]" shows the title there too.
    page.replace(QStringLiteral("[[Content]]"), body);
    page.replace(QStringLiteral("[[title]]"), core::HtmlEncode(title));
    return writePage(ctx, pagePath(ctx, novelId, id), page, error);
}

QString ChapterPages::retitle(const QString& page, const QString& title)
{
    return core::RetitlePage(page, core::HtmlEncode(title));
}

QStringList ChapterPages::pictureNames(const core::ProgramContext& ctx, const QString& novelId, qint64 id)
{
    const QString dir = folder(ctx, novelId);
    return dir.isEmpty() ? QStringList() : core::ChapterPicturesById(dir, novelId).value(id);
}

} // namespace chapters
