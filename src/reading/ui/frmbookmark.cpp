/*
 * Shows the bookmarks in a list where they can be removed, cleared, moved and sorted. The manager
 * holds the rows and the selected position; the list is only a picture of them. Every button
 * changes the manager and then calls showRows, while a selection made in the list travels back
 * through takeSelection. Nothing is applied until OK calls the manager's apply.
 */
#include "reading/ui/frmbookmark.h"

#include "core/programcontext.h"
#include "core/widgets/keyboardaccess.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace reading {

namespace {
// Column widths are given in twips, 15 to a pixel at 96 dpi; integer division turns 4000 into 266
// pixels.
constexpr int kTwipsPerPixel = 15;
}

frmBookmark::frmBookmark(core::ProgramContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx), manager_(ctx)
{
    setWindowTitle(QStringLiteral("书签整理"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setAccessibleName(QStringLiteral("书签列表"));
    ListView1->setRootIsDecorated(false);
    ListView1->setColumnCount(4);
    ListView1->setHeaderLabels(
        {QString(), QStringLiteral("书签名称"), QStringLiteral("文件路径"), QStringLiteral("编号")});
    const int widths[] = {300, 4000, 2000, 600};
    for (int c = 0; c < 4; ++c)
        ListView1->setColumnWidth(c, widths[c] / kTwipsPerPixel);
    ListView1->header()->setSectionsClickable(true);
    // The header counts columns from 0, the manager from 1, so a click on the name column sorts by
    // 2.
    connect(ListView1->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        manager_.sortBy(column + 1);
        showRows();
    });
    connect(ListView1, &QTreeWidget::itemSelectionChanged, this, &frmBookmark::takeSelection);

    auto* buttons = new QVBoxLayout;
    // Returns the button so that one call can also make it the default. Buttons appear in the
    // order of the calls, with the stretch setting OK and Cancel apart.
    auto button = [this, buttons](const char* name, const QString& caption, void (frmBookmark::*slot)()) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
        return b;
    };
    button("cmdDelete", QStringLiteral("移除"), &frmBookmark::cmdDelete_Click);
    button("cmdClear", QStringLiteral("清空"), &frmBookmark::cmdClear_Click);
    button("cmdUp", QStringLiteral("上移"), &frmBookmark::cmdUp_Click);
    button("cmdDown", QStringLiteral("下移"), &frmBookmark::cmdDown_Click);
    buttons->addStretch();
    button("cmdOK", QStringLiteral("确定"), &frmBookmark::cmdOK_Click)->setDefault(true);
    button("cmdCancel", QStringLiteral("取消"), &frmBookmark::cmdCancel_Click);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(ListView1, 1);
    layout->addLayout(buttons);
    resize(620, 360);

    manager_.load();
    showRows();
    core::widgets::PrepareForKeyboard(this);
}

// Rebuilds the whole list from the manager and restores its selection, so a moved bookmark stays
// selected and can be moved again at once.
void frmBookmark::showRows()
{
    // Clearing and selecting would otherwise emit itemSelectionChanged, and takeSelection would
    // overwrite the manager's selected position halfway through the rebuild.
    const QSignalBlocker block(ListView1);
    ListView1->clear();
    const auto& rows = manager_.rows();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        auto* item = new QTreeWidgetItem(ListView1, {QString(), rows[i].name, rows[i].url, rows[i].strPos});
        item->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
        // The manager's position is 1-based with 0 for none, so at 0 no row matches and nothing is
        // selected.
        if (i + 1 == manager_.selected()) {
            item->setSelected(true);
            ListView1->setCurrentItem(item);
            ListView1->scrollToItem(item);
        }
    }
}

// Gives the manager the 1-based row: the top item becomes 1, and an empty selection becomes 0.
void frmBookmark::takeSelection()
{
    const auto items = ListView1->selectedItems();
    manager_.select(items.isEmpty() ? 0 : ListView1->indexOfTopLevelItem(items.first()) + 1);
}

void frmBookmark::cmdDelete_Click()
{
    manager_.RemoveSelectedBookmark();
    showRows();
}

void frmBookmark::cmdClear_Click()
{
    manager_.clear();
    showRows();
}

void frmBookmark::cmdUp_Click()
{
    manager_.moveUp();
    showRows();
}

void frmBookmark::cmdDown_Click()
{
    manager_.moveDown();
    showRows();
}

bool frmBookmark::ask(core::ProgramContext& ctx, QWidget* parent)
{
    frmBookmark dialog(ctx, parent);
    return dialog.exec() == QDialog::Accepted;
}

// When apply fails the dialog stays open with the edited rows, so the user can try again or
// cancel.
void frmBookmark::cmdOK_Click()
{
    if (!manager_.apply())
        return;
    accept();
}

void frmBookmark::cmdCancel_Click()
{
    reject();
}

} // namespace reading
