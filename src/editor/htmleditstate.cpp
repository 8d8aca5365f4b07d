/*
 * Decides which editor commands a tab allows and what a tab change must carry over, supplies the
 * font lists, and keeps the state of one page's edit. The command and font tables are static and
 * need no object. An object takes the page path from DialogParam when it is built; readPage then
 * fills the text and form that pageChangedSinceRead and writeTempPage rely on. Saving keeps the
 * result in memory, and finish hands it back through DialogParam.
 */
#include "editor/htmleditstate.h"

#include "core/storage/fileroutines.h"
#include "core/programcontext.h"

#include <QHash>
#include <QUrl>

namespace editor {

namespace {

// The commands that change with the tab: on the design tab all of them, on the source tab only these.
const QStringList& sourceCommands()
{
    static const QStringList names = {QStringLiteral("Toolbar1.Cut"), QStringLiteral("Toolbar1.Copy"),
                                      QStringLiteral("Toolbar1.Paste"), QStringLiteral("Toolbar1.Find"),
                                      QStringLiteral("mnuFind")};
    return names;
}

const QStringList& alwaysOn()
{
    static const QStringList names = {QStringLiteral("Toolbar1.Save"), QStringLiteral("Toolbar1.Help"),
                                      QStringLiteral("Toolbar2.Exit"), QStringLiteral("mnuSave"),
                                      QStringLiteral("mnuExit"),       QStringLiteral("mnuHelp")};
    return names;
}

} // namespace

const QStringList& HtmlEditState::commandNames()
{
    // The lambda runs on the first call only; later calls return a reference to the same list.
    static const QStringList names = [] {
        QStringList n;
        for (const char* key : {"Save", "Cut", "Copy", "Paste", "Undo", "Redo", "Find", "Table", "Image", "Link", "Help"})
            n << QStringLiteral("Toolbar1.") + QLatin1String(key);
        for (const char* key : {"Bold", "Italic", "Underline", "JustifyLeft", "JustifyCenter", "JustifyRight",
                                "backcolor", "forecolor", "Exit"})
            n << QStringLiteral("Toolbar2.") + QLatin1String(key);
        for (const char* item : {"mnuSave", "mnuExit", "mnuUndo", "mnuRedo", "mnuCut", "mnuCopy", "mnuPaste",
                                 "mnuDelete", "mnuSelectAll", "mnuFind", "mnuInsertTable", "mnuImage", "mnuLink",
                                 "mnuHelp", "cboFontName", "cboFontSize"})
            n << QLatin1String(item);
        return n;
    }();
    return names;
}

bool HtmlEditState::isEnabled(const QString& command, EditorTab tab)
{
    // Tested before the tab, so these commands stay on in the preview, where the switch refuses
    // everything else.
    if (alwaysOn().contains(command))
        return true;
    switch (tab) {
    case EditorTab::Design:
        return true;
    case EditorTab::Source:
        return sourceCommands().contains(command);
    case EditorTab::Preview:
        return false;
    }
    return false;
}

// The flags combine: Design to Preview sets copyDesignToSource and loadPreview, and the copy has
// to come first because the preview shows the source text. Leaving the preview sets neither copy
// nor reload.
HtmlEditState::TabChange HtmlEditState::change(EditorTab from, EditorTab to)
{
    TabChange c;
    if (from == to)
        return c;
    c.copyDesignToSource = from == EditorTab::Design;
    c.reloadDesign = from == EditorTab::Source;
    c.loadPreview = to == EditorTab::Preview;
    return c;
}

const QStringList& HtmlEditState::fontNames()
{
    static const QStringList names = {
        QStringLiteral("宋体"),           QStringLiteral("黑体"),           QStringLiteral("楷体_GB2312"),
        QStringLiteral("仿宋_GB2312"),    QStringLiteral("隶书"),           QStringLiteral("幼圆"),
        QStringLiteral("新宋体"),         QStringLiteral("细明体"),         QStringLiteral("Arial"),
        QStringLiteral("Arial Black"),    QStringLiteral("Arial Narrow"),   QStringLiteral("Century Gothic"),
        QStringLiteral("Comic Sans MS"),  QStringLiteral("Courier"),        QStringLiteral("Courier New"),
        QStringLiteral("MS Sans Serif"),  QStringLiteral("Script"),         QStringLiteral("System"),
        QStringLiteral("Times New Roman"), QStringLiteral("Viner Hand ITC"), QStringLiteral("Verdana"),
        QStringLiteral("Wingdings")};
    return names;
}

const QList<int>& HtmlEditState::fontSizePoints()
{
    // The position gives the HTML size: 12 stands at index 2, so it is size 3 and its entry starts
    // with "3".
    static const QList<int> points = {8, 10, 12, 14, 18, 24, 36};
    return points;
}

QStringList HtmlEditState::fontSizeEntries()
{
    QStringList entries;
    for (int i = 0; i < fontSizePoints().size(); ++i)
        entries << QStringLiteral("%1 (%2 磅)").arg(i + 1).arg(fontSizePoints()[i]);
    return entries;
}

QString HtmlEditState::fontSizeValue(const QString& entry)
{
    // One character is enough only while the sizes stay below 10; an empty entry gives an empty
    // value.
    return entry.left(1);
}

// The path is copied here, so later changes to DialogParam do not move the page being edited.
HtmlEditState::HtmlEditState(core::ProgramContext& ctx) : ctx_(ctx), pagePath_(ctx.DialogParam) {}

QString HtmlEditState::baseFolder() const
{
    return core::ParentFolderName(pagePath_);
}

QString HtmlEditState::tempPagePath() const
{
    QString path = baseFolder() + QStringLiteral("\\temp.htm");
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

QString HtmlEditState::tempPageUrl() const
{
    return QUrl::fromLocalFile(tempPagePath()).toString();
}

QString HtmlEditState::readPage()
{
    // Sets the text and the form together; until this has run, form_ is Gbk and original_ is
    // empty.
    original_ = core::ReadPageFile(pagePath_, &form_);
    return original_;
}

bool HtmlEditState::pageChangedSinceRead() const
{
    // Compares decoded text, so a rewrite that reads the same is no change. No form is passed,
    // which leaves form_ as readPage set it.
    return core::ReadPageFile(pagePath_) != original_;
}

bool HtmlEditState::writeTempPage(const QString& text) const
{
    QString error;
    // A local copy: the mark added below affects the temporary page only, never form_.
    core::PageForm form = core::PageFormFor(text, form_);
    // The view reads a page that declares nothing as GBK: undeclared UTF-8 goes with its mark.
    if (form == core::PageForm::Utf8 && core::DeclaredPageCharset(text).isEmpty())
        form = core::PageForm::Utf8Bom;
    if (core::WritePageFile(text, tempPagePath(), form, &error))
        return true;
    ctx_.message(error);
    return false;
}

void HtmlEditState::removeTempPage() const
{
    core::DeleteFileIfExists(tempPagePath());
}

void HtmlEditState::save(const QString& html)
{
    savedHtml_ = html;
    // A flag of its own, so that saving an empty page still counts as saved.
    saved_ = true;
}

void HtmlEditState::finish()
{
    // Without a save the path is written back, even if DialogParam was changed while the editor
    // was open.
    ctx_.DialogParam = saved_ ? savedHtml_ : pagePath_;
}

} // namespace editor
