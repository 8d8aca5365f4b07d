#include "app/filedialogcolumns.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QPointer>
#include <QStyle>
#include <QTimer>
#include <QTreeView>

#include <algorithm>

namespace app {

namespace {

const char* const kApplied = "pelvoraChineseColumns";
constexpr int kSizeColumn = 1;
constexpr int kTypeColumn = 2;
constexpr int kDateColumn = 3;

QLocale chinese()
{
    return QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
}

// The file model as the dialog shows it, with the size and date of each entry in Chinese.
class ChineseColumns : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        const QVariant shown = QIdentityProxyModel::data(index, role);
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || shown.toString().isEmpty())
            return shown;
        const QModelIndex source = mapToSource(index);
        if (index.column() == kSizeColumn)
            return chinese().formattedDataSize(files->size(source));
        if (index.column() == kDateColumn)
            return chinese().toString(files->lastModified(source), QLocale::ShortFormat);
        return shown;
    }
};

// Widens the size and type columns to their widest entry shown (and their title), never narrowing one the user
// widened: at their default widths "13.5 KiB" and "C 源代码文件" were cut.
void fitToEntries(QTreeView* details)
{
    QHeaderView* header = details->header();
    const QAbstractItemModel* model = details->model();
    if (!model)
        return;
    const QModelIndex folder = details->rootIndex();
    // A folder of thousands of files: its first thousand entries are measured.
    const int rows = std::min(model->rowCount(folder), 1000);
    for (int column : {kSizeColumn, kTypeColumn}) {
        if (header->count() <= column || header->isSectionHidden(column))
            continue;
        int needs = header->sectionSizeHint(column);
        for (int row = 0; row < rows; ++row)
            needs = std::max(needs, details->sizeHintForIndex(model->index(row, column, folder)).width());
        if (header->sectionSize(column) < needs)
            header->resizeSection(column, needs);
    }
}

} // namespace

void FileDialogColumns::apply(QFileDialog* dialog)
{
    if (!dialog || dialog->property(kApplied).toBool())
        return;
    auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!details)
        return; // the desktop's own dialog: it speaks for itself
    dialog->setProperty(kApplied, true);
    if (!dialog->proxyModel())
        dialog->setProxyModel(new ChineseColumns(dialog));
    // The longest date the column shows: two-digit month, day and hour.
    const QString widest = chinese().toString(QDateTime(QDate(2026, 12, 28), QTime(23, 58)), QLocale::ShortFormat);
    const int needs = details->fontMetrics().horizontalAdvance(widest) +
                      2 * details->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 16;
    if (details->header()->count() > kDateColumn && details->header()->sectionSize(kDateColumn) < needs)
        details->header()->resizeSection(kDateColumn, needs);
    // Each folder the dialog lists is measured once its entries are in.
    if (auto* files = dialog->findChild<QFileSystemModel*>()) {
        const QPointer<QTreeView> view = details;
        QObject::connect(files, &QFileSystemModel::directoryLoaded, details, [view] {
            // After the view has taken the new rows in.
            QTimer::singleShot(0, view, [view] {
                if (view)
                    fitToEntries(view);
            });
        });
    }
    fitToEntries(details);
}

} // namespace app
