#include "reading/panecommands.h"

#include "core/storage/fileroutines.h"
#include "core/system/childprocess.h"
#include "core/programcontext.h"
#include "mainwindow/bookwindow.h"

#include <QUrl>

namespace reading {

void PaneCommands::extIEOpen_Click(mainwindow::BookWindow& window)
{
    if (!window.novelSelected() || window.list().count() == 0)
        return;
    const int position = window.FirstSelectedIndex();
    if (position == 0)
        return;
    // The address comes from a web page: only a web address goes to the desktop, never a file or a program.
    const QString address = window.list().row(position).cells[2].trimmed();
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return;
    window.ctx.shellOpen(url.toString());
}

QString PaneCommands::selectedChapterPage(mainwindow::BookWindow& window)
{
    if (!window.novelSelected() || window.list().count() == 0)
        return QString();
    const int position = window.FirstSelectedIndex();
    if (position == 0)
        return QString();
    const QString path = window.chapterFilePath(window.selectedNovelId(), window.chapterIdAt(position));
    return core::FileExists(path) ? path : QString();
}

bool PaneCommands::editInOtherEditor(mainwindow::BookWindow& window, const Starter& start)
{
    const core::Settings& s = window.ctx.settings;
    if (s.bIsOtherEditor != QLatin1String("1"))
        return false;
    const QString page = selectedChapterPage(window);
    if (page.isEmpty() || s.OtherEditor.trimmed().isEmpty())
        return false;
    if (start)
        return start(s.OtherEditor, {page});
    return core::ChildProcess::startDetached(s.OtherEditor, {page}, window.ctx.childEnvironment);
}

bool PaneCommands::EditChapter(mainwindow::BookWindow& window, const Starter& start)
{
    const QString page = selectedChapterPage(window);
    if (page.isEmpty())
        return true;
    core::ProgramContext& ctx = window.ctx;
    if (ctx.settings.bIsOtherEditor == QLatin1String("1") && !ctx.settings.OtherEditor.trimmed().isEmpty()) {
        editInOtherEditor(window, start);
        return true;
    }
    if (!window.htmlEditor)
        return false;
    ctx.DialogParam = page;
    ctx.EditContext = QStringLiteral("novel");
    // From the editor's opening to the write of its answer the chapter tool's runs leave the page alone; other
    // writers are noticed by the editor's save.
    const core::EditedPages::Hold held(ctx.editedPages, page);
    const std::optional<QString> edited = window.htmlEditor();
    if (!edited)
        return true;
    // The page goes back in the form it is stored in; saved unedited, it is left as it is.
    core::PageForm form = core::PageForm::Gbk;
    if (core::ReadPageFile(page, &form) == *edited && core::FileExists(page))
        return true;
    QString error;
    if (!core::WritePageFile(*edited, page, core::PageFormFor(*edited, form), &error)) {
        ctx.message(error);
        return true;
    }
    window.ListView1_ItemClick();
    return true;
}

} // namespace reading
