// One compiled e-book build: a staging folder of copies under temp/ in which the pages are linked and filled, the
// compiler run there, and the result put in place of the output file. The stored pages are never changed, and the
// staging folder goes away with the object, also after a failure or a stop.
#pragma once

#include "core/storage/fileroutines.h"
#include "ebooks/chmcompiler.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QTemporaryDir;

namespace core {
class ProgramContext;
}

namespace ebooks {

class ChmBuild
{
public:
    enum class Outcome { Done, Failed, Stopped };

    // status: the progress text; stopRequested: tested at every yield and while the compiler runs.
    ChmBuild(core::ProgramContext& ctx, std::function<void(const QString&)> status,
             std::function<bool()> stopRequested);
    ~ChmBuild();

    // The e-book file of a novel or collection name inside the output folder (which ends in "/"): the name made
    // safe, leading dots removed, so no name leaves the folder.
    static QString OutputFile(const QString& outputFolder, const QString& name);

    // Makes the staging folder. False (reported) when it cannot be made.
    bool begin();
    QString folder() const;

    // Copies the novel's folder to chm/<NovelID>/ of the staging folder: its own files (contents page, cover,
    // pictures, style sheet) and, of the chapter pages, those of pageNames ("<id>.htm", in reading order), each with
    // its neighbour links set to the pages before and after it in that list. False when stopped or failed().
    bool stageNovel(const QString& NovelID, const QStringList& pageNames);
    // Copies the files the pages share (style sheet, script, pictures of chm/, the background picture, a user
    // style's pictures); returns their staged names.
    QStringList stageStyleFiles();
    // Copies a file into the staging folder under the relative name. False when it could not be copied.
    bool stageCopy(const QString& source, const QString& relative);
    // Writes a text (GBK) under the relative name. False (reported) when it could not be written.
    bool writeText(const QString& relative, const QString& text);
    // Writes a page in the form given (a stored page keeps the form it was read in). As writeText otherwise.
    bool writePage(const QString& relative, const QString& html, core::PageForm form);
    // Rewrites a staged page through `change`, read through the page reader and kept in its form. False when it
    // cannot be read, or could not be written (reported).
    bool rewriteStaged(const QString& relative, const std::function<QString(const QString&)>& change);
    // The staged files below a relative folder, relative to the staging folder, sorted.
    QStringList stagedFiles(const QString& relativeFolder) const;

    // Writes temp.hhp, checks the output can be replaced, starts the compiler and returns; once it ends, puts the
    // result at output and calls done with the outcome (at once when it could not start). Failures are reported
    // (the compiler's output included); a stop is not. The build must live until done runs: `keep` holds it.
    static void compileInto(std::shared_ptr<ChmBuild> keep, const QString& projectText, const QString& output,
                            std::function<void(Outcome)> done);

    bool stopped();
    // True once a staged file could not be written (reported, with "the disk is full" and the folder where so).
    bool failed() const { return !failure_.isEmpty(); }

    // The page with each picture given by a local path or file address copied into targetFolder (unless it lies in
    // sourceFolder, the novel's own folder, whose files are staged anyway) and named by its bare name there.
    static QString carryPictures(const QString& html, const QString& sourceFolder, const QString& targetFolder);
    // A cover picture as the pages name it, relative to folder (where the book's page stands): kept when it is a
    // web address or a file there, "" when the book does not hold it, so no page shows a broken picture.
    static QString PictureInBook(const QString& picture, const QString& folder);

private:
    void stagingFailed(const QString& reason);
    // Lets the staging folder go without holding the window thread (thousands of files): it is set aside at once,
    // for the start-up sweep should the program end meanwhile, and removed on a worker; `then` runs on the window
    // thread once it is gone.
    void releaseStaging(std::function<void()> then);
    Outcome placeCompiled(const ChmCompiler::Result& result, const QString& output);

    core::ProgramContext& ctx_;
    std::function<void(const QString&)> status_;
    std::function<bool()> stopRequested_;
    std::unique_ptr<QTemporaryDir> staging_;
    QString failure_;
};

} // namespace ebooks
