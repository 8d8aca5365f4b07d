// Writes a novel's generated pages: the contents page List.htm, the volume pages vol<N>.htm and the full-text page
// all.htm, from the active style's templates.
#pragma once

#include <QString>
#include <QVector>

#include <algorithm>

namespace core {
class Database;
class ProgramContext;
struct NovelRecord;
} // namespace core

namespace download {

class ChapterPageWriter;

class NovelPageWriter
{
public:
    // One chapter as the contents page lists it.
    struct ChapterEntry
    {
        qint64 id = 0;
        QString title;
        QString volume;
    };

    NovelPageWriter(core::ProgramContext& ctx, ChapterPageWriter& pages);

    // Rewrites List.htm of the novel from its stored chapters (in display order) and the record's name, author,
    // synopsis and cover. A cover inside the novel's own folder is cut to its bare file name, also in the record.
    // False when the chapters could not be read or the page not written (the previous page then stays).
    bool WriteListPage(core::NovelRecord& novel);
    // What changed in the rows since the page was last written: anything, or only chapters stored after the last.
    enum RowsChange { AnyChange, NewChaptersAppended };
    // The same at the end of a run (a task): the rows are read on a connection of their own and the page made and
    // written on a worker, while the run waits without holding the window thread (a long novel's page is hundreds of
    // milliseconds of work). Outside a task, or on a library kept in memory, as WriteListPage. After
    // NewChaptersAppended, a page on disk that is the one the rows before them make (its head and tail as they
    // would be written now, as many rows as precede the new chapters, the last of them the chapter before the
    // first new one) is made longer by the new chapters' rows alone: the same bytes as the whole page written again.
    // Such a page that holds every row already is left as it is.
    bool WriteListPageAside(core::NovelRecord& novel, RowsChange change = AnyChange);
    // Why the last contents page was not written ("" after one that was).
    QString error() const { return error_; }

    // The rows of the chapter table: volume headings and rows of `perLine` cells.
    static QString listRows(const QVector<ChapterEntry>& chapters, int perLine, bool volumeLinks);
    // The rows made one chapter after another. A table's rows end with its last cell (a row is closed only when
    // it is full or a volume follows), so the rows of further chapters continue the markup of those before them.
    class ListRows
    {
    public:
        ListRows(int perLine, bool volumeLinks, qsizetype chapters);
        void add(const ChapterEntry& chapter) { add(chapter.id, chapter.title, chapter.volume); }
        void add(qint64 id, QStringView title, QStringView volume);
        QString take() { return std::move(out_); }
        // The markup made so far, to be taken piece by piece (emptied, its room kept for the next rows).
        QString& markup() { return out_; }
        // Where a table that has `cells` chapters ends: `headings` volume headings, the last for `volume`, and
        // `column` cells after it.
        void continueAfter(qsizetype cells, int headings, const QString& volume, qint64 column);

    private:
        void heading(QStringView name);
        int rowsPerGroup() const { return std::max(1, 100 / perLine_); }
        int perLine_;
        bool volumeLinks_;
        QString width_, emptyCell_, cellStart_, out_, previous_;
        int volumeNumber_ = 0;
        qint64 column_ = 0;
        qsizetype count_ = 0;
    };
    // The contents page from a template (placeholders replaced in the fixed order).
    QString listPage(const QString& listTemplate, const QString& rows, const QString& novelId, const QString& name,
                     const QString& author, const QString& brief, QString& bookImg) const;
    static QString listPageText(const QString& listTemplate, const QString& theDir, const QString& rows,
                                const QString& novelId, const QString& name, const QString& author,
                                const QString& brief, QString& bookImg);

    // vol<N>.htm: the chapter template titled "分卷阅读<N>-<volume>", its Prior/Next links pointing at the
    // neighbouring volume pages (List.htm before the first and after the last).
    bool WriteVolumePage(const QString& text, const QString& volumeName, const QString& NovelID, int volumeNumber,
                         bool isLast);
    // The text of that page.
    QString volumePage(const QString& text, const QString& volumeName, int volumeNumber, bool isLast) const;
    // all.htm: the chapter template titled "全文阅读".
    bool WriteFullTextPage(const QString& text, const QString& NovelID);

private:
    // What a contents page is made from besides its rows, taken on the window thread.
    struct ListPageJob
    {
        QString novelId, folder, listTemplate, theDir, name, author, brief, bookImg;
        int perLine = 2;
        bool volumeLinks = false;
        RowsChange change = AnyChange;
        QString error;
    };
    ListPageJob listPageJob(core::NovelRecord& novel) const;
    // WriteListPage on this thread, after `change`.
    bool writeListPageHere(core::NovelRecord& novel, RowsChange change);
    // `written`, after the window has heard of a contents page written (ProgramContext::listPageWritten) and the
    // record of contents pages behind their rows says what came of it (`generation`: the mark read before the rows).
    bool told(const core::NovelRecord& novel, bool written, qint64 generation, const QString& error);
    // Reads the rows through `db`, makes the page and writes it: on any thread, touching only the job and the file.
    static bool writeListPage(ListPageJob& job, core::Database& db);
    // The page on disk made longer by the rows of the chapters after its last (see WriteListPageAside); false
    // when it is not the page to continue, or on any failure: the whole page is written then.
    static bool appendListPage(ListPageJob& job, core::Database& db, const QString& path);
    // The whole page written as its rows are read and made, a piece at a time. NotThisWay for a template or rows
    // that the placeholders' filling reaches into (the page is then made whole).
    enum class Streamed { Written, Failed, NotThisWay };
    static Streamed writeListPageInPieces(ListPageJob& job, core::Database& db, const QString& path);

    core::ProgramContext& ctx_;
    ChapterPageWriter& pages_;
    QString error_;
};

} // namespace download
