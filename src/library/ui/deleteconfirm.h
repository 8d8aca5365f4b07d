// The two deletion confirmations: frmBookDel for novels ("删除小说") and frmDelType for a category ("删除分类"),
// each with its check box for the files.
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

namespace library {

class DeleteConfirm : public QDialog
{
    Q_OBJECT
public:
    DeleteConfirm(const QString& caption, const QString& question, const QString& filesCaption,
                  QWidget* parent = nullptr);
    // frmBookDel with its question (LibraryCommands::novelDeletionQuestion), and frmDelType.
    static DeleteConfirm* forNovels(const QString& question, QWidget* parent);
    static DeleteConfirm* forCategory(const QString& name, QWidget* parent);

    QLabel* lblTitle;
    QCheckBox* chkbIsDel;
    QPushButton *cmdOK, *cmdCancel;
    bool deleteFiles() const;
};

} // namespace library
