// Find, replace and clean-up over the chapters of one novel: the engine behind the chapter find-and-replace window.
// The window hands it the ids of the chapter list rows and its inputs; each chapter's row and page are read when the
// run reaches it, changed in memory and written back before the next one (the text replace reaches a block of pages
// at once, each on one of several threads, unless a caller turns between chapters), so what another command changed
// before then is what the run works on. A row changed between the run's read and its write is left and named. A run may go
// on beside the window thread (ChapterToolRun): then what only that thread may do (tell a failure, rewrite the
// contents page) is kept for it.
#pragma once

#include "core/library/gonechapters.h"
#include "core/storage/fileroutines.h"
#include "download/storedchaptertext.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace core {
class Database;
class PageWordSearch;
class PictureUse;
class ProgramContext;
}

namespace editor {

struct ChapterRow
{
    qint64 id = 0;
    QString title;
    QString address;
    QString volume;
    bool selected = false;
};

enum class Target { Text, Title, Volume, ComeFrom };

struct ToolInputs
{
    QString findText, replaceText; // plain mode
    QString left, right, replText; // between-markers mode
    QString regExp, replace;       // expression mode
    Target target = Target::Text;
    bool all = false; // every row, else the selected ones
};

// What a run beside the window thread leaves for that thread.
struct RunEffects
{
    QStringList failures;         // the texts to tell, one per failed write
    bool listPageChanged = false; // titles or volume names changed: the contents page is written again
    bool rowsChanged = false;     // chapter rows were changed (titles, volume names, addresses): the list shows them
    bool isEmpty() const { return failures.isEmpty() && !listPageChanged && !rowsChanged; }
};

class ChapterTextTool
{
public:
    enum Kind { RemovePictures = 3, CentrePictures = 4, ZoomPictures = 5, ClearContent = 6 };
    // The runs of the window, each over the rows it is given.
    enum class Operation { Find, ReplaceText, ReplaceIn, RemoveSmallPictures };

    explicit ChapterTextTool(core::ProgramContext& ctx);
    ~ChapterTextTool();

    ToolInputs inputs;
    // Set while a run goes on; cleared by Stop (or by another run's end), which ends the run before its next
    // chapter. Both flags may be changed from the window thread while the run goes on beside it.
    std::atomic<bool> bIsRunning{false};
    std::atomic<bool> bIsClosing{false};
    // Called on the run's thread before each chapter it changes (and once before the first of a run over all
    // chapters). The window leaves it unset: its runs go on beside it.
    std::function<void()> yield;
    // Called on the run's thread once a replace in the rows' fields has read a row and before it writes from what it
    // read (a test changes the row there, as another command may at that moment).
    std::function<void(qint64 id)> rowRead;
    // Progress of a run over all chapters, 0 to 100, on the run's thread.
    std::function<void(int)> progress;
    // The rows a run has done so far, of how many, and how many of them it changed (page or columns; read from any
    // thread).
    int rowsDone() const { return done_.load(); }
    int rowsToDo() const { return toDo_.load(); }
    int rowsChanged() const { return changed_.load(); }
    // The titles of the chapters a run left because another command held their pages (the HTML editor, a split
    // waiting for its answer), since the last call.
    QStringList takeLeftOpen();
    // What the user is told of them.
    static QString leftOpenMessage(const QStringList& titles);
    // The titles of the chapters whose rows another command changed between the run's read and its write, which the
    // run left as that command made them, since the last call.
    QStringList takeChangedMeanwhile();
    static QString changedMeanwhileMessage(const QStringList& titles);
    // The names of the chapters a run found moved to another novel or deleted when it reached them, which it passed
    // over, since the last call.
    QStringList takeGone() { return gone_.take(); }
    // What a run that is over says of the chapters it left (nothing when it left none): those held by a command,
    // changed meanwhile, or moved away or deleted.
    QString leftMessage();

    // Takes the chapter templates the next run reads pages without body markers by (PageTemplates::
    // knownChapterTemplates): on the window thread before a run beside it; a run that finds none taken takes them.
    void takeTemplates();
    // Runs the operation over the rows on the calling thread, bIsRunning set by the caller; `mode` is the find mode
    // or the kind of replace. The rows are read and written through `rowsDb`, a connection of the calling thread's
    // (null: the program's own, on the window thread). Returns whether it went through (not cut short); a find's
    // result page in *page.
    bool run(Operation operation, int mode, QList<ChapterRow>& rows, const QString& novelId, QString* page = nullptr,
             core::Database* rowsDb = nullptr);
    // While set, the stores and messages of a run are kept for the window thread (takeEffects), which applies them.
    void setBeside(bool beside) { beside_ = beside; }
    RunEffects takeEffects();
    // On the window thread: stores the columns, tells the failures, writes the contents page again.
    void applyEffects(const RunEffects& effects, const QString& novelId);
    // Shows the expression's error and returns true when an expression-mode run must not start.
    bool refuseExpression(int mode);
    // Tells a failure: at once, or kept for the window thread while the run goes on beside it.
    void tell(const QString& failure);
    core::ProgramContext& context() const { return ctx_; }

    // Hit texts of one chapter; empty when there is none.
    QString FindTextInChapter(const ChapterRow& row, const QString& novelId) const;
    QString FindPatternInChapter(const ChapterRow& row, const QString& novelId, int mode) const;
    // Runs the find over the rows and writes find.htm; returns its path, or "" when the run was cut short.
    QString FindInChapters(const QList<ChapterRow>& rows, const QString& novelId, int mode);
    QString resultPage(const QString& hits) const;

    // Confirmation texts of the runs (the caller asks Yes/No before starting).
    QString replaceTextConfirm(int kind) const;
    QString replaceInConfirm(int kind) const;
    QString smallPicturesConfirm() const;

    // Runs over the rows on the window thread; each row's title, address and volume name are read when the run
    // reaches it, and rows hold what the run read and wrote. False when cut short.
    bool ReplaceTextInChapters(QList<ChapterRow>& rows, const QString& novelId, int kind);
    bool ReplaceInChapters(QList<ChapterRow>& rows, const QString& novelId, int kind);
    bool RemoveSmallPicturesInChapters(const QList<ChapterRow>& rows, const QString& novelId);

    // The row holds the chapter's fields as read when the run reached it; a field is written only while it still
    // holds that (else the row is left and named).
    void ReplaceTextInChapter(ChapterRow& row, const QString& novelId, int kind);
    void ReplaceInChapterFile(const ChapterRow& row, const QString& novelId, const QString& left, const QString& right,
                              const QString& replacement, int kind);
    void RemoveSmallPictures(const QString& novelId, qint64 id);

    // "正则表达式有误" for an expression that does not compile, else "". A run in expression mode starts only
    // without it, so a wrong expression is never taken for "no match".
    static QString expressionError(const QString& pattern);

    // The mark of a picture that zooms with Ctrl and the mouse wheel in the pane.
    static QString zoomAttribute() { return QStringLiteral("data-pv-zoom"); }
    static QString toHalfWidth(const QString& text);
    static QString toFullWidth(const QString& text);

    QString pagePath(const QString& novelId, qint64 id) const;
    // The page of chapter `id` in a novel's folder ("" when there is no folder).
    static QString pageIn(const QString& folder, qint64 id);

private:
    // The pictures `names` that page `id` (just written as `page`) no longer shows go, unless another page of the
    // novel still shows them.
    void dropPictures(const QString& novelId, qint64 id, const QString& page, const QStringList& names);
    // Rewrites the novel's contents page; a failure is told.
    void writeListPage(const QString& novelId);
    // Writes a changed page in its form; a failure is told. `mode`: the page's st_mode as just read (0: unknown).
    bool writePage(const QString& page, const QString& path, core::PageForm form, unsigned mode = 0);
    QStringList takeNames(QStringList& names);
    // Writes `value` into the row's column only while the column still holds `read`, the value the run read; false
    // when another command changed it meanwhile (the row is named) or the write failed (told).
    bool storeColumn(const ChapterRow& row, Target column, const QString& read, const QString& value);
    // Reads the row's title, address and volume name as the library holds them now; false when the row is no longer
    // one of the novel's (deleted, merged or moved away meanwhile).
    bool readRow(ChapterRow& row, const QString& novelId) const;
    // The page's bytes when they may hold the find text (read into a buffer the run reuses); null when they cannot.
    const QByteArray* pageBytesHolding(const QString& path) const;
    // The search of the find text, made again when the text has changed.
    const core::PageWordSearch& wordSearch() const;
    // The lines of a page that hold the find text in what it shows, as the result page lists them under the
    // chapter's title; none when it does not hold it (any thread).
    std::optional<QString> hitLines(const QByteArray& bytes) const;
    // The result page's heading of a chapter that holds it.
    static QString hitHead(const ChapterRow& row);
    // found[k] for the rows from..to-1 in scope: hitLines of the page, read on several threads; the pages whose
    // bytes cannot hold the text are not decoded; unread[k] is set where the page could not be read.
    void searchPages(const QList<ChapterRow>& rows, const QString& novelId, qsizetype from, qsizetype to,
                     std::vector<std::optional<QString>>& found, std::vector<char>& unread) const;

    // What a text replace did with one page, on whichever thread did it.
    struct PageRewrite
    {
        enum class Kind { NotReached, Unchanged, Written, Held, Missing, Failed };
        Kind kind = Kind::NotReached;
        QString failure; // of a failed write, as the user is told it
    };
    // Replaces the find text in what the page at `path` shows, reading it into `buffer` (any thread; the templates
    // taken). With `claim` the page is claimed for the read and the write and left whole when a command holds it.
    PageRewrite rewritePageText(const QString& path, QByteArray& buffer, bool claim) const;
    // On the run's thread: counts and names what the page's rewrite did.
    void settlePage(const ChapterRow& row, const QString& novelId, const PageRewrite& done);
    // The text replace over the pages of the rows in scope, several pages at once.
    bool replacePagesRun(const QList<ChapterRow>& rows, const QString& novelId);
    // The counts of a run set to nothing, and the rows to do counted.
    void beginRows(const QList<ChapterRow>& rows, const QString& novelId);

    QString findRun(const QList<ChapterRow>& rows, const QString& novelId, int mode);
    bool replaceTextRun(QList<ChapterRow>& rows, const QString& novelId, int kind);
    bool replaceInRun(QList<ChapterRow>& rows, const QString& novelId, int kind);
    bool smallPicturesRun(const QList<ChapterRow>& rows, const QString& novelId);

    QString scopeWord() const;
    // Runs `step` over the novel's rows in scope. When the step changes pages, a row whose page a command holds (the
    // HTML editor, a split) is left whole (page and columns) and its title noted; a row whose page is not there and
    // that is no longer the novel's (moved away or deleted meanwhile) is passed over and named.
    bool runRows(const QList<ChapterRow>& rows, const QString& novelId, const std::function<void(int)>& step,
                 bool closingEndsAtOnce, bool changesPages);

    // The chapter's text in a page of the run: by its markers, or by the template a page without them was written
    // from (taken once per run).
    const download::StoredChapterText& storedText() const;
    mutable std::optional<download::StoredChapterText> storedText_;

    core::ProgramContext& ctx_;
    std::atomic<int> done_{0};
    std::atomic<int> toDo_{0};
    std::atomic<int> written_{0}; // pages and columns the run wrote
    std::atomic<int> changed_{0};
    QStringList leftOpen_;         // under effectsMutex_
    QStringList changedMeanwhile_; // under effectsMutex_
    // The chapters the run found gone from its novel, and the verb its last words name them with.
    core::GoneChapters gone_;
    QString doing_ = QStringLiteral("处理");
    // The connection the run reads and writes rows through, on the run's thread (null: the program's own).
    core::Database* rowsDb_ = nullptr;
    core::Database& rowsDb() const;
    bool listChanged_ = false; // the run changed a title or volume name the contents page lists
    bool beside_ = false;
    QMutex effectsMutex_;
    RunEffects effects_;
    mutable std::unique_ptr<core::PageWordSearch> search_;
    mutable QByteArray buffer_;
    mutable unsigned bufferMode_ = 0; // the st_mode of the page in buffer_
    // The run's step reads each page itself and names a chapter whose page has gone (the text replace): no separate
    // look for the page before it.
    bool stepFindsGone_ = false;
    // What the novel's pages show, read once per run at its first picture removed.
    std::unique_ptr<core::PictureUse> pictureUse_;
    // The pictures a run's step leaves to remove once its page is released.
    std::function<void()> afterPage_;
    QString pictureFolder_;
};

} // namespace editor
