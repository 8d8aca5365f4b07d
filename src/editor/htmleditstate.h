// The HTML editor's logic without widgets: which commands each tab offers, what a tab change carries between the
// three views, the font tables and the dialog hand-off with the chapter edit command.
#pragma once

#include "core/storage/fileroutines.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace core {
class ProgramContext;
}

namespace editor {

enum class EditorTab { Design = 0, Source = 1, Preview = 2 };

class HtmlEditState
{
public:
    // Every command the enabling table names: "Toolbar1.<key>", "Toolbar2.<key>", the menu items and the two font
    // lists. Save, Exit and Help are on everywhere.
    static const QStringList& commandNames();
    static bool isEnabled(const QString& command, EditorTab tab);

    // What a change from one tab to another does besides z-order, enabling and the source caret.
    struct TabChange
    {
        bool copyDesignToSource = false; // the source box takes the serialised design document
        bool reloadDesign = false;       // the design view is loaded again from the source text
        bool loadPreview = false;        // the preview shows the source text
    };
    static TabChange change(EditorTab from, EditorTab to);

    // The 22 font names and the seven HTML font sizes with their points ("3 (12 磅)").
    static const QStringList& fontNames();
    static const QList<int>& fontSizePoints();
    static QStringList fontSizeEntries();
    // The HTML size an entry of the size list stands for ("1" to "7").
    static QString fontSizeValue(const QString& entry);

    // The hand-off: the page to edit is named by DialogParam. The editor answers with a saved page only through
    // Save; every other way out answers nothing and leaves DialogParam holding the path.
    explicit HtmlEditState(core::ProgramContext& ctx);
    QString pagePath() const { return pagePath_; }
    QString baseFolder() const;
    // "temp.htm" in the page's folder, with "/" separators, and its file address.
    QString tempPagePath() const;
    QString tempPageUrl() const;
    // The page's text as read in its own form (by its byte-order mark, else its declaration); "" for a missing or
    // unreadable page. Kept as original().
    QString readPage();
    const QString& original() const { return original_; }
    // True when the page file no longer reads as it did when the editor read it: another writer (a chapter tool
    // run, a re-download, a conversion) changed it meanwhile.
    bool pageChangedSinceRead() const;
    core::PageForm pageForm() const { return form_; }
    // Writes the text to temp.htm in the form the page is read in, so the view decodes it as the page itself;
    // in GBK the characters it lacks become "&#NNNN;". False when nothing was written.
    bool writeTempPage(const QString& text) const;
    void removeTempPage() const;
    void save(const QString& html);
    // Called when the window closes in any way: sets DialogParam by whether Save ran.
    void finish();
    bool saved() const { return saved_; }
    // The editor's answer: the saved page, nothing when Save did not run.
    std::optional<QString> answer() const { return saved_ ? std::optional<QString>(savedHtml_) : std::nullopt; }

    // The source view's search position (1-based, 0 = from the top): kept while the dialog is closed and opened
    // again, and back at 0 for every page the editor opens.
    int sourceSearchPosition = 0;

private:
    core::ProgramContext& ctx_;
    QString pagePath_;
    QString original_;
    core::PageForm form_ = core::PageForm::Gbk;
    QString savedHtml_;
    bool saved_ = false;
};

} // namespace editor
