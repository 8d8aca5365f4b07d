// The start-up steps that need no widgets, in their order, and the first activation's command-line reading.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <future>

namespace core {
class ProgramContext;
class Registry;
} // namespace core

namespace mainwindow {
class BookWindow;
}

namespace app {

class Startup
{
public:
    enum class Result { Ok, DatabaseFailed, DatabaseDamaged };

    // The load sequence up to the database: database file, settings, filters, program-wide values, connection and
    // working folders. On a failed connection the message has been shown and the program ends. A database file that
    // cannot be the library (empty, damaged, foreign) is left untouched and unopened: DatabaseDamaged, with the
    // problem in *damage and nothing shown, so the window can offer a restore and run this again.
    // `pages` is the check of every page of the library file, started earlier (core::StartPagesCheck); none: it
    // runs here.
    static Result loadSettingsAndDatabase(core::ProgramContext& ctx, core::Registry& registry,
                                          QString* damage = nullptr, const std::shared_future<QString>& pages = {});
    // The same for the program: while the library file is damaged, offerRestore (the window's offer, given the
    // problem) is asked; after a finished restore the load runs again, otherwise the start ends (DatabaseDamaged).
    // `pages` serves the first round only: after a restore the file is another one.
    static Result openLibrary(core::ProgramContext& ctx, core::Registry& registry,
                              const std::function<bool(const QString&)>& offerRestore,
                              const std::shared_future<QString>& pages = {});
    // The rest that needs no widgets: templates, chm folder and its page files, schema upgrade, the jobs a kill cut
    // short (finished or undone, the user told once the event loop runs), list columns, tree, and the last chapter
    // read when so set.
    static void loadLibrary(core::ProgramContext& ctx, mainwindow::BookWindow& window);
    // Loads ArticleTemplate from the style named by ArticleStyle and returns it; an unknown style falls back to
    // "普通样式" (in memory only). A template the writers cannot read back gives way to the built-in one, and
    // *refusal gets the words that tell the user so (PageTemplates::LoadArticleTemplate).
    static QString chapterTemplateFor(core::ProgramContext& ctx, QString* refusal = nullptr);
    // Reopens LastNovelID/LastArticleID; true when a chapter was shown.
    static bool reopenLastChapter(core::ProgramContext& ctx, mainwindow::BookWindow& window);

    // The address an "addnew" command line hands in: "addnew <address>" with one pair of quotes removed, or the
    // one-word form "addnew" + a separator + the address + a closing character; or an http(s) address alone. Where
    // the address is in the program's scheme ("pelvora-addnew:https://…", as the hand-off launcher passes a link or
    // bookmark), the web address inside it; null when it carries none. Null when the line is none of these.
    static QString addNewAddress(const QStringList& arguments);
};

} // namespace app
