// A tool tip that shows a name as written. Qt takes a tip that starts like markup for markup, and a novel's title or
// a category's name can ("<b>…", "<<书名>>"): such a text goes out escaped inside a paragraph, every other one as it is.
#pragma once

#include <QString>

namespace mainwindow {

inline QString PlainTip(const QString& text)
{
    if (!text.contains(QLatin1Char('<')))
        return text;
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

} // namespace mainwindow
