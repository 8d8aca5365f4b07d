// Adding one book to the bookcase or editing the selected one.
#pragma once

#include "ebooks/clstblpri_mynovel.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace ebooks {

class frmBookCase;

class frmBookCaseEdit : public QDialog
{
    Q_OBJECT
public:
    // Takes its add or edit mode from the bookcase's bIsAdd.
    explicit frmBookCaseEdit(frmBookCase& bookcase);

    // False in edit mode when the selected book could not be loaded.
    bool hasBook() const { return hasBook_; }

    QLineEdit *txtMC, *txtZZ, *txtWJLJ, *txtSM;
    QComboBox* cboLB;
    QPushButton *cmdPath, *cmdOK, *cmdCancel, *cmdBatch;
    bool batchRequested = false; // closed by "批量新增": the batch dialog opens in its place

    void LoadBookCategories();
    void LoadBookData();
    void SetNewBookDefaults();
    bool CheckBookInput();
    void SaveBookData();
    void cmdOK_Click();
    // Puts a chosen file into the path field and, with no title yet, its name up to the first ".".
    void SetChosenPath(const QString& path);

private:
    frmBookCase& bookcase_;
    bool bIsAdd;
    bool hasBook_ = true;
    clstblPri_mynovel record_;
};

} // namespace ebooks
