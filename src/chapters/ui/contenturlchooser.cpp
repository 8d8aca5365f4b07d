/*
 * Fills a two-column list from parallel title and address lists and holds the address the user
 * settles on. OK and a double-click share cmdOK_Click, which copies the address into chosen_
 * before it accepts, so chosenUrl() is empty until a row has been taken.
 */
#include "chapters/ui/contenturlchooser.h"

#include "core/programcontext.h"
#include "core/widgets/windowhelpers.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace chapters {

ContentUrlChooser::ContentUrlChooser(core::ProgramContext& ctx, const QStringList& urls, const QStringList& titles,
                                     QWidget* parent)
    : QDialog(parent), ctx_(ctx)
{
    setWindowTitle(QStringLiteral("选择章节网址"));
    auto* hint =
        new QLabel(QStringLiteral("可选择的章节网址如下所示，请双击您所选的章节，或者点击章节按[确定]选择。"), this);
    hint->setWordWrap(true);
    ListView1 = new QTreeWidget(this);
    ListView1->setRootIsDecorated(false);
    ListView1->setHeaderLabels({QStringLiteral("标题"), QStringLiteral("网址")});
    ListView1->header()->resizeSection(0, 260);
    for (qsizetype i = 0; i < titles.size(); ++i) {
        if (titles[i].isEmpty())
            continue;
        // Giving the tree as parent appends the row. value(i) yields an empty address when urls is
        // shorter than titles.
        auto* item = new QTreeWidgetItem(ListView1, {titles[i], urls.value(i)});
        // The count already includes this row, so it numbers shown rows, not results: titles "A",
        // "", "C" give C the number 2.
        item->setData(0, Qt::UserRole, QStringLiteral("章节") + QString::number(ListView1->topLevelItemCount()));
    }
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addWidget(ListView1, 1);
    layout->addLayout(buttons);
    resize(640, 360);
    core::widgets::SetFormFont(this);
    connect(ok, &QPushButton::clicked, this, &ContentUrlChooser::cmdOK_Click);
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, &ContentUrlChooser::cmdOK_Click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void ContentUrlChooser::cmdOK_Click()
{
    ctx_.bIsCancel = false;
    QTreeWidgetItem* item = ListView1->currentItem();
    // A row can be current without being selected, for instance after Ctrl-click clears it, so
    // both are tested.
    if (!item || !item->isSelected()) {
        ctx_.message(QStringLiteral("请选择具体项"), core::MessageIcon::Exclamation);
        return;
    }
    chosen_ = item->text(1);
    accept();
}

} // namespace chapters
