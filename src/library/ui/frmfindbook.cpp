#include "library/ui/frmfindbook.h"

#include "core/widgets/windowhelpers.h"
#include "library/librarycommands.h"
#include "library/ui/dialogbuttons.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace library {

frmFindBook::frmFindBook(LibraryCommands& commands, QWidget* parent) : QDialog(parent), commands_(commands)
{
    setWindowTitle(QStringLiteral("查找小说"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* form = new QFormLayout(this);
    txtFindText = new QLineEdit(this);
    txtUrl = new QLineEdit(this);
    txtUrl->setMinimumWidth(300);
    form->addRow(QStringLiteral("小说名称"), txtFindText);
    form->addRow(QStringLiteral("目录页网址"), txtUrl);
    form->addRow(DialogButtons::row(this, {{QStringLiteral("查找"), &cmdFind}, {QStringLiteral("退出"), &cmdCancel}}));
    cmdFind->setDefault(true);
    connect(cmdFind, &QPushButton::clicked, this, &frmFindBook::FindBooks);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::close);
    core::widgets::SetFormFont(this);
}

void frmFindBook::FindBooks()
{
    if (commands_.findNovels(txtFindText->text(), txtUrl->text()))
        close();
    else if (txtFindText->text().trimmed().isEmpty() && txtUrl->text().trimmed().isEmpty())
        txtFindText->setFocus();
}

} // namespace library
