/*
 * Turns chapter ids into page paths and builds, changes, writes and checks the pages stored there.
 * A command reads a page into a StoredPage, builds the new text from it with pageFrom, and hands
 * that to writePage; the same StoredPage later serves to detect a change made meanwhile or to put
 * the old bytes back. Replacing a body and changing a title both rest on bodySpan, which separates
 * the chapter's text from the page around it.
 */
#include "chapters/chapterpages.h"

#include "core/storage/chapterfiles.h"
#include "core/storage/fileroutines.h"
#include "core/html/pagetitle.h"
#include "core/text/regex.h"
#include "core/programcontext.h"
#include "core/text/stringroutines.h"
#include "core/text/webroutines.h"
#include "download/chapterpagewriter.h"
#include "download/pagetemplates.h"
#include "download/storedchaptertext.h"

#include <QFile>

namespace chapters {

QString ChapterPages::folder(const core::ProgramContext& ctx, const QString& novelId)
{
    // The id becomes part of a path, so one that is refused, or that holds "..", yields an empty
    // string. Callers have to test for that before they append a file name.
    if (!download::ChapterPageWriter::isSafeNovelId(novelId) || novelId.contains(QLatin1String("..")))
        return QString();
    return ctx.theDir + QStringLiteral("chm/") + novelId;
}

QString ChapterPages::pagePath(const core::ProgramContext& ctx, const QString& novelId, qint64 id)
{
    const QString dir = folder(ctx, novelId);
    return dir.isEmpty() ? QString() : dir + QLatin1Char('/') + QString::number(id) + QStringLiteral(".htm");
}

QString ChapterPages::body(const core::ProgramContext& ctx, const QString& page)
{
    const QString text = download::StoredChapterText(ctx).text(page);
    return text.isEmpty() ? page : text;
}

bool ChapterPages::read(core::ProgramContext& ctx, const QString& path, core::StoredPage& page)
{
    QString why;
    if (core::ReadStoredPage(path, page, &why))
        return true;
    ctx.message(QStringLiteral("章节文件无法读取：") + path + QStringLiteral("（") + why + QStringLiteral("）"),
                core::MessageIcon::Exclamation);
    return false;
}

bool ChapterPages::unchangedSince(core::ProgramContext& ctx, const QString& path, const core::StoredPage& page)
{
    core::StoredPage now;
    if (!read(ctx, path, now))
        return false;
    // Existence is compared as well as the bytes, so a missing page and an empty file count as
    // different. A page that can no longer be read also gives false, with the message coming from
    // read.
    if (now.exists == page.exists && now.bytes == page.bytes)
        return true;
    ctx.message(changedText(), core::MessageIcon::Exclamation);
    return false;
}

namespace {

// Where the body stands: after the first start marker (letter case ignored, as GetBetween takes the body out) up to
// the end marker that follows it. False when the page lacks either.
bool bodySpan(const QString& page, qsizetype& from, qsizetype& to)
{
    static const QString start = QStringLiteral("<!--BookContent Start-->");
    static const QString end = QStringLiteral("<!--BookContent End-->");
    const qsizetype at = core::IndexOfNoCase(page, start, 0);
    to = at < 0 ? -1 : core::IndexOfNoCase(page, end, at + start.size());
    // With the 24-character start marker found at 100, the body begins at 124. When the function
    // returns false, neither position may be used.
    from = at + start.size();
    return to >= 0;
}

// The page with its title elements showing the title, in the body's surroundings only: a heading inside the text
// of the chapter is text.
QString retitled(const QString& page, qsizetype from, qsizetype to, const QString& body, const QString& encodedTitle)
{
    // The left piece still ends with the start marker and the right piece begins with the end
    // marker, so the result can be split the same way again.
    return core::RetitlePage(page.left(from), encodedTitle) + body + core::RetitlePage(page.mid(to), encodedTitle);
}

} // namespace

QString ChapterPages::withBody(const QString& page, const QString& body, const QString& encodedTitle)
{
    qsizetype from = 0;
    qsizetype to = 0;
    if (!bodySpan(page, from, to))
        return QString();
    // Null means "leave the titles alone"; an empty string that is not null would still go through
    // retitling.
    if (encodedTitle.isNull())
        return page.left(from) + body + page.mid(to);
    return retitled(page, from, to, body, encodedTitle);
}

QString ChapterPages::pageFrom(const core::ProgramContext& ctx, const core::StoredPage& frame, const QString& body,
                               const QString& title, bool retitle)
{
    // A null result is the sign that the stored page lacks a marker, and only then is the template
    // used. The template gets the title even when retitle is false.
    const QString page = withBody(frame.text, body, retitle ? core::PlainTextToHtml(title) : QString());
    if (!page.isNull())
        return page;
    QString made = download::PageTemplates::chapterTemplate(ctx);
    // The title goes in after the body, so a body holding "[[title]]" shows the title there too.
    made.replace(QStringLiteral("[[Content]]"), body);
    made.replace(QStringLiteral("[[title]]"), core::PlainTextToHtml(title));
    return made;
}

// The text is encoded once, and those same bytes are written and then compared with the file. The
// error text is filled in only when the caller passed a place for it.
bool ChapterPages::writePage(core::ProgramContext&, const QString& path, const QString& page, core::PageForm stored,
                             QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = download::ChapterPageWriter::writeFailure(path, why);
        return false;
    };
    // pagePath gives an empty path for a refused novel id, so writeChapter with such an id ends
    // here with an error and nothing is written.
    if (path.isEmpty())
        return fail(QStringLiteral("invalid path"));
    const QByteArray bytes = core::EncodePage(page, core::PageFormFor(page, stored));
    QString why;
    if (!core::WriteFileAtomically(bytes, path, &why))
        return fail(why);
    // What is on disk is what was meant, before anything that relies on it (a merge deletes the other pages).
    QFile file(path);
    // By now the new file has replaced the old one, so a failure here does not bring the earlier
    // page back; a caller that kept its StoredPage can do that with restore.
    if (!file.open(QIODevice::ReadOnly) || file.readAll() != bytes)
        return fail(QStringLiteral("the page does not read back as written"));
    return true;
}

bool ChapterPages::restore(const QString& path, const core::StoredPage& page)
{
    // A page that did not exist when it was read is undone by deleting the file, not by writing an
    // empty one.
    return page.exists ? core::WriteFileAtomically(page.bytes, path) : core::DeleteFileIfExists(path);
}

bool ChapterPages::writeChapter(core::ProgramContext& ctx, const QString& novelId, qint64 id, const QString& body,
                                const QString& title, QString* error)
{
    // The blank StoredPage has no content markers, so pageFrom falls through to the chapter
    // template.
    return writePage(ctx, pagePath(ctx, novelId, id), pageFrom(ctx, core::StoredPage(), body, title, true),
                     core::PageForm::Gbk, error);
}

QString ChapterPages::retitle(const QString& page, const QString& title)
{
    qsizetype from = 0;
    qsizetype to = 0;
    // Without both markers the body cannot be told from its surroundings, so title elements are
    // changed throughout the page.
    if (!bodySpan(page, from, to))
        return core::RetitlePage(page, core::PlainTextToHtml(title));
    return retitled(page, from, to, page.mid(from, to - from), core::PlainTextToHtml(title));
}

QStringList ChapterPages::pictureNames(const core::ProgramContext& ctx, const QString& novelId, qint64 id)
{
    const QString dir = folder(ctx, novelId);
    // The map covers the whole novel and a single entry is taken from it, so calling this in a
    // loop builds the map again for each chapter.
    return dir.isEmpty() ? QStringList() : core::ChapterPicturesById(dir, novelId).value(id);
}

} // namespace chapters
