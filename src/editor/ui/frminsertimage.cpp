/*
 * Puts one line edit between a file dialog and a script call on the editor. Browsing only fills
 * the edit, so a typed address and a chosen file take the same way out: OK trims the text, refuses
 * an empty one, and otherwise runs the insertion through editor_ and accepts.
 */
#include "editor/ui/frminsertimage.h"

#include "core/programcontext.h"
#include "core/widgets/windowhelpers.h"
#include "editor/ui/designscript.h"
#include "editor/ui/frmhtmledit.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace editor {

frmInsertImage::frmInsertImage(frmHtmlEdit& editor) : QDialog(&editor), editor_(editor)
{
    setWindowTitle(QStringLiteral("插入图片"));
    auto* top = new QVBoxLayout(this);
    auto* fraSize = new QGroupBox(this);
    auto* row = new QHBoxLayout(fraSize);
    row->addWidget(new QLabel(QStringLiteral("图片文件")));
    row->addWidget(txtImage = new QLineEdit, 1);
    row->addWidget(cmdBrowse = new QPushButton(QStringLiteral("浏览")));
    top->addWidget(fraSize);
    auto* frame2 = new QHBoxLayout;
    frame2->addStretch();
    frame2->addWidget(cmdOK = new QPushButton(QStringLiteral("确定")));
    frame2->addWidget(cmdCancel = new QPushButton(QStringLiteral("取消")));
    top->addLayout(frame2);
    txtImage->setMinimumWidth(320);
    cmdOK->setDefault(true);

    chooseFile = [this] {
        return core::widgets::ChooseOpenFile(this, editor_.ctx().dialogFolders, QStringLiteral("picture"),
                                             QStringLiteral("选择图片文件"),
                                             QStringLiteral("所有图片 (*.gif *.jpg *.png *.bmp *.tif)"));
    };
    connect(cmdBrowse, &QPushButton::clicked, this, [this] { cmdBrowse_Click(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    core::widgets::SetFormFont(this);
}

void frmInsertImage::cmdBrowse_Click()
{
    // An unset chooseFile counts as a cancelled dialog, and in both cases the text already in the
    // box stays.
    const QString path = chooseFile ? chooseFile() : QString();
    if (!path.isEmpty())
        txtImage->setText(QStringLiteral("file://") + path);
}

void frmInsertImage::cmdOK_Click()
{
    const QString address = txtImage->text().trimmed();
    // Returning before accept() keeps the dialog open, with the cursor back in the box to be
    // filled.
    if (address.isEmpty()) {
        editor_.ctx().message(QStringLiteral("图片文件路径不能为空"), core::MessageIcon::Exclamation);
        txtImage->setFocus();
        return;
    }
    // QString::arg pastes text in as it stands, so the address is first turned into a script
    // literal. A bare address would be read as script code.
    editor_.runScript(QStringLiteral("pel.insertImage(%1)").arg(DesignScript::literal(address)));
    accept();
}

} // namespace editor
