/*
 * Shows stored ranking pages in a browser beside a tree of their links and turns a click on a
 * book's link into a request to add that novel. The links come from the table, and each tree node
 * carries its row's id in its key. Choosing a node loads its address. Links clicked in the page
 * pass through CheckNovelPage, which lets them load or cancels them and queues AddNovelFromPage;
 * that reads the page's link texts and calls the owner's callback. Editing commands change the
 * table first and the tree only after that succeeded.
 */
#include "reading/ui/frmvbwebview.h"

#include "core/programcontext.h"
#include "core/webscript/pagescript.h"
#include "reading/bookpagecapture.h"
#include "reading/ui/frmaddwebview.h"

#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QProgressBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace reading {

namespace {
constexpr int KeyRole = Qt::UserRole + 1;
// Prefix of every key in the tree, and the whole key of the root. linkId skips exactly two
// characters, so its length must stay in step with that.
const QString kRootKey = QStringLiteral("类别");
constexpr int kTwipsPerPixel = 15;
// The tree's designed width: 2355 / 15 gives 157 pixels.
constexpr int kTreeTwips = 2355;

// The browser's page: navigations of the main frame ask the window first; scripts report nothing.
class BrowsePage : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;
    // Returns true when the window has taken the address over, and the page then does not go
    // there.
    std::function<bool(const QUrl&)> beforeNavigate;

protected:
    // Only links clicked in the main frame are offered to the window. Loads started by the
    // program, back, reload and anything inside a frame go straight to the base class.
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        if (isMainFrame && type == NavigationTypeLinkClicked && beforeNavigate && beforeNavigate(url))
            return false;
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}
    // Answers a page's question with Cancel, and the alert below returns at once, both without
    // showing a box.
    bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
    void javaScriptAlert(const QUrl&, const QString&) override {}
};
} // namespace

frmVBWebView::frmVBWebView(core::ProgramContext& ctx, std::function<void(const QString& handOff)> addNovel,
                           QWidget* parent)
    : QDialog(parent), ctx_(ctx), table_(ctx), addNovel_(std::move(addNovel))
{
    // While this is set CheckNovelPage takes nothing over. It is cleared at the end of the
    // constructor, once the tree is filled.
    bIsLoading = true;
    setWindowTitle(QStringLiteral("小说排行榜"));
    resize(1000, 700);
    Toolbar1 = new QToolBar(this);
    // Each command gets an object name, by which key and EnableButton find it later.
    auto add = [this](const char* name, const QString& caption, std::function<void()> run) {
        QAction* a = Toolbar1->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        // The bar is disabled while the command runs, because a dialog opened by it keeps handling
        // events and a second command could start. EnableButton works on the single actions, so a
        // button it disabled during the run stays disabled when the bar comes back.
        connect(a, &QAction::triggered, this, [this, run] {
            Toolbar1->setEnabled(false);
            run();
            Toolbar1->setEnabled(true);
        });
        return a;
    };
    tvwBar = new QTreeWidget(this);
    tvwBar->setHeaderHidden(true);
    tvwBar->setAccessibleName(QStringLiteral("导航栏"));
    Web1 = new QWebEngineView(this);
    // The page is a child of the view and is destroyed with it.
    auto* page = new BrowsePage(Web1);
    page->beforeNavigate = [this](const QUrl& url) { return CheckNovelPage(url.toString()); };
    page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    Web1->setPage(page);
    // A link that opens a window: its address is known, so it is captured or shown here.
    connect(page, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& request) {
        const QUrl url = request.requestedUrl();
        // The request is not given a page to open in, so no second window appears: the address is
        // either captured or loaded in this same view.
        if (!CheckNovelPage(url.toString()))
            Web1->load(url);
    });

    add("Back", QStringLiteral("后退"), [this] { Web1->back(); });
    add("Forward", QStringLiteral("前进"), [this] { Web1->forward(); });
    add("Stop", QStringLiteral("停止"), [this] { Web1->stop(); });
    add("Refresh", QStringLiteral("刷新"), [this] { Web1->reload(); });
    // Home goes back to the stored address of the selected link, however far the user has browsed
    // from it.
    add("Home", QStringLiteral("主页"), [this] { tvwBar_NodeClick(tvwBar->currentItem()); });
    add("Add", QStringLiteral("新增"), [this] { mnuAdd_Click(); });
    add("Edit", QStringLiteral("编辑"), [this] { mnuEdit_Click(); });
    add("Delete", QStringLiteral("删除"), [this] { DeleteLink(); });
    add("Up", QStringLiteral("上移"), [this] { MoveLinkUp(); });
    add("Down", QStringLiteral("下移"), [this] { MoveLinkDown(); });
    // The command itself is empty: the action is checkable, and the work hangs on its toggled
    // signal, where checked means the tree is hidden.
    QAction* hide = add("HideView", QStringLiteral("导航"), [] {});
    hide->setCheckable(true);
    hide->setToolTip(QStringLiteral("隐藏/显示导航栏"));
    // The tree's parent is looked up at the time of the click, as it becomes the splitter only
    // when added to it further down. At a splitter width of 1000 the sizes are 157 and 843; the
    // lower bound of 1 keeps the browser's share positive in a very narrow window.
    connect(hide, &QAction::toggled, tvwBar, [this](bool on) {
        tvwBar->setVisible(!on);
        // Shown again, the tree takes its designed width whatever it had before.
        if (auto* splitter = qobject_cast<QSplitter*>(tvwBar->parentWidget()); splitter && !on)
            splitter->setSizes(
                {kTreeTwips / kTwipsPerPixel, std::max(1, splitter->width() - kTreeTwips / kTwipsPerPixel)});
    });
    QAction* exit = Toolbar1->addAction(QStringLiteral("退出"));
    exit->setObjectName(QStringLiteral("Exit"));
    connect(exit, &QAction::triggered, this, &QDialog::accept);

    auto* splitter = new QSplitter(this);
    splitter->addWidget(tvwBar);
    splitter->addWidget(Web1);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({160, 840});
    auto* status = new QStatusBar(this);
    statusText = new QLabel(status);
    statusText->setTextFormat(Qt::PlainText); // the link's address
    ProgressBar1 = new QProgressBar(status);
    ProgressBar1->setMaximumWidth(160);
    ProgressBar1->hide();
    status->addWidget(statusText, 1);
    status->addPermanentWidget(ProgressBar1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Toolbar1);
    layout->addWidget(splitter, 1);
    layout->addWidget(status);

    connect(tvwBar, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { tvwBar_NodeClick(node); });
    connect(page, &QWebEnginePage::linkHovered, statusText, &QLabel::setText);
    // The bar shows from the request on: a page that keeps the user waiting shows it waiting, not nothing.
    connect(Web1, &QWebEngineView::loadStarted, this, [this] {
        ProgressBar1->setValue(0);
        ProgressBar1->show();
    });
    connect(Web1, &QWebEngineView::loadProgress, this, [this](int p) { Web1_ProgressChange(p, 100); });
    connect(Web1, &QWebEngineView::loadFinished, this, [this] {
        ProgressBar1->setValue(0);
        ProgressBar1->hide();
    });

    // The table has to exist before its links are read. Filling the tree comes last, because it
    // loads the first link and so needs the page, the progress bar and their connections in place.
    table_.ensureTable();
    FillLinkTree();
    bIsLoading = false;
}

// Null when no action has that name.
QAction* frmVBWebView::key(const QString& name) const
{
    return Toolbar1->findChild<QAction*>(name);
}

// The key 类别12 gives 12. The root's bare key and a null node give 0, which callers take as no link
// selected.
qint64 frmVBWebView::linkId(QTreeWidgetItem* node) const
{
    const QString k = node ? node->data(0, KeyRole).toString() : QString();
    return k.size() > 2 ? k.mid(2).toLongLong() : 0;
}

// Mode 0 enables and 1 disables the commands that need a selected link; other values change
// nothing. Adding and the browsing commands are left alone, so a first link can still be added to
// an empty list.
void frmVBWebView::EnableButton(int mode)
{
    if (mode != 0 && mode != 1)
        return;
    for (const char* name : {"Home", "Edit", "Delete", "Up", "Down"}) {
        for (QAction* a : Toolbar1->actions()) {
            if (a->objectName() == QLatin1String(name))
                a->setEnabled(mode == 0);
        }
    }
}

// Rebuilds the tree and opens the first link. With no links stored, the commands that need one are
// disabled and the page is blank.
void frmVBWebView::FillLinkTree()
{
    tvwBar->clear();
    auto* root = new QTreeWidgetItem(tvwBar, {QStringLiteral("小说排行榜")});
    root->setData(0, KeyRole, kRootKey);
    root->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
    for (const ShowTopLink& l : table_.links(LinkType)) {
        auto* node = new QTreeWidgetItem(root, {l.Name});
        node->setData(0, KeyRole, kRootKey + QString::number(l.id));
        node->setIcon(0, style()->standardIcon(QStyle::SP_FileLinkIcon));
    }
    root->setExpanded(true);
    if (root->childCount() == 0) {
        EnableButton(1);
        Web1->setUrl(QUrl(QStringLiteral("about:blank")));
        return;
    }
    // Selecting an item does not load it here, since only itemClicked is connected; hence the
    // explicit call after it, as in mnuAdd_Click.
    tvwBar->setCurrentItem(root->child(0));
    tvwBar_NodeClick(root->child(0));
}

void frmVBWebView::tvwBar_NodeClick(QTreeWidgetItem* node)
{
    const qint64 id = linkId(node);
    // The root has no address: the commands go grey and the page on show stays.
    if (id == 0) {
        EnableButton(1);
        return;
    }
    EnableButton(0);
    ShowTopLink link;
    // The address is read from the table each time, so an edited one counts at once. fromUserInput
    // also completes an address written without its scheme.
    if (table_.link(id, link))
        Web1->setUrl(QUrl::fromUserInput(link.url));
}

void frmVBWebView::mnuAdd_Click()
{
    // The 0 stands where mnuEdit_Click passes the id of an existing link. An empty result leaves
    // the tree as it is.
    const std::optional<ShowTopLink> added = frmAddWebView::ask(ctx_, LinkType, 0, this);
    if (!added)
        return;
    QTreeWidgetItem* root = tvwBar->topLevelItem(0);
    auto* node = new QTreeWidgetItem(root, {added->Name});
    node->setData(0, KeyRole, kRootKey + QString::number(added->id));
    node->setIcon(0, style()->standardIcon(QStyle::SP_FileLinkIcon));
    tvwBar->setCurrentItem(node);
    tvwBar_NodeClick(node);
}

void frmVBWebView::mnuEdit_Click()
{
    QTreeWidgetItem* node = tvwBar->currentItem();
    const qint64 id = linkId(node);
    if (id == 0)
        return;
    const std::optional<ShowTopLink> edited = frmAddWebView::ask(ctx_, LinkType, id, this);
    if (!edited)
        return;
    // The id stays the same, so the key needs no change. The click handler then reloads, as the
    // address may have been edited.
    node->setText(0, edited->Name);
    tvwBar_NodeClick(node);
}

void frmVBWebView::DeleteLink()
{
    QTreeWidgetItem* node = tvwBar->currentItem();
    const qint64 id = linkId(node);
    // Without a message sink the question cannot be put, so nothing is deleted.
    if (id == 0 || !ctx_.messageSink)
        return;
    if (!ctx_.messageSink->ask(QStringLiteral("您是否确定删除\"") + node->text(0) + QStringLiteral("\"的链接?")))
        return;
    if (!table_.remove(id))
        return;
    // The tree now has another current item. If that is the root, or there is none, the handler
    // disables the link commands.
    delete node;
    tvwBar_NodeClick(tvwBar->currentItem());
}

// Exchanges the current link with its neighbour, where step is -1 for up and 1 for down. The root
// has no parent and is not moved; at either end the target index falls outside the children and
// nothing happens.
void frmVBWebView::moveLink(int step)
{
    QTreeWidgetItem* node = tvwBar->currentItem();
    QTreeWidgetItem* parent = node ? node->parent() : nullptr;
    if (!parent)
        return;
    const int at = parent->indexOfChild(node);
    const int to = at + step;
    if (to < 0 || to >= parent->childCount())
        return;
    QTreeWidgetItem* other = parent->child(to);
    if (!table_.swap(linkId(node), linkId(other)))
        return;
    // Taking the node out closes the gap, so inserting at the target index completes the exchange:
    // from A, B, C, moving B from 1 to 2 gives A, C, B. This equals a swap only for neighbours.
    // Removal loses the selection, which is set again without reloading the page.
    parent->takeChild(at);
    parent->insertChild(to, node);
    tvwBar->setCurrentItem(node);
}

void frmVBWebView::MoveLinkUp()
{
    moveLink(-1);
}

void frmVBWebView::MoveLinkDown()
{
    moveLink(1);
}

void frmVBWebView::Web1_ProgressChange(int progress, int progressMax)
{
    // -1 fills the bar without hiding it, while zero, other negatives and an unusable maximum are
    // ignored.
    if (progress == -1) {
        ProgressBar1->setValue(100);
        return;
    }
    if (progress < 1 || progressMax < 1)
        return;
    // Scaled to percent and cut to a whole number: 3 of 7 is 42.86 and shows 42. Reaching 100
    // hides the bar.
    double p = progress * 100.0 / progressMax;
    if (p >= 100) {
        p = 100;
        ProgressBar1->hide();
    } else {
        ProgressBar1->show();
    }
    ProgressBar1->setValue(int(p));
}

// True means the address was taken as a book page and the caller must not load it. With no link
// node selected, or during loading, every address is left to the browser.
bool frmVBWebView::CheckNovelPage(const QString& target)
{
    QTreeWidgetItem* node = tvwBar->currentItem();
    if (bIsLoading || !node || !node->parent())
        return false;
    const QString address = BookPageCapture::cleanAddress(target);
    if (!BookPageCapture::IsBookPageUrl(address))
        return false;
    // Worked out now and copied into the delayed call together with the cleaned address. The timer
    // is bound to this window, so the call is dropped if the window goes first.
    const QString listUrl = BookPageCapture::GetListPageUrl(address, ctx_.arrays.Sites);
    // The dialog opens after the browser's event has returned.
    QTimer::singleShot(0, this, [this, address, listUrl] { AddNovelFromPage(address, listUrl); });
    return true;
}

// The click was cancelled, so the browser normally still shows the page holding the link, and its
// links can supply the novel's name. The script returns address and text pairs as one JSON string.
void frmVBWebView::AddNovelFromPage(const QString& url, const QString& listUrl)
{
    // A page that does not answer (it went on to another page meanwhile) gives no link texts: the dialog still opens
    // with the contents address, the name left to the user.
    core::PageScript::ask(
        Web1->page(),
        QStringLiteral("JSON.stringify(Array.prototype.map.call(document.links, function (a) { return [a.href, "
                       "a.innerText]; }))"),
        this, [this, url, listUrl](const std::optional<QVariant>& result) {
            QList<std::pair<QString, QString>> links;
            // A missing answer or one that is not a JSON array becomes an empty list. The callback
            // then still receives the contents address, the separator || and whatever name
            // novelName finds without links.
            const QJsonArray all = result ? QJsonDocument::fromJson(result->toString().toUtf8()).array() : QJsonArray();
            for (const QJsonValue& v : all) {
                const QJsonArray pair = v.toArray();
                if (pair.size() == 2)
                    links.append({pair[0].toString(), pair[1].toString()});
            }
            // Straight to the dialog: the user's clipboard stays theirs.
            if (addNovel_)
                addNovel_(listUrl + QStringLiteral("||") + BookPageCapture::novelName(url, links));
        });
}

} // namespace reading
