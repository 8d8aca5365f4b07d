// The note item dialog: adds a note under the selected place of the notes tree or edits the selected note.
#pragma once

#include "writer/writeritem.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace core {
class ProgramContext;
}

namespace writer {

class WriterStore;

class frmAddWriter : public QDialog
{
    Q_OBJECT
public:
    // Adding files the item under parentId; editing loads the item editId.
    frmAddWriter(core::ProgramContext& ctx, WriterStore& store, const QString& novelId, bool adding, int parentId,
                 int editId, QWidget* parent = nullptr);

    // The saved item (its id set) once OK succeeded.
    const WriterItem& item() const { return item_; }

    // Checks the input; shows the message and focuses the box when it fails.
    bool CheckInput();
    void cmdOK_Click();
    void cmdUrl_Click();
    // The copy's path of a picture taken into the chapter store: chm/<YYYYMMDDHHMMSS>.<ext>, a free name.
    static QString pictureCopyPath(const QString& programFolder, const QString& source, const QDateTime& now);

    QComboBox* cboiType;
    QLineEdit* txtName;
    QLineEdit* txtUrl;
    QPlainTextEdit* txtRemark;

private:
    void FillControls();
    void ReadControls();

    core::ProgramContext& ctx_;
    WriterStore& store_;
    bool adding_;
    WriterItem item_;
};

} // namespace writer
