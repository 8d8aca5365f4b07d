#include "reading/ui/readingjoin.h"

#include "core/novelqueries.h"
#include "core/programcontext.h"
#include "mainwindow/bookwindow.h"
#include "reading/bookmarkservice.h"
#include "reading/chapterconverter.h"
#include "reading/fulltextpage.h"
#include "reading/ui/frmbookmark.h"
#include "reading/ui/frmcontentset.h"

#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

namespace reading {

namespace {
// The title and selected text of the shown page.
const char kShownPage[] = "({title: document.title, selection: String(window.getSelection() || '')})";

// Puts the placeholder comment where the selection starts and serialises what lies between the BookContent
// markers (or, on a page without them, the whole document), so the stored page changes only there.
const char kMarkPlace[] = R"JS((function () {
    var sel = window.getSelection();
    if (sel && sel.rangeCount) {
        var r = sel.getRangeAt(0).cloneRange();
        r.collapse(true);
        r.insertNode(document.createComment('pv-bookmark'));
    }
    var walker = document.createTreeWalker(document, NodeFilter.SHOW_COMMENT);
    var start = null, end = null, n;
    while ((n = walker.nextNode())) {
        if (!start && n.data == 'BookContent Start') start = n;
        else if (start && n.data == 'BookContent End') { end = n; break; }
    }
    function serialise(node) {
        if (node.nodeType == 1) return node.outerHTML;
        if (node.nodeType == 3) { var d = document.createElement('div'); d.textContent = node.data; return d.innerHTML; }
        if (node.nodeType == 8) return '<!--' + node.data + '-->';
        return '';
    }
    if (start && end && start.parentNode == end.parentNode) {
        var out = '';
        for (var x = start.nextSibling; x && x != end; x = x.nextSibling) out += serialise(x);
        return {region: true, html: out};
    }
    return {region: false, html: document.documentElement.outerHTML};
})())JS";
} // namespace

ReadingJoin::ReadingJoin(core::ProgramContext& ctx, mainwindow::BookWindow& window, QWebEngineView* pane,
                         QWidget* parent, const AddMenu& addMenu, const AddCommand& addCommand, const JoinCommand& join)
    : QObject(parent), ctx_(ctx), window_(window), pane_(pane), parent_(parent)
{
    addCommand(QStringLiteral("mnuView"), QStringLiteral("mnuBookmarkList"), QStringLiteral("书签列表"));
    addCommand(QStringLiteral("mnuView"), QStringLiteral("mnuBookmarkManage"), QStringLiteral("书签整理"));
    addCommand(QStringLiteral("extmnuTitle"), QStringLiteral("mnuBookmark"), QStringLiteral("添加书签"));
    addCommand(QStringLiteral("extmnuTitle"), QStringLiteral("mnuBookmarkEnter"), QStringLiteral("跳至本书书签"));
    addCommand(QStringLiteral("extmnuTitle"), QStringLiteral("mnuAllText"), QStringLiteral("全文阅读"));
    addCommand(QStringLiteral("extmnuTitle"), QStringLiteral("mnuSetGood"), QStringLiteral("按当前设置样式转换"));
    addMenu(QStringLiteral("extmnuTitle"), QStringLiteral("mnuTranContent"), QStringLiteral("简繁体转换"));
    addCommand(QStringLiteral("mnuTranContent"), QStringLiteral("mnubig5"), QStringLiteral("转换为繁体"));
    addCommand(QStringLiteral("mnuTranContent"), QStringLiteral("mnuGB2312"), QStringLiteral("转换为简体"));
    addCommand(QStringLiteral("mnuTranContent"), QStringLiteral("mnubig5charset"),
               QStringLiteral("转换为繁体中文(Big5)码"));
    addCommand(QStringLiteral("mnuTranContent"), QStringLiteral("mnugb2312charset"),
               QStringLiteral("转换为简体中文(GB2312)码"));
    addCommand(QStringLiteral("extmnuTitle"), QStringLiteral("mnuAutoTypeset"), QStringLiteral("自动排版"));
    addCommand(QStringLiteral("extBookBatch"), QStringLiteral("extContentSetGood"),
               QStringLiteral("各章节按当前设置样式转换"));

    for (const char* name : {"mnuBookmark", "tbrWeb.Bookmark", "tbrWeb.menu.BookmarkAdd"})
        join(QString::fromLatin1(name), [this] { AddBookmark(); });
    for (const char* name : {"mnuBookmarkEnter", "tbrWeb.BookmarkEnter", "tbrWeb.menu.BookmarkEnter"})
        join(QString::fromLatin1(name), [this] { mnuBookmarkEnter_Click(); });
    for (const char* name : {"mnuBookmarkList", "tbrWeb.Bookmarks"})
        join(QString::fromLatin1(name), [this] { mnuBookmarkList_Click(); });
    join(QStringLiteral("mnuBookmarkManage"), [this] { mnuBookmarkManage_Click(); });
    for (const char* name : {"mnuAllText", "tbrWeb.AllText", "tbrWeb.menu.AllText"})
        join(QString::fromLatin1(name), [this] { ShowFullText(); });
    const std::pair<const char*, int> modes[] = {
        {"mnuSetGood", ChapterConverter::Restyle},     {"mnubig5", ChapterConverter::ToTraditional},
        {"mnuGB2312", ChapterConverter::ToSimplified}, {"mnuAutoTypeset", ChapterConverter::Typeset},
        {"mnubig5charset", ChapterConverter::ToBig5},  {"mnugb2312charset", ChapterConverter::ToGb2312}};
    for (const auto& [name, mode] : modes)
        join(QString::fromLatin1(name), [this, mode = mode] { ConvertChapters(mode); });
    join(QStringLiteral("extContentSetGood"), [this] { ChapterConverter::extContentSetGood_Click(window_); });
    for (const char* name : {"mnuContentSet", "tbrWeb.ContentSet"})
        join(QString::fromLatin1(name), [this] { mnuContentSet_Click(); });
    window_.bookmarkManage = [this] { mnuBookmarkManage_Click(); };
}

void ReadingJoin::AddBookmark()
{
    if (adding_ || !window_.novelSelected() || window_.list().count() == 0)
        return;
    const int position = window_.FirstSelectedIndex();
    if (position == 0)
        return;
    BookmarkService::ShownPage shown;
    shown.novelId = window_.selectedNovelId();
    shown.novelName = core::GetNovelName(ctx_, shown.novelId);
    shown.chapterId = window_.chapterIdAt(position);
    shown.chapterTitle = window_.list().row(position).cells[0];
    shown.url = pane_->url();
    adding_ = true;
    QWebEnginePage* page = pane_->page();
    page->runJavaScript(
        QString::fromLatin1(kShownPage), QWebEngineScript::ApplicationWorld, [this, shown, page](const QVariant& v) {
            BookmarkService::ShownPage s = shown;
            const QVariantMap m = v.toMap();
            s.documentTitle = m.value(QStringLiteral("title")).toString();
            s.selection = m.value(QStringLiteral("selection")).toString();
            auto pending = std::make_shared<BookmarkService::Pending>();
            if (!BookmarkService(ctx_).begin(s, *pending)) {
                adding_ = false;
                return;
            }
            if (pending->number.isEmpty()) {
                BookmarkService(ctx_).finish(*pending, QString(), true);
                adding_ = false;
                return;
            }
            page->runJavaScript(QString::fromLatin1(kMarkPlace), QWebEngineScript::ApplicationWorld,
                                [this, pending](const QVariant& r) {
                                    const QVariantMap m = r.toMap();
                                    bool reload = false;
                                    BookmarkService(ctx_).finish(*pending, m.value(QStringLiteral("html")).toString(),
                                                                 m.value(QStringLiteral("region")).toBool(), &reload);
                                    adding_ = false;
                                    if (reload)
                                        pane_->reload();
                                });
        });
}

void ReadingJoin::mnuBookmarkEnter_Click()
{
    if (!window_.novelSelected() || window_.list().count() == 0)
        return;
    const QUrl url = BookmarkService(ctx_).jumpTarget(window_.selectedNovelId());
    if (!url.isEmpty())
        pane_->load(url);
}

void ReadingJoin::mnuBookmarkList_Click()
{
    const QUrl url = BookmarkService(ctx_).writeListPage();
    if (!url.isEmpty())
        pane_->load(url);
}

void ReadingJoin::mnuBookmarkManage_Click()
{
    ctx_.bIsCancel = true;
    frmBookmark dialog(ctx_, parent_);
    dialog.exec();
    if (ctx_.bIsCancel)
        return;
    if (pane_->title() == QStringLiteral("书签列表"))
        mnuBookmarkList_Click();
    else
        pane_->reload();
}

void ReadingJoin::mnuContentSet_Click()
{
    ctx_.bIsCancel = true;
    frmContentSet dialog(ctx_, parent_);
    dialog.exec();
    if (!ctx_.bIsCancel)
        pane_->reload();
}

void ReadingJoin::ShowFullText()
{
    FullTextPage::ShowFullText(window_);
}

void ReadingJoin::ConvertChapters(int mode)
{
    if (ChapterConverter::ConvertChapters(window_, mode))
        pane_->reload();
}

} // namespace reading
