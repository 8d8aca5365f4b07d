/*
 * Asks where one novel should go, in either of two modes: a category picked in a tree, or a place
 * before another novel of its own category. ask() runs the dialog modally and hands back a key. In
 * tree mode OK only passes on the selected key and moves nothing here; in list mode cmdOK_Click()
 * has the move carried out first and closes only if it succeeds.
 */
#include "library/ui/frmtypemove.h"

#include "core/programcontext.h"
#include "core/widgets/windowhelpers.h"
#include "library/librarycommands.h"
#include "library/novelmover.h"
#include "library/ui/categorytree.h"
#include "library/ui/dialogbuttons.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace library {

frmTypeMove::frmTypeMove(core::ProgramContext& ctx, LibraryCommands& commands, const QString& novelId,
                         const QString& code, QWidget* parent)
    : QDialog(parent), ctx_(ctx), commands_(commands), novelId_(novelId), code_(code)
{
    setWindowTitle(QStringLiteral("小说移至"));
    auto* main = new QVBoxLayout(this);
    auto* frame4 = new QGroupBox(QStringLiteral("移动方式"), this);
    auto* modes = new QHBoxLayout(frame4);
    optType0 = new QRadioButton(QStringLiteral("分类间移动"), frame4);
    optType1 = new QRadioButton(QStringLiteral("本分类内移动"), frame4);
    optType0->setChecked(true);
    modes->addWidget(optType0);
    modes->addWidget(optType1);
    main->addWidget(frame4);

    fra1 = new QWidget(this);
    auto* one = new QVBoxLayout(fra1);
    one->setContentsMargins(0, 0, 0, 0);
    one->addWidget(new QLabel(QStringLiteral("选择您需要移至的分类"), fra1));
    tvwBar = new QTreeWidget(fra1);
    one->addWidget(tvwBar);
    main->addWidget(fra1);

    fra2 = new QWidget(this);
    auto* two = new QVBoxLayout(fra2);
    two->setContentsMargins(0, 0, 0, 0);
    auto* find = new QHBoxLayout;
    txtBook = new QLineEdit(fra2);
    find->addWidget(new QLabel(QStringLiteral("按名称查找："), fra2));
    find->addWidget(txtBook);
    two->addLayout(find);
    two->addWidget(new QLabel(QStringLiteral("选择您需要插入的小说位置"), fra2));
    lstViewBook = new QTreeWidget(fra2);
    lstViewBook->setRootIsDecorated(false);
    lstViewBook->setHeaderLabels({QString(), QStringLiteral("小说名称")});
    lstViewBook->setColumnWidth(0, 20);
    two->addWidget(lstViewBook);
    main->addWidget(fra2);
    // optType0 was checked before its toggled signal is connected, so the matching panel state is
    // set by hand.
    fra2->hide();

    // The row fills cmdOK and cmdCancel through the addresses given here, so it has to come before
    // the connects that use them.
    main->addLayout(DialogButtons::row(this, {{QStringLiteral("确定"), &cmdOK}, {QStringLiteral("取消"), &cmdCancel}}));

    // The two radio buttons share a parent and exclude each other, so watching one is enough:
    // checking optType1 unchecks optType0 and swaps the panels.
    connect(optType0, &QRadioButton::toggled, this, [this](bool between) {
        fra1->setVisible(between);
        fra2->setVisible(!between);
    });
    connect(txtBook, &QLineEdit::textChanged, this, &frmTypeMove::FillNovelList);
    connect(cmdOK, &QPushButton::clicked, this, &frmTypeMove::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, [this] { reject(); });
    CategoryTree::fill(tvwBar, ctx_);
    FillNovelList();
    core::widgets::SetFormFont(this);
}

// Rebuilds the list for the present search text. It runs on every edit of txtBook, so a row
// selected earlier has to be selected again.
void frmTypeMove::FillNovelList()
{
    lstViewBook->clear();
    for (const NovelItem& n : NovelMover(ctx_).otherNovels(novelId_, code_, txtBook->text())) {
        auto* item = new QTreeWidgetItem(lstViewBook, {QString(), n.name});
        // The key is a two-character prefix and the id: novel 12 is stored as "小说12", and mid(2)
        // in cmdOK_Click() gives back "12".
        item->setData(0, Qt::UserRole, QStringLiteral("小说") + n.novelId);
    }
}

void frmTypeMove::cmdOK_Click()
{
    if (optType0->isChecked()) {
        result_ = CategoryTree::selectedKey(tvwBar);
        accept();
        return;
    }
    const QList<QTreeWidgetItem*> chosen = lstViewBook->selectedItems();
    if (chosen.isEmpty()) {
        ctx_.message(QStringLiteral("您没有选择具体项"), core::MessageIcon::Exclamation);
        return;
    }
    const QString key = chosen.first()->data(0, Qt::UserRole).toString();
    // A refused move leaves the dialog open and result_ untouched, so another place can be chosen.
    if (!commands_.moveNovelBefore(novelId_, key.mid(2), code_))
        return;
    result_ = key;
    accept();
}

std::optional<QString> frmTypeMove::ask(core::ProgramContext& ctx, LibraryCommands& commands, const QString& novelId,
                                        const QString& code, QWidget* parent)
{
    frmTypeMove dialog(ctx, commands, novelId, code, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // This class's result() hides the integer one of QDialog, so the key is returned and not the
    // dialog code.
    return dialog.result();
}

} // namespace library
