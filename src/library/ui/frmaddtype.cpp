#include "library/ui/frmaddtype.h"

#include "core/widgets/windowhelpers.h"
#include "library/librarycommands.h"
#include "library/ui/dialogbuttons.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace library {

frmAddType::frmAddType(LibraryCommands& commands, bool isAdd, const QString& code, const QString& name, QWidget* parent)
    : QDialog(parent), commands_(commands), isAdd_(isAdd), code_(code)
{
    setWindowTitle(isAdd ? QStringLiteral("新增分类") : QStringLiteral("编辑分类"));
    auto* form = new QFormLayout(this);
    txtTitle = new QLineEdit(this);
    txtTitle->setMaxLength(50);
    txtTitle->setMinimumWidth(220);
    if (!isAdd)
        txtTitle->setText(name);
    form->addRow(QStringLiteral("分类名称"), txtTitle);
    form->addRow(DialogButtons::row(this, {{QStringLiteral("确定"), &cmdOK}, {QStringLiteral("取消"), &cmdCancel}}));
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &frmAddType::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    core::widgets::SetFormFont(this);
}

void frmAddType::cmdOK_Click()
{
    const bool saved =
        isAdd_ ? !commands_.addCategory(txtTitle->text()).isEmpty() : commands_.renameCategory(code_, txtTitle->text());
    if (saved)
        accept();
    else
        txtTitle->setFocus();
}

bool frmAddType::ask(LibraryCommands& commands, bool isAdd, const QString& code, const QString& name, QWidget* parent)
{
    frmAddType dialog(commands, isAdd, code, name, parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace library
