// Writes chapter pages into the chapter store (<data>/chm/<NovelID>/<id>.htm) and answers the chapter-id queries.
#pragma once

#include "core/storage/fileroutines.h"

#include <QByteArray>
#include <QString>

namespace core {
class ProgramContext;
}

namespace download {

class ChapterPageWriter
{
public:
    explicit ChapterPageWriter(core::ProgramContext& ctx);

    // The novel of the running download; an empty NovelID given to WriteNovelFile means this one.
    QString CurNovelID;

    // Writes chapter `id` of the novel: the text wrapped in the chapter template (title HTML-encoded) unless it
    // already is a whole page. An empty NovelID becomes CurNovelID (also in the caller's variable). With the setting
    // `charset` "big5" and an empty `charset` argument the argument becomes "big5" and what the page shows a reader
    // (its text and title, never the template's markup) is turned into traditional characters. A big5 page is written
    // as UTF-16LE with BOM, every other one as GBK with the characters GBK lacks as &#NNNN; (as UTF-8 when the page
    // declares UTF-8). A new file is written aside and moved into place whole (a failed write leaves none); a file
    // there already is replaced atomically: on failure the previous file stays and false is returned (error()).
    bool WriteNovelFile(qint64 id, const QString& html, const QString& title, QString& NovelID, QString& charset);

    // The bytes WriteNovelFile writes, from the chapter template and the `charset` setting alone (any thread may
    // make them): big5 as UTF-16LE with BOM in traditional characters, else GBK with &#NNNN; for what GBK lacks.
    // `charset` as WriteNovelFile takes it (empty: by the setting).
    static QByteArray chapterFileBytes(const QString& chapterTemplate, const QString& html, const QString& title,
                                       const QString& charsetSetting, QString& charset);

    // The page text chapterFileBytes encodes: its script and declaration as the charset and the setting make them.
    static QString chapterPage(const QString& chapterTemplate, const QString& html, const QString& title,
                               const QString& charsetSetting, QString& charset);
    // A chapter page made anew over one stored in `stored` (a text put in the template again, a converted page):
    // chapterPage, and the form it is written in. Big5 is UTF-16; gb2312 is GBK unless the page declares UTF-8;
    // any other page keeps its stored form as PageFormFor does, so a page changes form only where a charset says so.
    struct RemadePage
    {
        QString text;
        core::PageForm form = core::PageForm::Gbk;
    };
    static RemadePage remadePage(const QString& chapterTemplate, const QString& html, const QString& title,
                                 const QString& charsetSetting, QString& charset, core::PageForm stored);

    // The page WriteNovelFile writes (before its charset handling): the text in the template, or the text itself.
    static QString wrapChapter(const QString& chapterTemplate, const QString& html, const QString& title);
    // True when the text already is a whole page (it is then written without the template).
    static bool isWholePage(const QString& html);

    // The highest chapter id + 1 that the database will hand out next (deleted ids are never reused), 1 for an
    // empty table; -1 when the query failed.
    qint64 NextContentId();
    // The highest chapter id, 0 for an empty table; -1 when the query failed.
    qint64 MaxContentId();

    // <data>/chm/<NovelID>, empty for an id that could leave the chapter store ("", "..", separators).
    QString novelFolder(const QString& novelId) const;
    QString chapterFilePath(const QString& novelId, qint64 id) const;
    static bool isSafeNovelId(const QString& novelId);

    // Writes a page atomically in the form (core::EncodePage: in GBK &#NNNN; for what GBK lacks). False (and error())
    // on failure, the previous file then stays.
    bool writePage(const QString& path, const QString& page, core::PageForm form = core::PageForm::Gbk);

    QString error() const { return error_; }
    // Why the last write failed, without the file's name (the system's words, a full disk named as such).
    QString writeError() const { return why_; }
    // The message of a chapter file that could not be written.
    static QString writeFailure(const QString& path, const QString& why);
    // The message of a new chapter whose file could not be written: its row is undone and its id with it (the next
    // chapter gets the same one), so the chapter is named, not a file that belongs to none.
    static QString newChapterFailure(const QString& title, const QString& why);

private:
    bool writeBytes(const QString& path, const QByteArray& bytes);

    core::ProgramContext& ctx_;
    QString error_;
    QString why_;
};

} // namespace download
