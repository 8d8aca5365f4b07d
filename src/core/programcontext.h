// The program-wide state: settings, database connection and shared record sets, the values fixed at start-up and
// the texts and flags that pass between windows. main() builds one and passes it by reference; a test builds its
// own on a temporary data folder.
#pragma once

#include "core/system/dialogfolders.h"
#include "core/system/memory.h"
#include "core/storage/contentsbehindnotes.h"
#include "core/storage/editedpages.h"
#include "core/messagesink.h"
#include "core/storage/database.h"
#include "core/storage/recordset.h"
#include "core/data/recordarrays.h"
#include "core/settings.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>

class QUrl;

namespace core {

class DesktopOpener;

class ProgramContext
{
public:
    // programFolder: the data folder (no trailing "/"); sets the folder forms, IniFilePath and DBPath.
    explicit ProgramContext(const QString& programFolder);
    ~ProgramContext();
    ProgramContext(const ProgramContext&) = delete;
    ProgramContext& operator=(const ProgramContext&) = delete;

    // Lets the event loop run during long work (the GUI installs processEvents; tests may press Stop at turn N).
    void yieldEvents()
    {
        if (yieldHook)
            yieldHook();
    }
    // The program's one way to hand a file, folder or http(s) address to the desktop: xdg-open as a child, whose
    // exit status is awaited beside the window (urlOpener, when installed, answers at once instead). A target refused
    // by the checks is said at once (ShellTarget) and gives false. When the desktop could not open it, `failed` runs
    // when given, else messageSink names what was not opened (ShellOpenFailure). `answered`, when given, runs first
    // once the desktop has answered either way (also for a refused target, at once).
    bool shellOpen(const QString& target, std::function<void()> failed = {}, std::function<void()> answered = {});
    // Shows a message through messageSink when one is set.
    void message(const QString& text, MessageIcon icon = MessageIcon::Exclamation);
    // The folder e-books and exports are written to (settings.NovelChmPath, the default one when empty), without a
    // trailing "/". The default folder is made when missing, so the first build of a new user has a place to go; a
    // folder the user chose is never made: a missing one stays missing, and the builds say so.
    QString ebookFolder();

    // ---- Programs the program starts ----
    // The environment every one of them gets (the desktop's opener, the help compiler, the user's editor, the
    // power-off): the user's, as main() took it before the program set anything for itself. A test's context leaves
    // it as the process's own, which its children inherit.
    QProcessEnvironment childEnvironment{QProcessEnvironment::InheritFromParent};

    // ---- Seams installed by the GUI (or a test) ----
    MessageSink* messageSink = nullptr; // also handed to DBConnection by setMessageSink()
    std::function<void()> yieldHook;
    std::function<bool(const QUrl&)> urlOpener; // tests; empty in the program: xdg-open
    // A novel's contents page has just been written, by whatever command (on the window thread): the window shows it
    // anew where it shows the page as it stood before.
    std::function<void(const QString& NovelID)> listPageWritten;
    // Chapters have just left the library (deleted, with their novel or alone, merged away or moved to another
    // novel), on the window thread: what still names one of them, the new-chapter notice, lets it go at once.
    std::function<void()> chaptersGone;
    void tellChaptersGone()
    {
        if (chaptersGone)
            chaptersGone();
    }
    void setMessageSink(MessageSink* sink);

    // ---- Folders ----
    QString ProgramFolder; // the data folder, no trailing "/"
    QString theDir;        // ProgramFolder + "/": the [[theDir]] placeholder and base of our own file addresses
    // Where each kind of file dialog starts: the folder last chosen for it, never the data folder.
    DialogFolders dialogFolders;

    // ---- Settings ----
    Settings settings;
    QString IniFilePath; // ProgramFolder + "/book.ini"
    QString RegSection = QStringLiteral("prg20");

    // ---- Database ----
    Database DBConnection;
    Recordset SharedRecordset1;
    Recordset SharedRecordset2;
    Recordset SharedRecordset3;
    QString DBPath; // ProgramFolder + "/pim.mdb"
    QString DBType = QStringLiteral("Access");
    QString DBUser = QStringLiteral("admin");
    QString DBPassword = QStringLiteral("‡¤¶◊※864209753186420"); // kept as a setting; SQLite does not use it
    QString DBServer;

    // ---- Values fixed at start-up ----
    QString ProductName = QStringLiteral("Pelvora");
    QString ProductVersion = QStringLiteral("4.8");
    QString HelpFile = QStringLiteral("Pelvora.chm");
    QString ImagesFolderName = QStringLiteral("book");
    long IsWinNT = 0; // no shut-down privilege to ask for on Linux
    bool bIsSearchResultEmpty = true;

    // ---- Dialog hand-off ----
    QString DialogParam;
    // Dialogs answer through their ask(); this flag stays only where an answer crosses windows: the add-novel
    // dialog's opener reads it after the dialog closed, and the search-result chooser (inside that dialog, or before
    // it from the main window) answers for it. Written only through SetDialogCancel; every place that writes or
    // reads it carries the tag "bIsCancel hand-off".
    bool bIsCancel = false;

    // ---- Texts and flags passed between windows ----
    QString CurrentNovelID;
    QString ArticleTemplate;
    // What the user was last told of an active chapter template the program would not use (the template and its
    // fault), so the same refusal is said once however often the template is loaded again.
    QString ArticleTemplateRefusal;
    QString FilterTitles;
    QString FilterUrls;
    bool bIsGetOtherInfo = false;
    QString MessageTitle;
    QString MessageText;
    bool bIsMessageVisible = false;
    bool bIsDBRestored = false;
    // The program is ending on a signal (a logout, a shutdown): a long command stopped now undoes what it half did
    // rather than keep it, as the next start would after a kill.
    bool programEnding = false;
    QString LastFindText;
    QString LastReplaceText;
    bool LastFindAll = false; // the find window's choice of every chapter, kept between openings
    QString EditContext;
    // The chapter pages open in the HTML editor, which the chapter tool's runs leave alone.
    EditedPages editedPages;
    // Large buffers one run hands back and the next takes again (an update's contents page text).
    BufferPool buffers;
    // What became of this run's writes of contents pages, also where the library could not keep it (a full disk).
    ContentsBehindNotes contentsBehindNotes;
    int SearchResultKind = 0;
    QStringList SearchListUrls;
    QStringList SearchNovelNames;
    QStringList SearchNewestChapters;
    QStringList SearchContentUrls;
    QStringList SearchContentTitles;

    // ==== Later areas add their members below this line (site table, rule sets, filter lists, record arrays). ====
    // Keep each group together under a one-line comment naming its area; prefer a forward-declared type held by
    // std::unique_ptr so this header stays light.

    // ---- Data documents: site table, rule sets, bookmarks, page styles, schemes, music list (data area) ----
    RecordArrays arrays;

    // Held while a novel's contents page is made from the rows and written: a run writes it beside the window
    // thread, and a command that changes the rows meanwhile writes it after that write, so its page comes last.
    std::mutex listPageTurn;

private:
    std::unique_ptr<DesktopOpener> desktop_; // the xdg-open children shellOpen waits for
};

// bIsCancel hand-off: the one writer of the flag.
inline void SetDialogCancel(ProgramContext& ctx, bool cancelled)
{
    ctx.bIsCancel = cancelled;
}

} // namespace core
