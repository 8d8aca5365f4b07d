// The insert-picture dialog of the HTML editor: a picture address, typed or browsed, inserted at the design view's
// selection.
#pragma once

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;

namespace editor {

class frmHtmlEdit;

class frmInsertImage : public QDialog
{
    Q_OBJECT
public:
    explicit frmInsertImage(frmHtmlEdit& editor);

    // The open-file dialog; "" when cancelled. Tests replace it.
    std::function<QString()> chooseFile;

    QLineEdit* txtImage;
    QPushButton *cmdBrowse, *cmdOK, *cmdCancel;

    void cmdBrowse_Click();
    void cmdOK_Click();

private:
    frmHtmlEdit& editor_;
};

} // namespace editor
