// The whole open novel as one page, all.htm, made from the chapter template titled "全文阅读" and shown in the pane.
#pragma once

#include <QString>

#include <functional>

namespace core {
class ProgramContext;
}
namespace download {
class StoredChapterText;
}
namespace mainwindow {
class BookWindow;
}

namespace reading {

class FullTextPage
{
public:
    // The novel's whole text as plain text with CR LF line ends; false when there is none to give (a message was
    // shown where one is due).
    using TextMaker = std::function<bool(const QString& novelId, QString& text)>;

    // ShowFullText: asks, (re)makes all.htm from the text maker and shows it. An empty maker uses novelText().
    static void ShowFullText(mainwindow::BookWindow& window, const TextMaker& makeText = {});

    // Plain text in HTML form: the text stays text (&, < and > escaped), each space becomes "&nbsp;" and each
    // CR LF "<br><br>".
    static QString textToHtml(const QString& text);

    // The text a text e-book of the novel holds: each chapter's title and text in display order, only the unread
    // ones with bIsNotReadChm "1" (none unread: "您在设置中选择了只处理未读章节，此小说没有未读章节").
    static bool novelText(core::ProgramContext& ctx, const QString& novelId, QString& text);
    // The plain text of a stored chapter page as a browser shows it: its chapter's text alone when the page tells
    // it apart (download::StoredChapterText: between the markers, or where a known template put it), else the
    // page's body. Blank lines go; lines end in CR LF.
    static QString pageText(const QString& page, const download::StoredChapterText& chapterText);
    // The same by the markers alone.
    static QString pageText(const QString& page);
};

} // namespace reading
