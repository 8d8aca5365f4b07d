/*
 * Fills a form from a default TableOptions, reads the form back into a second one and has
 * TableHtml turn that into markup. The numbers stay text in both directions; nothing here converts
 * them. OK checks only the row and column texts, then leaves the markup in editor_.TableHtml,
 * which a cancelled or refused dialog does not touch.
 */
#include "editor/ui/frmtableinsert.h"

#include "core/programcontext.h"
#include "core/widgets/updown.h"
#include "core/widgets/windowhelpers.h"
#include "editor/ui/frmhtmledit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace editor {

// Makes a number box whose first parent is the dialog. Adding it to a group box's grid hands it to
// that group box, so Qt deletes it with the form and callers need not keep the pointer.
core::widgets::UpDown* frmTableInsert::spin(const QString& value, int min, int max)
{
    auto* box = new core::widgets::UpDown(this);
    box->setMin(min);
    box->setMax(max);
    box->textBox()->setMaxLength(2);
    box->textBox()->setText(value);
    return box;
}

frmTableInsert::frmTableInsert(frmHtmlEdit& editor) : QDialog(&editor), editor_(editor)
{
    setWindowTitle(QStringLiteral("插入表格"));
    // Supplies the opening numbers, the alignment and the width text. The check boxes, units and
    // style are not read from it but set by hand at the end of the constructor, so a changed
    // default for those needs a change there too.
    const TableOptions start;
    auto* top = new QVBoxLayout(this);

    auto* fraSize = new QGroupBox(QStringLiteral("大小"), this);
    auto* size = new QGridLayout(fraSize);
    core::widgets::UpDown* rows = spin(start.rows, 1, 100);
    core::widgets::UpDown* cols = spin(start.cols, 1, 25);
    // The members point at the line edits inside the number boxes, because options() and the
    // checks need only the text.
    txtRows = rows->textBox();
    txtCols = cols->textBox();
    size->addWidget(new QLabel(QStringLiteral("行数:")), 0, 0);
    size->addWidget(rows, 0, 1);
    size->addWidget(new QLabel(QStringLiteral("列数:")), 0, 2);
    size->addWidget(cols, 0, 3);
    top->addWidget(fraSize);

    auto* frame4 = new QGroupBox(QStringLiteral("布局方式"), this);
    auto* layout = new QGridLayout(frame4);
    cboAlign = new QComboBox;
    cboAlign->addItems(TableHtml::alignEntries());
    // The align value is a position in alignEntries(), both here and in options(), so the order of
    // those entries is part of its meaning.
    cboAlign->setCurrentIndex(start.align);
    core::widgets::UpDown* border = spin(start.border, 0, 25);
    core::widgets::UpDown* pad = spin(start.cellPadding, 0, 25);
    core::widgets::UpDown* space = spin(start.cellSpacing, 0, 25);
    txtBorder = border->textBox();
    txtCellPad = pad->textBox();
    txtCellSpace = space->textBox();
    layout->addWidget(new QLabel(QStringLiteral("对齐方式:")), 0, 0);
    layout->addWidget(cboAlign, 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("边框粗细:")), 0, 2);
    layout->addWidget(border, 0, 3);
    layout->addWidget(new QLabel(QStringLiteral("单元格边距:")), 1, 0);
    layout->addWidget(pad, 1, 1);
    layout->addWidget(new QLabel(QStringLiteral("单元格间距:")), 1, 2);
    layout->addWidget(space, 1, 3);

    // Builds one "check box, size, unit" row. The pointers come in by reference because the row
    // creates the widgets and stores them in the members.
    auto unitRow = [this](QCheckBox*& check, const QString& caption, QLineEdit*& box, QRadioButton*& pixel,
                          QRadioButton*& percent, QGridLayout* grid, int row) {
        grid->addWidget(check = new QCheckBox(caption), row, 0);
        grid->addWidget(box = new QLineEdit, row, 1);
        auto* frame = new QWidget;
        auto* units = new QHBoxLayout(frame);
        units->setContentsMargins(0, 0, 0, 0);
        units->addWidget(pixel = new QRadioButton(QStringLiteral("象素")));
        units->addWidget(percent = new QRadioButton(QStringLiteral("百分比")));
        // Each pair is its own group, and a pair may have neither chosen.
        auto* group = new QButtonGroup(frame);
        group->addButton(pixel);
        group->addButton(percent);
        grid->addWidget(frame, row, 2, 1, 2);
        // The inner lambda copies the three pointers, so it stays valid after unitRow returns. It
        // must therefore be connected after they have been assigned.
        connect(check, &QCheckBox::toggled, this, [box, pixel, percent](bool on) {
            box->setEnabled(on);
            pixel->setEnabled(on);
            percent->setEnabled(on);
        });
    };
    unitRow(chkWidth, QStringLiteral("指定宽度"), txtWidth, optPixel1, optPercent1, layout, 2);
    unitRow(chkHeight, QStringLiteral("指定高度"), txtHeight, optPixel2, optPercent2, layout, 3);
    // The boxes have no label of their own (the check box before each names only itself): they hold the size.
    txtWidth->setAccessibleName(QStringLiteral("宽度"));
    txtHeight->setAccessibleName(QStringLiteral("高度"));
    top->addWidget(frame4);

    auto* frame3 = new QGroupBox(QStringLiteral("样式"), this);
    auto* styles = new QHBoxLayout(frame3);
    const char* captions[] = {"自定义", "缺省编辑样式", "缺省打印样式"};
    // The index matters: options() reads 1 as EditStyle, 2 as PrintStyle and takes what is left as
    // Custom. Sharing frame3 as their parent makes the three exclude each other without a button
    // group.
    for (int i = 0; i < 3; ++i)
        styles->addWidget(optStyle[i] = new QRadioButton(QString::fromUtf8(captions[i])));
    top->addWidget(frame3);

    auto* frame2 = new QHBoxLayout;
    frame2->addStretch();
    frame2->addWidget(cmdOK = new QPushButton(QStringLiteral("确定")));
    frame2->addWidget(cmdCancel = new QPushButton(QStringLiteral("取消")));
    top->addLayout(frame2);
    cmdOK->setDefault(true);

    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { reject(); });

    // The opening values.
    chkWidth->setChecked(true);
    txtWidth->setText(start.widthText);
    optPercent1->setChecked(true);
    // toggled fires only on a change, and a new check box starts unchecked. Clearing it alone
    // would send nothing and leave the height box and its units enabled, so it is checked first
    // and then cleared.
    chkHeight->setChecked(true);
    chkHeight->setChecked(false);
    optStyle[0]->setChecked(true);
    core::widgets::SetFormFont(this);
}

// Takes a snapshot of the form without judging it. The size texts are copied even while their
// check boxes are off; the width and height flags tell whether they count.
TableOptions frmTableInsert::options() const
{
    TableOptions o;
    o.rows = txtRows->text();
    o.cols = txtCols->text();
    o.align = cboAlign->currentIndex();
    o.border = txtBorder->text();
    o.cellPadding = txtCellPad->text();
    o.cellSpacing = txtCellSpace->text();
    o.width = chkWidth->isChecked();
    o.widthText = txtWidth->text();
    o.widthPercent = optPercent1->isChecked();
    o.height = chkHeight->isChecked();
    o.heightText = txtHeight->text();
    // With neither unit chosen this is false, the same as for pixels. That is the state the height
    // row opens in.
    o.heightPercent = optPercent2->isChecked();
    o.style = optStyle[1]->isChecked()   ? TableOptions::EditStyle
              : optStyle[2]->isChecked() ? TableOptions::PrintStyle
                                         : TableOptions::Custom;
    return o;
}

void frmTableInsert::cmdOK_Click()
{
    // An empty message means the text passed. Rows come first, so when both texts are wrong only
    // the rows message is shown and the columns are reported at the next OK.
    const std::pair<QString, QLineEdit*> checks[] = {{TableHtml::checkRows(txtRows->text()), txtRows},
                                                     {TableHtml::checkCols(txtCols->text()), txtCols}};
    for (const auto& [message, box] : checks)
        if (!message.isEmpty()) {
            editor_.ctx().message(message, core::MessageIcon::Critical);
            box->setFocus();
            return;
        }
    // Stored before accept(), so the markup is already there when the dialog reports success.
    editor_.TableHtml = TableHtml::build(options());
    accept();
}

} // namespace editor
