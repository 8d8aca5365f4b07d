#include "app/filedialogcolumns.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QStyle>
#include <QTreeView>

namespace app {

namespace {

const char* const kApplied = "pelvoraChineseColumns";
constexpr int kSizeColumn = 1;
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
}

} // namespace app
