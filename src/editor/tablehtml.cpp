/*
 * Checks the typed row and column counts and writes an empty table as one line of HTML. The checks
 * and the count read a box through the same parser and floor, so a text that passes gives build()
 * a number from 1 to 100. The style then chooses the table and cell attributes.
 */
#include "editor/tablehtml.h"

#include <cmath>

namespace editor {

namespace {

// Surrounding blanks are ignored and an exponent is accepted, so "1e2" is 100; "inf" and "nan"
// parse too and are turned away by the finite test.
bool number(const QString& text, double& value)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    value = t.toDouble(&ok);
    return ok && std::isfinite(value);
}

QString check(const QString& text, const QString& notNumber, const QString& outOfRange)
{
    double value = 0;
    if (!number(text, value))
        return notNumber;
    // The fraction goes before the range test: "100.9" counts as 100 and passes, "0.5" becomes 0
    // and is refused.
    const double whole = std::floor(value);
    return whole < 1 || whole > 100 ? outOfRange : QString();
}

} // namespace

const QStringList& TableHtml::alignEntries()
{
    static const QStringList entries = {QStringLiteral("默认"), QStringLiteral("左对齐"), QStringLiteral("右对齐"),
                                        QStringLiteral("水平居中"), QStringLiteral("两端对齐")};
    return entries;
}

QString TableHtml::checkRows(const QString& text)
{
    return check(text, QStringLiteral("请输入正整数型的行数值"), QStringLiteral("请输入正整数型且小于等于100的行数值"));
}

QString TableHtml::checkCols(const QString& text)
{
    return check(text, QStringLiteral("请输入正整数型的列数值"), QStringLiteral("请输入正整数型且小于等于100的列数值"));
}

int TableHtml::count(const QString& text)
{
    double value = 0;
    // The cast fits an int because a checked box holds at most 100; text that is no number gives
    // 0.
    return number(text, value) ? int(std::floor(value)) : 0;
}

QString TableHtml::build(const TableOptions& o)
{
    const int rows = count(o.rows);
    const int cols = count(o.cols);
    // Integer division, so 3 columns give Width=33%; the test for 0 columns avoids dividing by
    // zero.
    QString cell = QStringLiteral("Width=%1%").arg(cols > 0 ? 100 / cols : 0);
    QString table;
    switch (o.style) {
    case TableOptions::Custom: {
        static const char* aligns[] = {"", "left", "right", "center", "justify"};
        // Entry 0 and anything out of range write no align attribute; entry 2 gives align=right.
        if (o.align >= 1 && o.align <= 4)
            table = QStringLiteral("align=") + QLatin1String(aligns[o.align]);
        table += QStringLiteral(" border=") + o.border + QStringLiteral(" cellpadding=") + o.cellPadding +
                 QStringLiteral(" cellspacing=") + o.cellSpacing;
        if (o.width)
            table += QStringLiteral(" width=") + o.widthText.trimmed() + (o.widthPercent ? QStringLiteral("%") : "");
        if (o.height)
            table +=
                QStringLiteral(" height=") + o.heightText.trimmed() + (o.heightPercent ? QStringLiteral("%") : "");
        break;
    }
    case TableOptions::EditStyle:
        table = QStringLiteral(
            "class=detail border=0 cellpadding=\"3\" cellspacing=\"1\" width=\"95%\" align=\"center\"");
        // Replaces the percentage width computed above, which the other two styles keep.
        cell = QStringLiteral("class=detail_list height=30");
        break;
    case TableOptions::PrintStyle:
        table = QStringLiteral("align=center border=1 width=95% cellspacing=1 style='border-collapse: "
                               "collapse;word-break:break-all' cellpadding=3");
        break;
    }
    QString html = QStringLiteral("<table ") + table + QLatin1Char('>');
    const QString td = QStringLiteral("<td ") + cell + QStringLiteral("></td>");
    for (int r = 0; r < rows; ++r) {
        html += QStringLiteral("<tr>");
        for (int c = 0; c < cols; ++c)
            html += td;
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

} // namespace editor
