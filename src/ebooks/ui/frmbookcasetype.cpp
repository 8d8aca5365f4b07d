/*
 * Asks for a category name and hands it to the caller's save function, whose answer decides
 * whether the dialog closes; the dialog's own part is a limit of 50 characters.
 */
#include "ebooks/ui/frmbookcasetype.h"

#include "ebooks/ui/dialogrow.h"

#include "core/widgets/windowhelpers.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace ebooks {

frmBookCaseType::frmBookCaseType(bool isAdd, const QString& name, std::function<bool(const QString&)> save,
                                 QWidget* parent)
    : QDialog(parent), save_(std::move(save))
{
    setWindowTitle(isAdd ? QStringLiteral("新增分类") : QStringLiteral("编辑分类"));
    auto* form = new QFormLayout(this);
    txtTitle = new QLineEdit(this);
    txtTitle->setObjectName(QStringLiteral("txtTitle"));
    txtTitle->setMaxLength(50);
    txtTitle->setMinimumWidth(220);
    if (!isAdd)
        txtTitle->setText(name);
    form->addRow(QStringLiteral("分类名称"), txtTitle);
    form->addRow(dialogRow(this, {{QStringLiteral("确定"), &cmdOK}, {QStringLiteral("取消"), &cmdCancel}}));
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    core::widgets::SetFormFont(this);
}

void frmBookCaseType::cmdOK_Click()
{
    // An empty save_ counts as a refusal, because calling an empty std::function throws. After a
    // refusal the typed text stays and the field has the focus again for another try.
    if (save_ && save_(txtTitle->text()))
        accept();
    else
        txtTitle->setFocus();
}

} // namespace ebooks
