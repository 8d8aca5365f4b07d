/*
 * Shows a compiled help book in a window, with a contents tree on the left and a page view on the
 * right. The static entry points check the file, pick the desktop's viewer or this window, and
 * reuse a window already open for the same file. Tree clicks, links and the home button set the
 * view's source to an internal "help:" address, which HelpBrowser::loadResource answers from the
 * opened HelpBook. The view's sourceChanged signal then brings the tree selection and window title
 * into step, for back and forward too. A book has to be opened before a topic is shown.
 */
#include "ebooks/ui/frmhelp.h"

#include "ebooks/ui/bookviewer.h"
#include "core/programcontext.h"
#include "core/widgets/windowhelpers.h"
#include "ebooks/chmstructure.h"
#include "ebooks/ui/viewercaptions.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QHBoxLayout>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace ebooks {

namespace {
// Holds "page" or "page#fragment" on a contents entry and is unset on an entry without a page.
constexpr int kTopicRole = Qt::UserRole + 1;

QString topicOf(const QUrl& url)
{
    // The path leaves out the fragment, so "help:/a/b.htm#x" gives "a/b.htm", the form in which
    // the book's pages are asked for.
    QString page = url.path();
    while (page.startsWith(QLatin1Char('/')))
        page.remove(0, 1);
    return page;
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// The page view

HelpBrowser::HelpBrowser(const HelpBook& book, QWidget* parent) : QTextBrowser(parent), book_(book)
{
    // Links are followed by the window: pages of the book here, web addresses in the desktop's browser.
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

QUrl HelpBrowser::pageUrl(const QString& page, const QString& fragment)
{
    QUrl url;
    url.setScheme(scheme());
    // The leading slash makes the path absolute, so links resolve against the page's own folder:
    // from "help:/a/b.htm", the link "c.htm" becomes "help:/a/c.htm".
    url.setPath(QLatin1Char('/') + page);
    if (!fragment.isEmpty())
        url.setFragment(fragment);
    return url;
}

QVariant HelpBrowser::loadResource(int type, const QUrl& name)
{
    // Images and style sheets are often named relative to the page that uses them, so such names
    // are resolved against the current source.
    const QUrl url = name.isRelative() ? source().resolved(name) : name;
    if (url.scheme() != scheme())
        return QVariant(); // nothing from outside the book
    const QString page = topicOf(url);
    if (type == QTextDocument::HtmlResource) {
        // A page whose data does not decode would show blank: the page says so, naming the help file.
        const QString text = book_.pageText(page);
        // The book is asked for a reason just when the text is empty; a page that is truly empty
        // has none and is returned as it is. The reason is escaped because it goes into HTML.
        if (const QString why = text.isEmpty() ? book_.unreadable(page) : QString(); !why.isEmpty())
            return QStringLiteral("<html><body><p>") + why.toHtmlEscaped() + QStringLiteral("</p></body></html>");
        return text;
    }
    if (type == QTextDocument::StyleSheetResource)
        return book_.pageText(page);
    // Anything else, such as an image, is handed over as the book's resource and not as page text.
    return book_.resource(page);
}

// ---------------------------------------------------------------------------------------------------------------
// The window

namespace {

// A plain widget shown as a window reads as a bare panel to a screen reader; the help window says it is a window.
QAccessibleInterface* helpWindowInterface(const QString& key, QObject* object)
{
    auto* window = qobject_cast<frmHelp*>(object);
    // Qt tries factories with the class names of an object, base classes included. Answering for
    // this class's own name alone, and null otherwise, leaves other widgets to their usual
    // interfaces.
    if (key != QLatin1String(frmHelp::staticMetaObject.className()) || !window)
        return nullptr;
    return new QAccessibleWidget(window, QAccessible::Window);
}

} // namespace

frmHelp::frmHelp(core::ProgramContext& ctx, QWidget* owner) : QWidget(owner, Qt::Window), ctx_(ctx)
{
    // The static initialiser runs once per process, so opening more help windows does not install
    // the factory again.
    static const bool named = (QAccessible::installFactory(helpWindowInterface), true);
    Q_UNUSED(named);
    setObjectName(QStringLiteral("frmHelp"));
    // A closed window is destroyed, so a pointer returned by ShowHelp or ShowBook must not be kept
    // beyond that; ShowBook searches the owner's children each time instead.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(ctx_.ProductName + QStringLiteral(" 帮助"));
    resize(900, 640);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // A row of buttons rather than a toolbar: Tab reaches them and each shows its key, as a dialog's buttons.
    buttonRow = new QWidget(this);
    buttonRow->setObjectName(QStringLiteral("buttonRow"));
    auto* row = new QHBoxLayout(buttonRow);
    row->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(buttonRow);

    auto* split = new QSplitter(Qt::Horizontal, this);
    tvwContents = new QTreeWidget(split);
    tvwContents->setObjectName(QStringLiteral("tvwContents"));
    tvwContents->setHeaderLabel(QStringLiteral("目录"));
    tvwContents->setAccessibleName(QStringLiteral("目录"));
    tvwContents->header()->setStretchLastSection(true);
    webHelp = new HelpBrowser(book_, split);
    webHelp->setObjectName(QStringLiteral("webHelp"));
    webHelp->setAccessibleName(QStringLiteral("帮助内容"));
    split->addWidget(tvwContents);
    split->addWidget(webHelp);
    // Extra width goes to the page view, index 1, while the tree keeps its size. The starting
    // sizes add up to the window's 900 pixels.
    split->setStretchFactor(1, 1);
    split->setSizes({240, 660});
    layout->addWidget(split, 1);

    QStyle* st = style();
    // Each command an action of the window's (its key works wherever the focus is; tests trigger it by name) shown by
    // a captioned button.
    const auto command = [this, row](const QIcon& icon, const QString& caption, const QString& name, auto slot) {
        auto* action = new QAction(icon, caption, this);
        action->setObjectName(name);
        // An action's shortcut works once the action belongs to a widget. The button below is not
        // given the action, so without this line the key would do nothing.
        addAction(action);
        connect(action, &QAction::triggered, this, slot);
        auto* button = new QToolButton(buttonRow);
        button->setObjectName(name + QStringLiteral("Button"));
        button->setText(caption);
        button->setIcon(icon);
        button->setToolButtonStyle(icon.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::StrongFocus);
        // The button goes through the action, so key, click and a trigger by name run the same
        // slot.
        connect(button, &QToolButton::clicked, action, &QAction::trigger);
        // The button is not bound to the action by Qt, so its enabled state has to be copied over
        // on each change.
        connect(action, &QAction::changed, button, [button, action] { button->setEnabled(action->isEnabled()); });
        row->addWidget(button);
        return action;
    };
    QAction* back = command(st->standardIcon(QStyle::SP_ArrowBack), ViewerCaptions::back(), QStringLiteral("cmdBack"),
                            [this] { webHelp->backward(); });
    back->setShortcut(QKeySequence::Back);
    QAction* forward = command(st->standardIcon(QStyle::SP_ArrowForward), ViewerCaptions::forward(),
                               QStringLiteral("cmdForward"), [this] { webHelp->forward(); });
    forward->setShortcut(QKeySequence::Forward);
    connect(webHelp, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(webHelp, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    // There is no history yet. Because command() has already connected the changed signal, this
    // greys the buttons as well; the two signals above enable them later.
    back->setEnabled(false);
    forward->setEnabled(false);
    command(st->standardIcon(QStyle::SP_DirHomeIcon), ViewerCaptions::home(), QStringLiteral("cmdHome"),
            [this] { showTopic(QString()); });
    command(QIcon(), QStringLiteral("用系统程序打开"), QStringLiteral("cmdDesktopViewer"), [this] { openWithDesktop(); });
    chkDesktopViewer = new QCheckBox(QStringLiteral("总是用系统程序打开帮助"), buttonRow);
    chkDesktopViewer->setObjectName(QStringLiteral("chkDesktopViewer"));
    // Set before toggled is connected, so showing the stored choice does not write it back.
    chkDesktopViewer->setChecked(HelpBook::PrefersDesktopViewer(ctx_));
    row->addWidget(chkDesktopViewer);
    row->addStretch(1);
    connect(chkDesktopViewer, &QCheckBox::toggled, this, [this](bool on) {
        if (!HelpBook::SetPrefersDesktopViewer(ctx_, on))
            ctx_.message(QStringLiteral("设置无法保存"));
    });

    // An entry without a page is ignored here, since showTopic would take its empty topic as a
    // call for the start page.
    connect(tvwContents, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        const QString topic = item->data(0, kTopicRole).toString();
        if (!topic.isEmpty())
            showTopic(topic);
    });
    // Activation covers the keyboard, where Enter opens the entry; moving through the tree with
    // the arrow keys changes no page.
    connect(tvwContents, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        const QString topic = item->data(0, kTopicRole).toString();
        if (!topic.isEmpty())
            showTopic(topic);
    });
    connect(webHelp, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { linkClicked(url); });
    // The view may announce the new page before its source() says it, so the page comes from the signal.
    connect(webHelp, &QTextBrowser::sourceChanged, this, [this](const QUrl& url) {
        selectTopic(topicOf(url));
        const QString title = webHelp->documentTitle();
        setWindowTitle(ctx_.ProductName + QStringLiteral(" 帮助") + (title.isEmpty() ? QString() : QStringLiteral(" - ") + title));
    });
    // Esc closes it, as it closes the program's dialogs.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QWidget::close);
    core::widgets::SetFormFont(this);
}

frmHelp* frmHelp::ShowHelp(core::ProgramContext& ctx, QWidget* owner, const QString& topic)
{
    // The order matters: the file is checked for being there and being sound before either viewer
    // is chosen.
    const QString path = HelpBook::FilePath(ctx);
    if (!QFileInfo(path).isFile()) {
        ctx.message(QStringLiteral("文件没有找到"));
        return nullptr;
    }
    // A damaged file would hang a viewer as it hangs chmlib: refused for both.
    if (!ChmStructure::problem(path).isEmpty()) {
        ctx.message(ChmStructure::damagedMessage(path));
        return nullptr;
    }
    // The desktop's viewer when the user prefers it; when it has none, or it fails, the program's window shows it.
    if (HelpBook::PrefersDesktopViewer(ctx)) {
        BookViewer::open(ctx, owner, path, BookViewer::Purpose::Help, topic);
        return nullptr;
    }
    return ShowBook(ctx, owner, path, topic);
}

frmHelp* frmHelp::ShowBook(core::ProgramContext& ctx, QWidget* owner, const QString& path, const QString& topic)
{
    frmHelp* window = nullptr;
    if (owner) {
        // Direct children only, so a window belonging to another window below the owner is not
        // taken. Without an owner there is nothing to search and a new window is made on every
        // call.
        for (frmHelp* each : owner->findChildren<frmHelp*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (each->path_ == path)
                window = each;
        }
    }
    if (!window) {
        window = new frmHelp(ctx, owner);
        // openFile has already told the user why it failed. The window was not shown yet, so it
        // can be deleted at once.
        if (!window->openFile(path)) {
            delete window;
            return nullptr;
        }
    }
    // Applies to a reused window too: an empty topic takes it back to the start page.
    window->showTopic(topic);
    // show() alone would leave a minimised window minimised.
    if (window->isMinimized())
        window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

bool frmHelp::openFile(const QString& path)
{
    if (!book_.open(path)) {
        // A damaged book's error text is shown as it stands; other failures get the path put in
        // front of it.
        ctx_.message(book_.damaged() ? book_.error()
                                     : QStringLiteral("帮助文件无法读取：") + path + QLatin1Char('\n') + book_.error());
        return false;
    }
    // Set after a successful open, since ShowBook finds the window for a file by this path.
    path_ = path;
    fillContents();
    // Contents that do not decode: the pages still show, and the user is told why the tree is empty.
    if (!book_.contentsProblem().isEmpty())
        ctx_.message(book_.contentsProblem());
    return true;
}

void frmHelp::fillContents()
{
    tvwContents->clear();
    // Holds the chain of entries from the top level down to the latest one, so that after the cut
    // to the new level its last item is the parent.
    QList<QTreeWidgetItem*> parents;
    for (const HelpBook::Topic& t : book_.contents()) {
        // Limits a level that skips ahead: after a single entry at level 0, an entry at level 3
        // becomes level 1, its child. Without the limit, resize would pad the list with null
        // parents. A first entry at level 2 becomes a top one.
        const int level = std::min<int>(t.level, parents.size());
        parents.resize(level);
        auto* item = parents.isEmpty() ? new QTreeWidgetItem(tvwContents) : new QTreeWidgetItem(parents.last());
        item->setText(0, t.title);
        if (!t.page.isEmpty())
            item->setData(0, kTopicRole, t.fragment.isEmpty() ? t.page : t.page + QLatin1Char('#') + t.fragment);
        parents.append(item);
    }
    tvwContents->expandAll();
}

void frmHelp::showTopic(const QString& topic)
{
    QString page = topic;
    QString fragment;
    // "/a.htm#x" is split into page "a.htm" and fragment "x"; the leading slash is removed below
    // because the book is asked for pages without one.
    if (const qsizetype hash = page.indexOf(QLatin1Char('#')); hash >= 0) {
        fragment = page.mid(hash + 1);
        page.truncate(hash);
    }
    while (page.startsWith(QLatin1Char('/')))
        page.remove(0, 1);
    if (page.isEmpty() || !book_.hasPage(page)) {
        page = book_.startPage();
        // The fragment belonged to the page that was not found and would mean nothing on the start
        // page.
        fragment.clear();
    }
    // Naming the type keeps the view from guessing it by the page's file extension.
    webHelp->setSource(HelpBrowser::pageUrl(page, fragment), QTextDocument::HtmlResource);
}

QString frmHelp::currentPage() const
{
    return topicOf(webHelp->source());
}

void frmHelp::selectTopic(const QString& page)
{
    QTreeWidgetItem* found = nullptr;
    for (QTreeWidgetItemIterator it(tvwContents); *it && !found; ++it) {
        const QString topic = (*it)->data(0, kTopicRole).toString();
        // An entry for "a.htm#x" counts as page "a.htm", as the page passed in has no fragment.
        // Case is ignored, so a link written "A.HTM" still finds its entry.
        if (topic.section(QLatin1Char('#'), 0, 0).compare(page, Qt::CaseInsensitive) == 0)
            found = *it;
    }
    // The item already selected stays when it names this page (two entries may share one).
    QTreeWidgetItem* current = tvwContents->currentItem();
    if (current && current->data(0, kTopicRole).toString().section(QLatin1Char('#'), 0, 0).compare(
                       page, Qt::CaseInsensitive) == 0)
        return;
    // Moving the selection to follow the view must not be announced as if the user had done it.
    // When no entry names the page, found is null and the tree is left without a current item.
    const QSignalBlocker quiet(tvwContents);
    tvwContents->setCurrentItem(found);
}

void frmHelp::linkClicked(const QUrl& url)
{
    const QUrl target = url.isRelative() ? webHelp->source().resolved(url) : url;
    if (target.scheme() == HelpBrowser::scheme()) {
        // A link to a page the book lacks does nothing, unlike showTopic, which would go to the
        // start page.
        if (book_.hasPage(topicOf(target)))
            webHelp->setSource(target, QTextDocument::HtmlResource);
        return;
    }
    // Other schemes, such as "file" or "mailto", are dropped, so a link in a book can hand the
    // desktop just web addresses.
    if (target.scheme() == QLatin1String("http") || target.scheme() == QLatin1String("https"))
        ctx_.shellOpen(target.toString());
}

void frmHelp::openWithDesktop()
{
    // Passes the file without a topic, so the page now on view is not carried over.
    BookViewer::open(ctx_, this, path_, BookViewer::Purpose::AlreadyShown);
}

} // namespace ebooks
