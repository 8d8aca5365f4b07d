// The HTML editor: one stored page in three views on the tabs of one tab control (design, source, preview), with
// its menus, two toolbars, font lists and dialogs. Opened modally with the page's path in DialogParam; Save (or 是 to
// the question Exit and the close box ask when there are unsaved edits) answers with the edited page (also left in
// DialogParam), every other way out answers nothing.
#pragma once

#include "editor/htmleditstate.h"

#include <QDialog>
#include <QHash>
#include <QVariant>

#include <functional>
#include <optional>

class QComboBox;
class QMenu;
class QPlainTextEdit;
class QTabWidget;
class QToolBar;
class QVBoxLayout;
class QWebEngineView;

namespace core {
class ProgramContext;
}

namespace editor {

class EditorPage;

class frmHtmlEdit : public QDialog
{
    Q_OBJECT
public:
    explicit frmHtmlEdit(core::ProgramContext& ctx, QWidget* parent = nullptr);
    ~frmHtmlEdit() override;

    // Shows the editor modally on the page DialogParam names (prepare may adjust it first): the saved page after
    // Save, nothing when the user leaves without saving.
    static std::optional<QString> ask(core::ProgramContext& ctx, QWidget* parent = nullptr,
                                      const std::function<void(frmHtmlEdit&)>& prepare = {});
    // The answer once the editor has closed: the saved page, nothing when Save did not run.
    std::optional<QString> answer() const { return state_.answer(); }

    // Seams the tests replace: showing a modal dialog, the colour dialog (invalid colour = cancelled), the link
    // prompt (empty = cancelled) and the help.
    std::function<int(QDialog&)> execDialog;
    std::function<QColor(const QColor&)> chooseColor;
    std::function<QString()> askLink;
    std::function<void()> showHelp;
    // Asked on Exit or the close box when the page has unsaved edits: QMessageBox::Yes saves, No drops them,
    // Cancel stays in the editor.
    std::function<int()> askSave;
    // Asked on a save when the page changed on disk since the editor read it.
    enum class PageChanged { Reload, Overwrite, Cancel };
    std::function<PageChanged()> askPageChanged;
    static QString pageChangedText();
    // The help file's page on the editor.
    static QString helpTopic() { return QStringLiteral("common/edit.htm"); }

    QToolBar *Toolbar1, *Toolbar2;
    QComboBox *cboFontName, *cboFontSize;
    QTabWidget* SSTab1;
    QWebEngineView* webEdit;
    QPlainTextEdit* txtContent;
    QWebEngineView* Web1;
    QMenu* mnuExt;

    // Hand-off with the insert-table dialog.
    QString TableHtml;
    bool bIsInsertTable = false;

    // A command by its name in the enabling table ("Toolbar1.Cut", "mnuCut", …) or a popup item ("extInRow", …).
    QAction* command(const QString& name) const;
    EditorTab currentTab() const;
    HtmlEditState& state() { return state_; }
    core::ProgramContext& ctx() { return ctx_; }

    // True once the design view has its document and nothing the window started is still waiting for a result.
    bool isIdle() const;
    // Runs a call of the design script (pel.…) in the design view; the result comes to `done` later.
    void runScript(const QString& script, std::function<void(const QVariant&)> done = {});

    // The source box's text with the page's own line endings, and setting it.
    QString sourceText() const;
    void setSourceText(const QString& text);

    // Commands.
    void mnuSave_Click();
    void mnuExit_Click();
    void mnuCut_Click();
    void mnuCopy_Click();
    void mnuPaste_Click();
    void mnuDelete_Click();
    void mnuSelectAll_Click();
    void mnuUndo_Click();
    void mnuRedo_Click();
    void mnuFind_Click();
    void mnuImage_Click();
    void mnuLink_Click();
    void mnuHelp_Click();
    void mnuInsertTable_Click();
    void format(const QString& key); // Bold, Italic, … JustifyRight
    void colour(const QString& key); // backcolor, forecolor
    void clearBackColour();
    void fontName(const QString& name);
    void fontSize(const QString& entry);
    // The design view's context menu at a global position: table items by whether a cell holds the selection.
    void ShowTableMenu(const QPoint& globalPos);
    // extInRow, extDelRow, extInCol, extDelCol, extMerge, extSplit.
    void tableOperation(const QString& item);

    // Copies the serialised design document into the source box, then calls `then`.
    void webEditSave(std::function<void()> then);
    // Writes the text to temp.htm and shows it in the design view (design) or the preview.
    void ShowInBrowser(const QString& text, bool design);

signals:
    void designLoaded();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

public:
    void done(int result) override;

private:
    using Task = std::function<void(std::function<void()> finished)>;
    void enqueue(Task task);
    void runNext();
    void whenDesignLoaded(std::function<void()> then);
    void askDesign(const QString& script, std::function<void(const QVariant&)> done, int attempt);
    static constexpr int kDesignAttempts = 3;
    void buildMenus(QVBoxLayout* top);
    void buildToolbars(QVBoxLayout* top);
    QAction* addCommand(QMenu* menu, const QString& name, const QString& caption, const QString& keys,
                        std::function<void()> handler);
    QAction* addButton(QToolBar* bar, const QString& key, const QString& tip, std::function<void()> handler);
    void SSTab1_Click(EditorTab previous);
    void applyEnabling();
    void LoadEditFile();
    bool onDesignTab(const QString& sourceMessage, bool exclamation);
    int showDialog(QDialog& dialog);
    // Before a save: true when the page is as the editor read it or the user chose to overwrite it; otherwise the
    // editor stays open, with the page read again when the user chose that.
    bool mayOverwrite();
    void finishOnce();

    core::ProgramContext& ctx_;
    HtmlEditState state_;
    EditorPage* designPage_ = nullptr;
    EditorPage* previewPage_ = nullptr;
    QHash<QString, QAction*> commands_;
    EditorTab tab_ = EditorTab::Design;
    bool designReady_ = false;
    QList<std::function<void()>> waitingForDesign_;
    QList<Task> tasks_;
    bool taskRunning_ = false;
    bool closing_ = false; // Save or Exit under way (also while Exit asks): commands wait
    bool leaving_ = false; // the editor is closing for good
    bool finished_ = false;
    QString lineEnd_ = QStringLiteral("\n");
    // The text the design view was loaded from and the view's own serialisation of it before any edit.
    QString designOrigin_;
    std::optional<QString> designShown_;
    // The text the source box was given and the form the box shows it in.
    QString sourceOrigin_;
    QString sourceShown_;
};

} // namespace editor
