// Rewrites stored chapter pages in place: the current reading style re-applied, the Chinese script converted (with
// or without re-declaring the page as Big5 or GB2312), and the program's own pages typeset anew.
#pragma once

#include "core/library/gonechapters.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace core {
class ProgramContext;
}
namespace mainwindow {
class BookWindow;
}

namespace reading {

class ChapterConverter
{
public:
    enum Mode { Restyle = 1, ToTraditional = 2, ToSimplified = 3, Typeset = 4, ToBig5 = 12, ToGb2312 = 13 };

    // The page after the mode's transform; "-1" when nothing is to be written. Restyling and typesetting take the
    // chapter's text alone out of a stored page (download::StoredChapterText): between its body markers, or where
    // the template it was written from put it, never that template's own words.
    static QString transform(core::ProgramContext& ctx, const QString& page, int mode);
    // The stored page's chapter text typeset anew; "-1" for a page whose text the program cannot tell apart or
    // whose text is empty.
    static QString typesetText(const core::ProgramContext& ctx, const QString& page);
    // The charset argument the page is written with for the mode.
    static QString charsetFor(int mode);

    // The selected chapters of the open novel. True when the pane should show its page again.
    static bool ConvertChapters(mainwindow::BookWindow& window, int mode);
    // Every chapter of each novel selected in the novel list, style re-applied.
    static void extContentSetGood_Click(mainwindow::BookWindow& window);
    // Every chapter of the open novel whose page does not name the data folder's /css/style.css.
    static void mnuAllSetGood_Click(mainwindow::BookWindow& window);

    // What a run says at its end: a run that changed no page says so, and how many pages it left as they were (had
    // nothing to convert); `left`: the chapters it left because they were held or taken away, named apart.
    static QString finishedText(int changed, int unchanged, int left = 0);
    // What 转换为简体 says at its end while the setting keeps every page traditional (changed: pages rewritten).
    static QString staysTraditionalText(int changed);
    // Whether the setting makes every page written traditional (and UTF-16), whatever the command converted to.
    static bool keepsTraditional(const core::ProgramContext& ctx);
    // What a run says at its end of the chapters it left because a command held their pages.
    static QString heldText(const QStringList& titles);

private:
    // Held: a command held the page (the HTML editor, a split) or a run beside the window was rewriting it; Gone: the
    // chapter was moved to another novel or deleted before the run reached it. Both are left and named at the end.
    enum class Outcome { Changed, Unchanged, Failed, Stopped, Held, Gone };
    // The chapters a run left, named in its last words.
    struct Left
    {
        QStringList held;
        core::GoneChapters gone;
        // Notes what befell the chapter; true when the run left it.
        bool note(core::ProgramContext& ctx, qint64 id, Outcome outcome);
        // Tells the user of them, once the run is over (nothing when it left none).
        void tell(core::ProgramContext& ctx);
    };
    // Refuses while a download or a build runs; otherwise marks the build as running until end().
    static bool start(mainwindow::BookWindow& window);
    static void end(mainwindow::BookWindow& window);
    // One page read in its stored form, transformed and written back (in its form, or as the mode's charset
    // says) when its bytes change, under the title its row holds when the run reaches it.
    static Outcome convertOne(core::ProgramContext& ctx, const QString& novelId, qint64 id, int mode,
                              const std::function<bool()>& stopped, core::GoneChapters& gone);
};

} // namespace reading
