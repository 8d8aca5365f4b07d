// What a label shows its reader, as the label itself reads its text: markup where it takes the text for markup
// (rich text, or automatic text that looks like markup), the text as written otherwise. A message box shows its
// text in such a label.
#pragma once

#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>

namespace testsupport {

inline bool readsMarkup(const QLabel& label)
{
    return label.textFormat() == Qt::RichText || label.textFormat() == Qt::MarkdownText ||
           (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
}

inline QString shownText(const QLabel& label)
{
    if (!readsMarkup(label))
        return label.text();
    QTextDocument shown;
    if (label.textFormat() == Qt::MarkdownText)
        shown.setMarkdown(label.text());
    else
        shown.setHtml(label.text());
    return shown.toPlainText();
}

// The label of a message box that holds its text.
inline const QLabel* messageLabel(const QMessageBox& box)
{
    return box.findChild<const QLabel*>(QStringLiteral("qt_msgbox_label"));
}

} // namespace testsupport
