#include "mainwindow/ui/listview.h"

#include <QAccessible>
#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>

namespace mainwindow {

ListView::ListView(QWidget* parent) : QTableView(parent)
{
    setShowGrid(false);
    setWordWrap(false);
    setTabKeyNavigation(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsMovable(true);
    fitRowHeight();
}

void ListView::setCellLines(bool on)
{
    setShowGrid(on);
}

void ListView::fitRowHeight()
{
    // As a list of uniform rows: the text's line and the 16-pixel picture, with the item's margins.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(qMax(fontMetrics().height(), 16) + 4);
}

void ListView::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitRowHeight();
}

void ListView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    if (QAccessible::isActive()) {
        // The table's accessible children: a row of the column headers, then each row, each led by its row header
        // (hidden here, counted all the same).
        const auto tell = [this](const QItemSelection& ranges, QAccessible::Event type) {
            if (ranges.isEmpty() || !ranges.first().isValid())
                return;
            const QModelIndex first = ranges.first().topLeft();
            const int columns = first.model()->columnCount();
            QAccessibleEvent event(this, type);
            event.setChild((first.row() + 1) * (columns + 1) + first.column() + 1);
            QAccessible::updateAccessibility(&event);
        };
        tell(selected, QAccessible::SelectionAdd);
        tell(deselected, QAccessible::SelectionRemove);
    }
    // Past the table's own telling, to the view's repaint of what changed.
    QAbstractItemView::selectionChanged(selected, deselected);
}

QModelIndex ListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = currentIndex();
    const int rows = model() ? model()->rowCount(rootIndex()) : 0;
    const int column = current.isValid() ? current.column() : 0;
    switch (cursorAction) {
    case MoveHome:
        return rows ? model()->index(0, column, rootIndex()) : QModelIndex();
    case MoveEnd:
        return rows ? model()->index(rows - 1, column, rootIndex()) : QModelIndex();
    case MoveLeft:
    case MoveRight: {
        // A list moves by rows: sideways keys scroll its columns into view.
        QScrollBar* bar = horizontalScrollBar();
        bar->setValue(bar->value() + (cursorAction == MoveLeft ? -bar->singleStep() : bar->singleStep()));
        return current;
    }
    default:
        return QTableView::moveCursor(cursorAction, modifiers);
    }
}

} // namespace mainwindow
