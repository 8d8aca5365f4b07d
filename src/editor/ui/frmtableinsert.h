// The insert-table dialog: rows, columns, alignment, border, padding, spacing, width and height, or one of two
// preset styles; OK hands the table's HTML to the editor (TableHtml) and accepts.
#pragma once

#include "editor/tablehtml.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace core::widgets {
class UpDown;
}

namespace editor {

class frmHtmlEdit;

class frmTableInsert : public QDialog
{
    Q_OBJECT
public:
    explicit frmTableInsert(frmHtmlEdit& editor);

    QLineEdit *txtRows, *txtCols, *txtBorder, *txtCellPad, *txtCellSpace, *txtWidth, *txtHeight;
    QComboBox* cboAlign;
    QCheckBox *chkWidth, *chkHeight;
    QRadioButton *optPixel1, *optPercent1, *optPixel2, *optPercent2;
    QRadioButton* optStyle[3] = {};
    QPushButton *cmdOK, *cmdCancel;

    TableOptions options() const;
    void cmdOK_Click();

private:
    core::widgets::UpDown* spin(const QString& value, int min, int max);
    frmHtmlEdit& editor_;
};

} // namespace editor
