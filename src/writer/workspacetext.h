// A chapter body as the writing workspace's plain text box holds it, and the body a save makes of the edited text.
// The box shows text only; what it cannot show stays in the page: each picture, table, bookmark flag or other
// embedded object (together with elements that only wrap it, such as a centring) stands in the text as a mark like
// 【图片1】 and goes back into the page where the mark stands. Formatting that plain text cannot hold (bold, fonts,
// links) is named, so that the workspace can ask before a save drops it.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace writer {

class WorkspaceText
{
public:
    WorkspaceText() = default;
    // The text the box shows for a page body (the part between the page's body markers).
    static WorkspaceText fromBody(const QString& body);

    // The editor's text: line ends "\n", each kept object as its mark.
    const QString& text() const { return text_; }
    // The marks in the order they stand in the body, each with the markup it keeps.
    const QList<std::pair<QString, QString>>& kept() const { return kept_; }
    // Names of the tags whose formatting a save drops ("b", "font", …), each once.
    const QStringList& droppedFormatting() const { return formatting_; }

    // The body for an edited text: the text as HTML ("&" encoded too, line breaks as <br>), each mark it still holds
    // replaced by the markup it keeps.
    QString bodyFor(const QString& text) const;
    // The marks the edited text no longer holds: their objects would leave the page.
    QStringList missingMarks(const QString& text) const;
    // The text without its marks (what counts as written text).
    QString withoutMarks(const QString& text) const;
    // After a save: the formatting is gone from the page, the marks keep standing for their objects.
    void saved() { formatting_.clear(); }

    // Plain text to body HTML, as a page without kept objects gets it.
    static QString plainToHtml(const QString& text);

private:
    QString text_;
    QList<std::pair<QString, QString>> kept_;
    QStringList formatting_;
};

} // namespace writer
