// Makes novels from local material: a compiled help file (an e-book this program made, or any other), a folder of
// text and web files, and local files appended to a novel. Every name taken from the material is confined to the
// novel's folder; a help file is read straight from the archive and each chapter file written once, under its final
// name; a new chapter's id is the one its insert returned.
#pragma once

#include "core/storage/database.h"
#include "ebooks/chmimportsource.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace core {
class JobJournal;
class ProgramContext;
} // namespace core

namespace ebooks {

class NovelImporter
{
public:
    // The main window's side: status panel 1, a turn of the event loop, the Stop command's flag.
    struct Hooks
    {
        std::function<void(const QString&)> status;
        std::function<void()> yield;
        std::function<bool()> stopRequested;
        // The new novel's row exists (folder import: its node goes into the tree before any chapter is stored).
        std::function<void(const QString& NovelID, const QString& NovelName)> novelCreated;
        // One local file was stored as chapter `id` of the novel.
        std::function<void(qint64 id)> chapterAdded;
    };

    struct Result
    {
        bool done = false;    // ran to its end
        bool stopped = false; // the Stop command ended it
        QString NovelID;      // the novel made (empty when no row exists); the first of a collection's
        QString NovelName;
        QList<QPair<QString, QString>> novels; // NovelID and NovelName of every novel made, in order
        int chapters = 0;                      // chapter rows stored
        qint64 lastId = 0;                     // the last chapter stored
        QStringList skipped;                   // files that could not be read or stored, named at the end
        QStringList missing; // chapters the help file's contents name whose pages it lacks, named at the end
        QStringList refused; // entries of the help file left out for their names (ChmReader::SafeEntryPath), named
        QString error;       // why it ended early
        bool undone = false; // it failed and was undone: the novel's row, rows and folder are gone (NovelID empty)
    };

    NovelImporter(core::ProgramContext& ctx, Hooks hooks);

    // A compiled help file into a new novel of category `code` ("" for none); a collection e-book this program made
    // into one novel per novel of its contents tree, each named there.
    Result ImportChm(const QString& chmPath, const QString& code);
    // The folder's .txt/.htm/.html files (in NaturalLess order, titled by TitlesOfFiles) into a new novel, each judged
    // as ImportLocalFiles judges it. A folder without such files gives done = false with no novel (the caller shows
    // the message).
    Result ImportFolder(const QString& folder, const QString& code);
    // Files appended to the novel, each by its whole path (a choice may hold files of several folders), from the last
    // to the first. Each is judged by what it holds: a picture becomes a picture chapter, text a text chapter (a
    // .htm or .html file that is text a page stored as it is); a file that is missing, unreadable or neither is left
    // out and named in r.skipped with why.
    Result ImportLocalFiles(const QString& NovelID, const QStringList& paths);

    // A contents page with every href whose whole value is a key of the map replaced by its value; other links,
    // and addresses that merely contain a key ("12.htm" for "2.htm"), stay as they are.
    static QString Relink(const QString& html, const QHash<QString, QString>& addresses);
    // The title of a local file: its name up to the first ".".
    static QString TitleOfFile(const QString& name);
    // The order of a folder's names: runs of digits by their value ("9_" before "10_", "分卷2" before "分卷10"), the
    // rest without regard to letter case.
    static bool NaturalLess(const QString& a, const QString& b);
    // The chapter titles of a folder's files in that order. Files the per-chapter export wrote (every name a number
    // of three or more digits, "_" and the title, numbered 1, 2, 3, … in order) give the title without the number
    // and the ".txt"; other names give TitleOfFile.
    static QStringList TitlesOfFiles(const QStringList& names);
    // Plain text as a chapter body: "&" first, then HtmlEncode, so the text comes back as typed.
    static QString EncodeText(const QString& text);
    // The characters (core::CharacterCount) of the text a page holds, as a download counts what it stores: its body
    // between the content markers; for a page without them, the characters its body shows.
    static qint64 PageTextLength(const QString& page);
    // The same for the chapter a file becomes: a text file's text as the body it is stored as, a page's as above.
    // -1 when the file cannot be read.
    static qint64 FileTextLength(const QString& path);
    // What the user is told when a help file's contents name chapters whose pages it lacks: how many were stored,
    // how many are missing, and the first ten missing by title.
    static QString MissingChaptersMessage(int stored, const QStringList& missing);
    // The status bar's word on an import that did not end: the words of the message box that tells its failure, on
    // one line, or that it was stopped. The bar never says one thing while the box beside it says another.
    static QString UnfinishedStatus(const Result& r);

private:
    // The help file's pages (one novel's) stored as a new novel.
    Result storeChm(ChmImportSource& source, const QString& novelName, const QString& chmPath, const QString& code);
    // Each novel of a collection in turn, until one ends early.
    Result importBooks(std::vector<ChmImportSource>& books, const QString& chmPath, const QString& code);
    bool stop();
    void status(const QString& text);
    // The import's statements say nothing as they fail (the failure is kept in lastFailure_ for rowFailure).
    qint64 insertChapter(const QString& NovelID, const QString& title, int order, const QString& comeFrom,
                         qint64 length, const QString* volume);
    bool dropRow(qint64 id);
    bool setLength(qint64 id, qint64 length);
    // True, with r.error saying the disk is full and naming the folder, when the chapter store's disk or the
    // database's has no room for an import to begin (or to be undone).
    bool refuseFullDisk(Result& r) const;
    // With a journal: the import's journal is begun, naming the new novel, before its row is stored. False with
    // r.error saying why.
    bool createNovel(const QString& name, const QString& listUrl, const QString& code, Result& r,
                     core::JobJournal* journal = nullptr);
    // Undoes a new novel's import that failed (r.error says why): r is left without the novel and its error says the
    // import was undone, or that the next start undoes it when the database would not let it now.
    bool undoFailed(Result& r, core::JobJournal& journal);
    // A stop that came because the program ends (a signal, a logout): the import is undone now, as the next start
    // would undo it after a kill, and the next start tells the user, who is not there to read it now. r is left as
    // undoFailed leaves it.
    Result endWithProgram(Result& r, core::JobJournal& journal);
    bool endingWithProgram() const;
    // r without the novel it made (undone).
    static void forgetNovel(Result& r);
    // True, with r.error saying so and naming the folder, when a file of that size failed for want of disk space.
    bool diskFull(const QString& folder, qint64 size, Result& r) const;
    // What the import says when its rows could not be stored: the full disk where that was it, else `what` and the
    // reason. The import's own statements say nothing as they fail, so the user hears one word, not two.
    // `said`: what the database would have shown of it.
    QString rowFailure(const QString& what, const QStringList& said = {}) const;
    // A local file's bytes and what they are.
    struct LocalFile;
    static LocalFile judgeLocalFile(const QString& path);
    // The chapter `id` of the novel from a judged file (not an unusable one). False when it could not be written.
    bool storeLocalFile(const LocalFile& file, const QString& title, const QString& NovelID, qint64 id);
    bool storePlainPage(const QByteArray& bytes, const QString& target);
    void writeContentsPage(const QString& NovelID);

    core::ProgramContext& ctx_;
    Hooks hooks_;
    core::SqlStatus lastFailure_; // of the import's last statement that failed
    qint64 stampSecond_ = -1;     // the second the stored date and time are of
    QString stampDate_;
    QString stampTime_;
};

} // namespace ebooks
