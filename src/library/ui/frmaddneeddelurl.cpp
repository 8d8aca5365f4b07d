/*
 * Lets the user enter or edit one skip list entry. ask() runs the dialog modally and returns the
 * entry only after it was accepted. OK first checks that name and address are filled, then wraps
 * the address if the expression box is ticked, and entry() reads the fields as they stand after
 * that.
 */
#include "library/ui/frmaddneeddelurl.h"

#include "core/programcontext.h"
#include "core/widgets/windowhelpers.h"
#include "library/ui/dialogbuttons.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace library {

frmAddNeedDelUrl::frmAddNeedDelUrl(core::ProgramContext& ctx, const SkipEntry* current, QWidget* parent)
    : QDialog(parent), ctx_(ctx)
{
    auto* form = new QFormLayout(this);
    txtName = new QLineEdit(this);
    txtUrl = new QLineEdit(this);
    txtName->setMaxLength(100);
    txtUrl->setMaxLength(100);
    txtUrl->setMinimumWidth(320);
    chkbIsExpression = new QCheckBox(QStringLiteral("是否正则表达式"), this);
    form->addRow(QStringLiteral("链接名称"), txtName);
    form->addRow(QStringLiteral("链接地址"), txtUrl);
    form->addRow(QString(), chkbIsExpression);
    form->addRow(DialogButtons::row(this, {{QStringLiteral("确定"), &cmdOK}, {QStringLiteral("取消"), &cmdCancel}}));
    connect(cmdOK, &QPushButton::clicked, this, &frmAddNeedDelUrl::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, [this] { reject(); });
    setWindowTitle(current ? QStringLiteral("编辑过滤链接") : QStringLiteral("新增过滤链接"));
    // The box stays unticked even for an expression; its address already carries the "[[" and
    // "]]", which OK leaves in place.
    if (current) {
        txtName->setText(current->title);
        txtUrl->setText(current->address);
    }
    core::widgets::SetFormFont(this);
}

SkipEntry frmAddNeedDelUrl::entry() const
{
    return {txtUrl->text().trimmed(), txtName->text().trimmed()};
}

void frmAddNeedDelUrl::cmdOK_Click()
{
    // A refused entry keeps the dialog open with the focus on the empty field. Blanks alone count
    // as empty, as entry() trims them.
    if (txtName->text().trimmed().isEmpty()) {
        ctx_.message(QStringLiteral("链接名称不能为空"), core::MessageIcon::Exclamation);
        txtName->setFocus();
        return;
    }
    if (txtUrl->text().trimmed().isEmpty()) {
        ctx_.message(QStringLiteral("链接地址不能为空"), core::MessageIcon::Exclamation);
        txtUrl->setFocus();
        return;
    }
    // The wrapped text goes back into the field because entry() looks at the field and not at the
    // check box.
    if (chkbIsExpression->isChecked())
        txtUrl->setText(SkipList::asExpression(txtUrl->text()));
    accept();
}

std::optional<SkipEntry> frmAddNeedDelUrl::ask(core::ProgramContext& ctx, const SkipEntry* current, QWidget* parent)
{
    frmAddNeedDelUrl dialog(ctx, current, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // Read while the dialog is still alive; it is a local object and its fields go with it.
    return dialog.entry();
}

} // namespace library
