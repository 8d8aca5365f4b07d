// Adding many files to the bookcase at once: a grid of the chosen files with editable titles and categories.
#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;
class QPushButton;
class QTableWidget;

namespace ebooks {

class frmBookCase;

class frmBookCaseBatchAdd : public QDialog
{
    Q_OBJECT
public:
    explicit frmBookCaseBatchAdd(frmBookCase& bookcase);

    enum Column { FileName = 0, Title = 1, CategoryName = 2, Folder = 3 };

    QTableWidget* Fg;
    QComboBox* cboLB;
    QPushButton *cmdPath, *cmdDel, *cmdOK, *cmdCancel;
    QString LastFolder;

    // The file chooser: the chosen files, each by its whole path, or an empty list when cancelled. Tests replace it.
    std::function<QStringList(const QString& startFolder)> chooseFiles;

    void LoadBatchCategories();
    void InitBatchGrid();
    void cboLB_Click();
    // Adds the chosen files, each with its own folder, from the last to the first; a file already listed is skipped.
    void AddFiles(const QStringList& paths);
    void cmdPath_Click();
    void cmdDel_Click();
    bool CheckBatchRows();
    // Stores every row whose file is not yet in the bookcase and lists it in the bookcase window; the number stored.
    int SaveBatchBooks();
    void cmdOK_Click();
    // Commits an open cell editor.
    void EndEdit();

private:
    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString& text);

    frmBookCase& bookcase_;
    bool bIsLoading = false;
    QStringList categoryNames_;
};

} // namespace ebooks
