// Find, replace and clean-up over the chapters of one novel: the engine behind the chapter find-and-replace window.
// The window hands it a snapshot of the chapter list rows and its inputs; each chapter is read from its page, changed
// in memory and written back before the next one.
#pragma once

#include "core/fileroutines.h"

#include <QList>
#include <QString>

#include <functional>

namespace core {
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

class ChapterTextTool
{
public:
    enum Kind { RemovePictures = 3, CentrePictures = 4, ZoomPictures = 5, ClearContent = 6 };

    explicit ChapterTextTool(core::ProgramContext& ctx) : ctx_(ctx) {}

    ToolInputs inputs;
    bool bIsRunning = false;
    bool bIsClosing = false;
    // Called before each chapter of a run over all chapters (and once before the first); the window processes events.
    std::function<void()> yield;
    // Progress of a run over all chapters, 0 to 100.
    std::function<void(int)> progress;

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

    // Runs over the rows; rows may be changed in place (titles, volumes, addresses). False when cut short.
    bool ReplaceTextInChapters(QList<ChapterRow>& rows, const QString& novelId, int kind);
    bool ReplaceInChapters(QList<ChapterRow>& rows, const QString& novelId, int kind);
    bool RemoveSmallPicturesInChapters(const QList<ChapterRow>& rows, const QString& novelId);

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

private:
    // Rewrites the novel's contents page; a failure is told.
    void writeListPage(const QString& novelId);
    // Writes a changed page in its form; a failure is told.
    bool writePage(const QString& page, const QString& path, core::PageForm form);
    // Shows the expression's error and returns true when an expression-mode run must not start.
    bool refuseExpression(int mode);

    QString scopeWord() const;
    bool runRows(const QList<ChapterRow>& rows, const std::function<void(int)>& step, bool closingEndsAtOnce);

    core::ProgramContext& ctx_;
};

} // namespace editor
