/*
 * Asks for confirmation and then deletes the selected books from the store and from the list
 * widget it was given. The list belongs to the caller and is edited in place, so its selection
 * must stay untouched while the dialog is open: it is read only when OK is clicked.
 */
#include "ebooks/ui/frmbookcasedel.h"
#include "ebooks/ui/dialogrow.h"

#include "core/programcontext.h"
#include "core/widgets/windowhelpers.h"
#include "ebooks/bookcase.h"
#include "ebooks/ui/frmbookcase.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ebooks {

frmBookCaseDel::frmBookCaseDel(core::ProgramContext& ctx, Bookcase& bookcase, QTreeWidget* list, QWidget* parent)
    : QDialog(parent), ctx_(ctx), bookcase_(bookcase), list_(list)
{
    setWindowTitle(QStringLiteral("删除图书"));
    auto* layout = new QVBoxLayout(this);
    auto* question = new QHBoxLayout;
    auto* image = new QLabel(this);
    image->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    question->addWidget(image);
    question->addWidget(new QLabel(QStringLiteral("您确定要删除所有选中的图书吗？"), this), 1);
    layout->addLayout(question);
    chkbIsDel = new QCheckBox(QStringLiteral("同时删除文件"), this);
    layout->addWidget(chkbIsDel);
    layout->addLayout(dialogRow(this, {{QStringLiteral("确定"), &cmdOK}, {QStringLiteral("取消"), &cmdCancel}}));
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    core::widgets::SetFormFont(this);
}

void frmBookCaseDel::cmdOK_Click()
{
    // Filled side by side, so ids[i] and paths[i] belong to the same book; column 4 holds the
    // path.
    QList<qint64> ids;
    QStringList paths;
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list_->topLevelItem(i);
        if (item->isSelected()) {
            ids << frmBookCase::itemId(item);
            paths << item->text(4);
        }
    }
    bookcase_.DeleteBooks(ids, paths, chkbIsDel->isChecked());
    // Goes backwards because taking an item moves the later ones up: removing 1 before 2 would
    // skip the old 2. A taken item belongs to the caller, hence the delete.
    for (int i = list_->topLevelItemCount() - 1; i >= 0; --i) {
        if (list_->topLevelItem(i)->isSelected())
            delete list_->takeTopLevelItem(i);
    }
    // An emptied list has no item 0 to select.
    if (list_->topLevelItemCount() > 0) {
        list_->setCurrentItem(list_->topLevelItem(0));
        list_->topLevelItem(0)->setSelected(true);
    }
    accept();
}

void frmBookCaseDel::cmdCancel_Click()
{
    reject();
}

} // namespace ebooks
