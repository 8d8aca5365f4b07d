// The main window's list of novels or chapters. A table lays out only the rows in view (its rows are one size), so
// a novel of 200,000 chapters shows at once, where a tree view lays out every row first. It looks and answers as the
// list it stands for: whole rows selected, no grid but the optional cell lines, a left-aligned header, Home and End
// to the first and last row, Left and Right scrolling sideways, Tab leaving the list.
#pragma once

#include <QTableView>

namespace mainwindow {

class ListView : public QTableView
{
    Q_OBJECT
public:
    explicit ListView(QWidget* parent = nullptr);

    QHeaderView* header() const { return horizontalHeader(); }
    // The cell lines of 显示表格线.
    void setCellLines(bool on);

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    // Tells a screen reader of a change of selection by its first cell, as the table does, without the table's
    // list of every selected cell: Ctrl+A over 200,000 chapters, or a click that ends such a selection, would list
    // millions of cells on the window thread each time the accessibility bridge is on.
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    void changeEvent(QEvent* event) override;

private:
    // Rows as high as their text and picture need.
    void fitRowHeight();
};

} // namespace mainwindow
