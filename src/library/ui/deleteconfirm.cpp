/*
 * Builds a confirmation dialog with a question, a check box about the files and two buttons. The
 * two factory methods supply the wording and return a new dialog, which the caller shows and then
 * asks through deleteFiles.
 */
#include "library/ui/deleteconfirm.h"

#include "core/widgets/windowhelpers.h"
#include "library/ui/dialogbuttons.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace library {

DeleteConfirm::DeleteConfirm(const QString& caption, const QString& question, const QString& filesCaption,
                             QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(caption);
    auto* main = new QVBoxLayout(this);
    lblTitle = new QLabel(question, this);
    lblTitle->setTextFormat(Qt::PlainText); // the novel's or category's name
    lblTitle->setWordWrap(true);
    chkbIsDel = new QCheckBox(filesCaption, this);
    main->addWidget(lblTitle);
    main->addWidget(chkbIsDel);
    // row() creates both buttons and sets cmdOK and cmdCancel, so it has to run before the
    // connects below.
    main->addLayout(DialogButtons::row(this, {{QStringLiteral("确定"), &cmdOK}, {QStringLiteral("取消"), &cmdCancel}}));
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    core::widgets::SetFormFont(this);
}

// The dialog is created with new: a parent deletes it with itself, without one the caller must.
DeleteConfirm* DeleteConfirm::forNovels(const QString& question, QWidget* parent)
{
    return new DeleteConfirm(QStringLiteral("删除小说"), question, QStringLiteral("同时删除下载的文件"), parent);
}

DeleteConfirm* DeleteConfirm::forCategory(const QString& name, QWidget* parent)
{
    return new DeleteConfirm(QStringLiteral("删除分类"),
                             QStringLiteral("您是否确定删除\"") + name + QStringLiteral("\"分类以及其下的所有小说?"),
                             QStringLiteral("同时删除文件"), parent);
}

// False until the user ticks the box, since it starts unticked.
bool DeleteConfirm::deleteFiles() const
{
    return chkbIsDel->isChecked();
}

} // namespace library
