// The insert-table dialog's logic: the checks of the row and column boxes and the exact HTML of an empty table.
#pragma once

#include <QString>
#include <QStringList>

namespace editor {

struct TableOptions
{
    enum Style { Custom = 0, EditStyle = 1, PrintStyle = 2 };

    QString rows = QStringLiteral("2");
    QString cols = QStringLiteral("2");
    int align = 0; // entry of the alignment list: 0 none, then left, right, center, justify
    QString border = QStringLiteral("1");
    QString cellPadding = QStringLiteral("3");
    QString cellSpacing = QStringLiteral("1");
    bool width = true;
    QString widthText = QStringLiteral("95");
    bool widthPercent = true;
    bool height = false;
    QString heightText;
    bool heightPercent = false;
    Style style = Custom;
};

class TableHtml
{
public:
    // The entries of the alignment list, in order.
    static const QStringList& alignEntries();
    // The message for a faulty row or column box, "" when the box holds a usable number.
    static QString checkRows(const QString& text);
    static QString checkCols(const QString& text);
    // The whole number a checked box stands for (a fraction counts by its integer part).
    static int count(const QString& text);
    // The table's HTML: no line breaks, empty cells. The rows and columns must have passed their checks.
    static QString build(const TableOptions& options);
};

} // namespace editor
