// Confirms and carries out the deletion of the books selected in the bookcase list, optionally with their files.
#pragma once

#include <QDialog>

class QCheckBox;
class QPushButton;
class QTreeWidget;

namespace core {
class ProgramContext;
}

namespace ebooks {

class Bookcase;

class frmBookCaseDel : public QDialog
{
    Q_OBJECT
public:
    frmBookCaseDel(core::ProgramContext& ctx, Bookcase& bookcase, QTreeWidget* list, QWidget* parent = nullptr);

    QCheckBox* chkbIsDel;
    QPushButton *cmdOK, *cmdCancel;

    void cmdOK_Click();
    void cmdCancel_Click();

private:
    core::ProgramContext& ctx_;
    Bookcase& bookcase_;
    QTreeWidget* list_;
};

} // namespace ebooks
