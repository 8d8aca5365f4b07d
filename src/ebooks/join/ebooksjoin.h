// The e-book, bookcase and import commands on the main window: the bookcase window, the compiled e-book of
// the selected novel and of a collection, the text e-books, the volume reading pages and the contents page made
// again, the imports of help files, folders, local files and earlier downloads, the help-file unpacker and the
// library overview, each declared with its menu entry, toolbar button or list popup entry.
#pragma once

#include "ebooks/novelimporter.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace core {
class CommandSet;
class ProgramContext;
}
namespace mainwindow {
class BookWindow;
} // namespace mainwindow

namespace ebooks {

class EbooksJoin : public QObject
{
    Q_OBJECT
public:
    // Declares the bookcase, e-book, import, overview, volume-page and contents-page commands in the set.
    EbooksJoin(core::ProgramContext& ctx, mainwindow::BookWindow& book, QWidget* window, core::CommandSet& set);

    void mnuMyBooks_Click();
    void mnuBookTxt_Click();
    void mnuBookDoc_Click();
    void mnuBookText2_Click();
    void mnuVolText2_Click();
    void mnuBook_Click();
    void extBooks_Click();
    void mnuVolumeText_Click();
    void extVolumeFileGen_Click();
    void mnuListAgain_Click();
    void extListFileGen_Click();
    void mnuGetchm_Click();
    void mnuGetFolder_Click();
    void mnuGetLocalFile_Click();
    void mnuGetDownNovel_Click();
    void mnuChm2Htm_Click();
    void mnuTotalView_Click();

    // The choosers; tests replace them. Each gives "" (or no names) when cancelled.
    std::function<QString()> chooseFolder; // the export folder
    std::function<QString(const QString& start)> chooseSourceFolder;
    std::function<QString(const QString& start, const QString& filter)> chooseFile;
    // Several files, each by its whole path (typed names may come from several folders).
    std::function<QStringList(const QString& start, const QString& filter)> chooseFiles;
    // After a bookcase category was added or renamed.
    std::function<void()> categoriesChanged;

    // The selection's novel when an e-book can be made of it; otherwise the refusal is shown and "" returned.
    QString PrepareEbook();
    // The category code of the selection: the category node's own, a novel's parent's, "" for the root.
    QString GetSelectedCategoryCode() const;
    void EndEbook();

private:
    // Runs one export of the selected novel inside PrepareEbook and EndEbook.
    bool makeTextBook(int mode, const QString& folder, QString* file);
    // The NovelIDs of the list's selected novel rows, in list order.
    QStringList selectedNovels() const;
    // Runs work with the build flag set and the delete commands disabled (the volume runs).
    void asVolumeRun(const std::function<void()>& work);
    // A volume run's closing word, naming the chapters it left out for want of a page.
    static QString withLeftOut(const QString& done, const QStringList& leftOut);
    bool writeListPage(const QString& novelId);
    // The node of a new novel under its category (or the root); its index.
    int addNovelNode(const QString& NovelID, const QString& name, const QString& code);
    // The list row and node count of a chapter added to the selected novel.
    void showAddedChapter(qint64 id);
    // Status panel 1, the event loop and the Stop command for an import.
    NovelImporter::Hooks importHooks();

    core::ProgramContext& ctx_;
    mainwindow::BookWindow& book_;
    QWidget* window_;
    QString lastLocalFolder_;
};

} // namespace ebooks
