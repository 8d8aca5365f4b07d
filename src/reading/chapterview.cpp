#include "reading/chapterview.h"

#include "core/storage/fileroutines.h"
#include "core/library/libraryfile.h"
#include "core/messagesink.h"
#include "core/library/novelqueries.h"
#include "core/programcontext.h"
#include "mainwindow/bookwindow.h"
#include "mainwindow/missingpage.h"
#include "reading/chapterpaging.h"

#include <QUrl>

namespace reading {

using mainwindow::BookWindow;

void ChapterView::attach(BookWindow& window)
{
    window.viewNovelContent = [&window](int mode, const QString& anchor) { ViewNovelContent(window, mode, anchor); };
    window.showPrevChapter = [&window] { ChapterPaging::ShowPrevChapter(window); };
    window.showNextChapter = [&window] { ChapterPaging::ShowNextChapter(window); };
}

QString ChapterView::SetChapterCaption(BookWindow& window, int position)
{
    return window.chapterCaption(position);
}

void ChapterView::ViewNovelContent(BookWindow& window, int, const QString& anchor)
{
    if (window.list().count() == 0)
        return;
    const int position = window.FirstSelectedIndex();
    if (position == 0)
        return;
    core::ProgramContext& ctx = window.ctx;
    window.setChapterCaption(position);
    const qint64 chapterId = window.chapterIdAt(position);
    ctx.settings.LastArticleID = QString::number(chapterId);

    mainwindow::NavTreeModel& tree = window.tree();
    if (tree.selected() == 1) {
        // The root was selected while a chapter was shown: the open novel becomes selected again, without a click.
        for (int i = 2; i <= tree.count(); ++i) {
            if (tree.node(i).picture == QLatin1String("BookOpen")) {
                tree.select(i);
                break;
            }
        }
    }
    const QString novelId = tree.selectedKey().mid(2);
    ctx.settings.LastNovelID = novelId;
    if (novelId.isEmpty())
        return;

    const QString path = window.chapterFilePath(novelId, chapterId);
    if (path.isEmpty()) {
        // An id that names no folder (a damaged library): nothing is read, made or marked for it.
        ctx.message(core::MalformedNovelIdMessage(novelId), core::MessageIcon::Exclamation);
        return;
    }
    // No chapter file: the pane says what its row knows (deleted behind the program's back, still waiting for its
    // text, or failed and why) and what to do; nothing is written and the chapter stays unread.
    if (!core::FileExists(path)) {
        emit window.navigate(mainwindow::MissingPage::chapterAddress(ctx, novelId, chapterId, path));
        return;
    }
    QUrl address = QUrl::fromLocalFile(path);
    address.setQuery(QStringLiteral("op=read"));
    if (!anchor.isEmpty())
        address.setFragment(anchor);
    emit window.navigate(address);

    if (window.list().row(position).picture != QLatin1String("Read"))
        window.MarkChapterRead(position, chapterId);
}

} // namespace reading
