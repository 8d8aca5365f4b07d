/*
 * Lets the user pick a category in a tree and returns the key of the chosen node. ask() runs the
 * dialog modally and reads the selection after OK; nothing is moved here.
 */
#include "library/ui/frmtypemoveto.h"

#include "core/widgets/windowhelpers.h"
#include "library/ui/categorytree.h"
#include "library/ui/dialogbuttons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace library {

frmTypeMoveTo::frmTypeMoveTo(core::ProgramContext& ctx, const QString& sourceCode, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("分类移至"));
    auto* main = new QVBoxLayout(this);
    main->addWidget(new QLabel(QStringLiteral("请选择您需要移至的分类位置"), this));
    tvwBar = new QTreeWidget(this);
    main->addWidget(tvwBar);
    main->addLayout(DialogButtons::row(this, {{QStringLiteral("确定"), &cmdOK}, {QStringLiteral("取消"), &cmdCancel}}));
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // sourceCode serves only to fill the tree and is not kept by the dialog.
    CategoryTree::fill(tvwBar, ctx, sourceCode);
    core::widgets::SetFormFont(this);
}

QString frmTypeMoveTo::chosenKey() const
{
    // Read live from the tree, not stored on OK, so it has to be asked while the dialog still
    // exists, as ask() does.
    return CategoryTree::selectedKey(tvwBar);
}

std::optional<QString> frmTypeMoveTo::ask(core::ProgramContext& ctx, const QString& sourceCode, QWidget* parent)
{
    frmTypeMoveTo dialog(ctx, sourceCode, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.chosenKey();
}

} // namespace library
