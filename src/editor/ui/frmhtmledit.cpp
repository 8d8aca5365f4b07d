/*
 * Edits one page as a rendered document or as HTML source, with a preview, and saves it through
 * HtmlEditState. The source box is the meeting point: edits of the design view are serialised by
 * the pel script and carried into it, and the views are loaded from its text by way of a temporary
 * page. Script calls wait until the design view has loaded. Tab switches, Save and Exit are queued
 * and run one after another, because they may have to wait for the view's answer. While Save or
 * Exit is at work, closing_ holds back the menu and toolbar commands.
 */
#include "editor/ui/frmhtmledit.h"

#include "core/programcontext.h"
#include "core/webscript/pagescript.h"
#include "core/widgets/windowhelpers.h"
#include "editor/editcarrier.h"
#include "editor/ui/designscript.h"
#include "editor/ui/editorpage.h"
#include "editor/ui/frmfindreplace.h"
#include "editor/ui/frminsertimage.h"
#include "editor/ui/frmtableinsert.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace editor {

namespace {
// The order must match the captions in buildMenus, which pairs the two lists by index.
// ShowTableMenu greys these items and tableOperation looks up their script calls by the same
// names.
const char* kTableItems[] = {"extInRow", "extDelRow", "extInCol", "extDelCol", "extMerge", "extSplit"};
}

frmHtmlEdit::frmHtmlEdit(core::ProgramContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx), state_(ctx)
{
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    resize(900, 640);

    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    buildMenus(top);
    buildToolbars(top);

    SSTab1 = new QTabWidget(this);
    SSTab1->setTabPosition(QTabWidget::South);
    designPage_ = new EditorPage(true, this);
    previewPage_ = new EditorPage(false, this);
    webEdit = new QWebEngineView(SSTab1);
    webEdit->setPage(designPage_);
    webEdit->setContextMenuPolicy(Qt::CustomContextMenu);
    txtContent = new QPlainTextEdit(SSTab1);
    txtContent->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtContent->setAccessibleName(QStringLiteral("源代码"));
    Web1 = new QWebEngineView(SSTab1);
    Web1->setPage(previewPage_);
    // The order of the tabs matters: a tab's index is cast straight to EditorTab when the current
    // tab changes.
    SSTab1->addTab(webEdit, QStringLiteral("编辑"));
    SSTab1->addTab(txtContent, QStringLiteral("代码"));
    SSTab1->addTab(Web1, QStringLiteral("预览"));
    top->addWidget(SSTab1, 1);

    connect(webEdit, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { ShowTableMenu(webEdit->mapToGlobal(at)); });
    // A design view whose renderer ended holds no document any more (nor the edits made in it): it shows the source
    // again, and what waited for its answer asks again once it is in.
    connect(designPage_, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status) {
                if (status != QWebEnginePage::NormalTerminationStatus)
                    ShowInBrowser(sourceText(), true);
            });
    connect(webEdit, &QWebEngineView::loadFinished, this, [this] {
        // This signal also comes when a load fails, and its result is not looked at, so calls
        // waiting for the view go on in either case.
        designReady_ = true;
        // The list is emptied before it is walked: a handler that loads the view again and then
        // queues another call adds to a fresh list, not to the one being run through.
        const auto waiting = std::exchange(waitingForDesign_, {});
        for (const auto& then : waiting)
            then();
        emit designLoaded();
    });
    // Connected after the tabs were added, so adding the first one queues no switch. The signal
    // carries just the new index; the tab being left is known from tab_, which is why it is read
    // before it is changed.
    connect(SSTab1, &QTabWidget::currentChanged, this, [this](int index) {
        const EditorTab previous = tab_;
        tab_ = EditorTab(index);
        SSTab1_Click(previous);
    });

    // The dialogs and questions are kept as replaceable functions. These are the defaults; the
    // `prepare` function given to ask() can put others in their place before the window opens.
    execDialog = [](QDialog& d) { return d.exec(); };
    chooseColor = [this](const QColor& initial) { return QColorDialog::getColor(initial, this); };
    askLink = [this] {
        bool ok = false;
        const QString url = QInputDialog::getText(this, QStringLiteral("插入超链接"), QStringLiteral("超链接地址："),
                                                  QLineEdit::Normal, QStringLiteral("http://"), &ok);
        // Cancelling and leaving the field blank both give an empty text, which mnuLink_Click
        // takes as no link.
        return ok ? url.trimmed() : QString();
    };
    showHelp = [this] { ctx_.shellOpen(ctx_.ProgramFolder + QLatin1Char('/') + ctx_.HelpFile); };
    askSave = [this] {
        QMessageBox box(QMessageBox::Question, ctx_.ProductName, QStringLiteral("是否保存对章节的修改？"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
        box.button(QMessageBox::Yes)->setText(QStringLiteral("是"));
        box.button(QMessageBox::No)->setText(QStringLiteral("否"));
        box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
        box.setDefaultButton(QMessageBox::Yes);
        // Esc or the box's own close button counts as Cancel, which keeps the editor open with its
        // edits.
        return box.exec();
    };

    askPageChanged = [this] {
        QMessageBox box(QMessageBox::Warning, ctx_.ProductName, pageChangedText(), QMessageBox::NoButton, this);
        QPushButton* reload = box.addButton(QStringLiteral("重新载入"), QMessageBox::AcceptRole);
        QPushButton* overwrite = box.addButton(QStringLiteral("覆盖"), QMessageBox::DestructiveRole);
        QPushButton* cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
        box.setDefaultButton(cancel);
        box.setEscapeButton(cancel);
        box.exec();
        // The buttons are custom ones without a standard code, so the answer is read from the
        // button clicked and not from exec().
        return box.clickedButton() == reload      ? PageChanged::Reload
               : box.clickedButton() == overwrite ? PageChanged::Overwrite
                                                  : PageChanged::Cancel;
    };

    // SetDefaultFont: the window, the font lists and the source box take the program's dialog font.
    core::widgets::SetFormFont(this);
    // Form_Load: design tab, the font lists, then the page.
    SSTab1->setCurrentIndex(0);
    // The first tab was current before the signal was connected, so no switch has set the enabling
    // and it is done here.
    applyEnabling();
    LoadEditFile();
}

// Covers an editor destroyed without having been closed; after a normal end this does nothing.
frmHtmlEdit::~frmHtmlEdit()
{
    finishOnce();
}

// ---------------------------------------------------------------------------------------------------------------
// Building the window

QAction* frmHtmlEdit::addCommand(QMenu* menu, const QString& name, const QString& caption, const QString& keys,
                                 std::function<void()> handler)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    if (!keys.isEmpty())
        a->setShortcut(QKeySequence(keys));
    // The check stands in front of the handler, so a shortcut or menu item pressed while Save or
    // Exit waits for the view or for the user starts nothing new.
    connect(a, &QAction::triggered, this, [this, handler = std::move(handler)] {
        if (!closing_)
            handler();
    });
    // The name is the key by which applyEnabling, ShowTableMenu and command() find the action
    // again, so it has to be unique.
    commands_.insert(name, a);
    return a;
}

// The toolbar counterpart of addCommand. It records the action under the bar's name and the key,
// as in Toolbar1.Cut, so the buttons of the two bars and the menu commands cannot replace one
// another in commands_.
QAction* frmHtmlEdit::addButton(QToolBar* bar, const QString& key, const QString& tip, std::function<void()> handler)
{
    QAction* a = bar->addAction(tip);
    a->setObjectName(key);
    a->setToolTip(tip);
    connect(a, &QAction::triggered, this, [this, handler = std::move(handler)] {
        if (!closing_)
            handler();
    });
    commands_.insert(bar->objectName() + QLatin1Char('.') + key, a);
    return a;
}

void frmHtmlEdit::buildMenus(QVBoxLayout* top)
{
    auto* bar = new QMenuBar(this);
    top->setMenuBar(bar);
    QMenu* file = bar->addMenu(QStringLiteral("文件(&F)"));
    addCommand(file, QStringLiteral("mnuSave"), QStringLiteral("保存"), QStringLiteral("Ctrl+S"),
               [this] { mnuSave_Click(); });
    file->addSeparator();
    addCommand(file, QStringLiteral("mnuExit"), QStringLiteral("退出(&X)"), QString(), [this] { mnuExit_Click(); });
    QMenu* edit = bar->addMenu(QStringLiteral("编辑(&E)"));
    addCommand(edit, QStringLiteral("mnuUndo"), QStringLiteral("撤消"), QStringLiteral("Ctrl+Z"),
               [this] { mnuUndo_Click(); });
    addCommand(edit, QStringLiteral("mnuRedo"), QStringLiteral("恢复"), QStringLiteral("Ctrl+Y"),
               [this] { mnuRedo_Click(); });
    edit->addSeparator();
    addCommand(edit, QStringLiteral("mnuCut"), QStringLiteral("剪切"), QStringLiteral("Ctrl+X"),
               [this] { mnuCut_Click(); });
    addCommand(edit, QStringLiteral("mnuCopy"), QStringLiteral("复制"), QStringLiteral("Ctrl+C"),
               [this] { mnuCopy_Click(); });
    addCommand(edit, QStringLiteral("mnuPaste"), QStringLiteral("粘贴"), QStringLiteral("Ctrl+V"),
               [this] { mnuPaste_Click(); });
    addCommand(edit, QStringLiteral("mnuDelete"), QStringLiteral("删除"), QStringLiteral("Del"),
               [this] { mnuDelete_Click(); });
    edit->addSeparator();
    addCommand(edit, QStringLiteral("mnuSelectAll"), QStringLiteral("全选"), QStringLiteral("Ctrl+A"),
               [this] { mnuSelectAll_Click(); });
    edit->addSeparator();
    addCommand(edit, QStringLiteral("mnuFind"), QStringLiteral("查找"), QStringLiteral("Ctrl+F"),
               [this] { mnuFind_Click(); });
    QMenu* insert = bar->addMenu(QStringLiteral("插入(&I)"));
    addCommand(insert, QStringLiteral("mnuInsertTable"), QStringLiteral("插入表格"), QString(),
               [this] { mnuInsertTable_Click(); });
    addCommand(insert, QStringLiteral("mnuImage"), QStringLiteral("插入图片"), QString(), [this] { mnuImage_Click(); });
    insert->addSeparator();
    addCommand(insert, QStringLiteral("mnuLink"), QStringLiteral("插入超链接"), QString(), [this] { mnuLink_Click(); });
    QMenu* help = bar->addMenu(QStringLiteral("帮助(&H)"));
    addCommand(help, QStringLiteral("mnuHelp"), QStringLiteral("编辑器帮助"), QStringLiteral("F1"),
               [this] { mnuHelp_Click(); });

    // The design view's popup: clipboard items and the table operations.
    mnuExt = new QMenu(QStringLiteral("弹出菜单"), this);
    // These share the handlers of the Edit menu but get no shortcut: with the same key on two
    // enabled actions Qt finds it ambiguous and triggers neither.
    addCommand(mnuExt, QStringLiteral("extCut"), QStringLiteral("剪切"), QString(), [this] { mnuCut_Click(); });
    addCommand(mnuExt, QStringLiteral("extCopy"), QStringLiteral("复制"), QString(), [this] { mnuCopy_Click(); });
    addCommand(mnuExt, QStringLiteral("extPaste"), QStringLiteral("粘贴"), QString(), [this] { mnuPaste_Click(); });
    const char* captions[] = {"插入行", "删除行", "插入列", "删除列", "合并单元格", "拆分单元格"};
    for (int i = 0; i < 6; ++i) {
        // Items 0, 2 and 4 get a separator before them, which sets the row, column and cell
        // operations apart in pairs.
        if (i % 2 == 0)
            mnuExt->addSeparator();
        const QString name = QLatin1String(kTableItems[i]);
        addCommand(mnuExt, name, QString::fromUtf8(captions[i]), QString(), [this, name] { tableOperation(name); });
    }
}

void frmHtmlEdit::buildToolbars(QVBoxLayout* top)
{
    Toolbar1 = new QToolBar(this);
    // The name must be set before buttons are added, because addButton builds their keys from it.
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar2 = new QToolBar(this);
    Toolbar2->setObjectName(QStringLiteral("Toolbar2"));
    addButton(Toolbar1, QStringLiteral("Save"), QStringLiteral("保存"), [this] { mnuSave_Click(); });
    Toolbar1->addSeparator();
    addButton(Toolbar1, QStringLiteral("Cut"), QStringLiteral("剪切"), [this] { mnuCut_Click(); });
    addButton(Toolbar1, QStringLiteral("Copy"), QStringLiteral("拷贝"), [this] { mnuCopy_Click(); });
    addButton(Toolbar1, QStringLiteral("Paste"), QStringLiteral("粘贴"), [this] { mnuPaste_Click(); });
    Toolbar1->addSeparator();
    addButton(Toolbar1, QStringLiteral("Undo"), QStringLiteral("撤消"), [this] { mnuUndo_Click(); });
    addButton(Toolbar1, QStringLiteral("Redo"), QStringLiteral("恢复"), [this] { mnuRedo_Click(); });
    addButton(Toolbar1, QStringLiteral("Find"), QStringLiteral("查找"), [this] { mnuFind_Click(); });
    Toolbar1->addSeparator();
    addButton(Toolbar1, QStringLiteral("Table"), QStringLiteral("插入表格"), [this] { mnuInsertTable_Click(); });
    addButton(Toolbar1, QStringLiteral("Image"), QStringLiteral("插入图片"), [this] { mnuImage_Click(); });
    addButton(Toolbar1, QStringLiteral("Link"), QStringLiteral("链接"), [this] { mnuLink_Click(); });
    Toolbar1->addSeparator();
    addButton(Toolbar1, QStringLiteral("Help"), QStringLiteral("帮助"), [this] { mnuHelp_Click(); });

    // The first text of a pair is both the button's key and the command name that format() hands
    // to pel.exec, so it must be one the design script understands.
    const std::pair<const char*, const char*> formats[] = {{"Bold", "加粗"},          {"Italic", "倾斜"},
                                                           {"Underline", "下划线"},   {"JustifyLeft", "左对齐"},
                                                           {"JustifyCenter", "居中"}, {"JustifyRight", "右对齐"}};
    for (const auto& [key, tip] : formats) {
        const QString k = QLatin1String(key);
        addButton(Toolbar2, k, QString::fromUtf8(tip), [this, k] { format(k); });
    }
    Toolbar2->addSeparator();
    QAction* back = addButton(Toolbar2, QStringLiteral("backcolor"), QStringLiteral("背景色"),
                              [this] { colour(QStringLiteral("backcolor")); });
    auto* backMenu = new QMenu(this);
    QAction* none = backMenu->addAction(QStringLiteral("无填充颜色"));
    none->setObjectName(QStringLiteral("ColorNone"));
    // The two entries of this menu are not recorded in commands_, so their enabling is not set by
    // name. Their handlers check for the design tab themselves.
    connect(none, &QAction::triggered, this, [this] { clearBackColour(); });
    QAction* custom = backMenu->addAction(QStringLiteral("自定义颜色"));
    custom->setObjectName(QStringLiteral("ColorSel"));
    connect(custom, &QAction::triggered, this, [this] { colour(QStringLiteral("backcolor")); });
    // With a menu attached, the button is split below: pressing it opens the colour choice, and
    // its arrow opens the menu, which also offers to clear the colour.
    back->setMenu(backMenu);
    if (auto* b = qobject_cast<QToolButton*>(Toolbar2->widgetForAction(back)))
        b->setPopupMode(QToolButton::MenuButtonPopup);
    addButton(Toolbar2, QStringLiteral("forecolor"), QStringLiteral("字体色"),
              [this] { colour(QStringLiteral("forecolor")); });
    Toolbar2->addSeparator();
    addButton(Toolbar2, QStringLiteral("Exit"), QStringLiteral("退出"), [this] { mnuExit_Click(); });

    auto* fonts = new QWidget(this); // Frame1
    auto* fontRow = new QHBoxLayout(fonts);
    fontRow->setContentsMargins(4, 0, 4, 0);
    cboFontName = new QComboBox(fonts);
    cboFontName->addItems(HtmlEditState::fontNames());
    // No entry is chosen at the start, so the box does not claim a font the page may not have.
    cboFontName->setCurrentIndex(-1);
    cboFontName->setMinimumContentsLength(10);
    cboFontSize = new QComboBox(fonts);
    cboFontSize->addItems(HtmlEditState::fontSizeEntries());
    cboFontSize->setCurrentIndex(-1);
    cboFontSize->setMinimumContentsLength(8);
    // No label stands beside them: their names say what they choose.
    cboFontName->setAccessibleName(QStringLiteral("字体"));
    cboFontSize->setAccessibleName(QStringLiteral("字号"));
    fontRow->addWidget(cboFontName);
    fontRow->addWidget(cboFontSize);
    // This signal comes from the user's choice and not from setCurrentIndex in code. It also comes
    // when the same entry is picked again, so one font can be given to several selections in turn.
    connect(cboFontName, &QComboBox::textActivated, this, [this](const QString& t) { fontName(t); });
    connect(cboFontSize, &QComboBox::textActivated, this, [this](const QString& t) { fontSize(t); });

    auto* coolBar = new QWidget(this);
    auto* rows = new QVBoxLayout(coolBar);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->addWidget(Toolbar1);
    auto* second = new QHBoxLayout;
    second->addWidget(Toolbar2);
    second->addWidget(fonts);
    second->addStretch(1);
    rows->addLayout(second);
    top->addWidget(coolBar);
}

// Takes a menu command's own name, or bar and key for a toolbar button, as in Toolbar2.Bold. An
// unknown name gives null.
QAction* frmHtmlEdit::command(const QString& name) const
{
    return commands_.value(name);
}

// ---------------------------------------------------------------------------------------------------------------
// Views

EditorTab frmHtmlEdit::currentTab() const
{
    return tab_;
}

// Idle means that the design view is loaded and no queued task is running or waiting. A script
// sent outside a task, such as a formatting command, is not counted.
bool frmHtmlEdit::isIdle() const
{
    return designReady_ && !taskRunning_ && tasks_.isEmpty();
}

void frmHtmlEdit::runScript(const QString& script, std::function<void(const QVariant&)> done)
{
    askDesign(script, std::move(done), 1);
}

// A question whose answer did not come (the design view was loading again) is asked again once the view is in; a
// view that never answers (its renderer gone) answers as one holding no document of ours, so no command waits on it
// for good. A command without a question is not sent twice.
void frmHtmlEdit::askDesign(const QString& script, std::function<void(const QVariant&)> done, int attempt)
{
    // The wait is part of each attempt, so a question asked again during a reload goes to the new
    // document.
    whenDesignLoaded([this, script, done = std::move(done), attempt] {
        core::PageScript::ask(designPage_, script, this,
                              [this, script, done, attempt](const std::optional<QVariant>& v) {
                                  // No value at all means the answer did not come, unlike an
                                  // answer that is an empty value. Attempts count from 1 up to
                                  // kDesignAttempts; after the last one the handler gets an
                                  // invalid QVariant, so handlers must cope with that.
                                  if (!v && done && attempt < kDesignAttempts)
                                      return askDesign(script, done, attempt + 1);
                                  if (done)
                                      done(v.value_or(QVariant()));
                              });
    });
}

// Calls made while the view loads are kept in their order and run from loadFinished. ShowInBrowser
// clears designReady_ before it loads the design view, which is what makes later calls wait.
void frmHtmlEdit::whenDesignLoaded(std::function<void()> then)
{
    if (designReady_)
        then();
    else
        waitingForDesign_.append(std::move(then));
}

// Starts the task at once if none is running, otherwise puts it at the end. A task is handed a
// `finished` function and must call it on whichever path it takes: until then no later task starts
// and isIdle() stays false.
void frmHtmlEdit::enqueue(Task task)
{
    tasks_.append(std::move(task));
    if (!taskRunning_)
        runNext();
}

void frmHtmlEdit::runNext()
{
    if (tasks_.isEmpty()) {
        // The flag falls here and not when a task finishes, so a task added between two others
        // joins the queue instead of overtaking it.
        taskRunning_ = false;
        return;
    }
    taskRunning_ = true;
    Task task = tasks_.takeFirst();
    // The next task starts from the event loop and not inside the call to finished(), so a row of
    // tasks does not nest on the stack.
    task([this] { QTimer::singleShot(0, this, [this] { runNext(); }); });
}

QString frmHtmlEdit::sourceText() const
{
    QString text = txtContent->toPlainText();
    // The box shows the text in a form of its own ("\n" line ends): an edit is carried into the text it was given,
    // so the lines the user did not touch keep their own ends.
    if (const std::optional<QString> carried = EditCarrier::carryTextBox(sourceOrigin_, sourceShown_, text, lineEnd_))
        return *carried;
    // Reached when the edit could not be carried into the original text. The lines then all get
    // the one line end chosen in setSourceText, so "a\nb" of a "\r\n" page comes out as "a\r\nb".
    if (lineEnd_ != QLatin1String("\n"))
        text.replace(QLatin1Char('\n'), lineEnd_);
    return text;
}

// Gives the box a new text and makes it the base that later edits are compared with. Code that
// changes the box as an edit must therefore not come through here. One "\r\n" anywhere decides the
// line end: for "a\r\nb\nc" it is "\r\n".
void frmHtmlEdit::setSourceText(const QString& text)
{
    // The text box keeps only "\n"; new lines get the page's own line end when the text is taken out.
    lineEnd_ = text.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n")
               : text.contains(QLatin1Char('\r'))   ? QStringLiteral("\r")
                                                    : QStringLiteral("\n");
    txtContent->setPlainText(text);
    sourceOrigin_ = text;
    // Read back from the box, because sourceText() compares it with what the box returns later;
    // the text passed in may differ in its line ends.
    sourceShown_ = txtContent->toPlainText();
}

// Writes the text to the temporary page and loads that into the design view or the preview. Both
// views share the one file, so it holds the text that was shown last.
void frmHtmlEdit::ShowInBrowser(const QString& text, bool design)
{
    const QUrl url(state_.tempPageUrl());
    if (!state_.writeTempPage(text)) {
        // The view still ends a load, so nothing waits for it forever.
        if (design) {
            designReady_ = false;
            webEdit->load(QUrl(QStringLiteral("about:blank")));
        }
        return;
    }
    // Set before the load starts, since this is the one address the pages accept.
    designPage_->allowed = url;
    previewPage_->allowed = url;
    if (design) {
        // Cleared before the load, so the script call below waits for the new document instead of
        // reading the one being replaced.
        designReady_ = false;
        designOrigin_ = text;
        // Empty until the new document has been read back; meanwhile webEditSave has nothing to
        // compare with and takes the serialised page whole.
        designShown_.reset();
        webEdit->load(url);
        // The document as the view serialises it before any edit: what differs from it later is the user's edit.
        runScript(QStringLiteral("pel.html()"), [this](const QVariant& html) {
            if (html.typeId() == QMetaType::QString)
                designShown_ = html.toString();
        });
    } else {
        Web1->load(url);
    }
}

// Reads the page into the design view and the source box. Besides the constructor, mayOverwrite
// uses it when the user chooses to reload, and what was edited in the editor is dropped then.
void frmHtmlEdit::LoadEditFile()
{
    setWindowTitle(QStringLiteral("编辑器"));
    // The old search position belongs to the text being replaced.
    state_.sourceSearchPosition = 0;
    const QString text = state_.readPage();
    ShowInBrowser(text, true);
    setSourceText(text);
    // The preview is loaded when its tab is shown (every switch to it reloads it): loading a long page there too
    // would keep the browser busy while the design view gets ready.
}

// Brings the design view's document into the source box and then calls `then`. That call also
// comes when the view gave no document, so the task waiting behind it can still finish.
void frmHtmlEdit::webEditSave(std::function<void()> then)
{
    runScript(QStringLiteral("pel.html()"), [this, then = std::move(then)](const QVariant& html) {
        // A view that holds no document of ours (its page could not be written) leaves the source as it was.
        if (html.typeId() == QMetaType::QString) {
            // Only what the user changed replaces the page's own text; the rest keeps its characters.
            const std::optional<QString> carried =
                designShown_ ? EditCarrier::carry(designOrigin_, *designShown_, html.toString()) : std::nullopt;
            // Without a first serialisation to compare with, or when the changes cannot be carried
            // over, the box gets the page as the view wrote it.
            setSourceText(carried ? EditCarrier::keepOutsideBody(designOrigin_, *carried) : html.toString());
        }
        if (then)
            then();
    });
}

// Queues the work that a switch of tabs brings. tab_ is already the new tab; both tabs are
// captured by value, because further quick switches may change tab_ before this task has its turn.
void frmHtmlEdit::SSTab1_Click(EditorTab previous)
{
    const EditorTab next = tab_;
    enqueue([this, previous, next](std::function<void()> finished) {
        const HtmlEditState::TabChange c = HtmlEditState::change(previous, next);
        // Split off because it must run after webEditSave has brought the design edits into the
        // box: both loads below take their text from there.
        auto rest = [this, c, finished] {
            if (c.reloadDesign)
                ShowInBrowser(sourceText(), true);
            applyEnabling();
            QTextCursor cursor = txtContent->textCursor();
            // Moving the cursor without keeping its anchor also drops the selection, so after a
            // switch the source box starts at the top with nothing selected.
            cursor.setPosition(0);
            txtContent->setTextCursor(cursor);
            if (c.loadPreview)
                ShowInBrowser(sourceText(), false);
            // The task ends once the loads have been started, not when they are done; script calls
            // wait for the design view by themselves.
            finished();
        };
        if (c.copyDesignToSource)
            webEditSave(rest);
        else
            rest();
    });
}

// Takes the command names from HtmlEditState and looks them up in commands_. The two font boxes
// are widgets and not actions, so they are matched by name, and a name without an action is passed
// over.
void frmHtmlEdit::applyEnabling()
{
    // The enabling follows the tab the user sees.
    for (const QString& name : HtmlEditState::commandNames()) {
        const bool on = HtmlEditState::isEnabled(name, tab_);
        if (name == QLatin1String("cboFontName"))
            cboFontName->setEnabled(on);
        else if (name == QLatin1String("cboFontSize"))
            cboFontSize->setEnabled(on);
        else if (QAction* a = commands_.value(name))
            a->setEnabled(on);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Save, Exit, closing

void frmHtmlEdit::mnuSave_Click()
{
    if (closing_)
        return;
    // Set here and not inside the task, so a second Save or an Exit cannot be queued while this
    // one waits. leaving_ tells closeEvent that the end is already under way. Both are taken back
    // if the user does not let the changed page be overwritten.
    closing_ = true;
    leaving_ = true;
    enqueue([this](std::function<void()> finished) {
        auto save = [this, finished] {
            // The text is taken first and then the queue is released, so a question left open by
            // mayOverwrite() does not hold back waiting tasks.
            const QString text = sourceText();
            finished();
            if (!mayOverwrite()) {
                closing_ = false;
                leaving_ = false;
                return;
            }
            state_.save(text);
            // This may be running inside the view's script answer, so the dialog is ended from the
            // event loop, after that call has returned.
            QTimer::singleShot(1, this, [this] { accept(); });
        };
        // On the design tab the latest edits are still in the view alone and must reach the box
        // first. Tab switches made before Save stand earlier in the queue and have been dealt with
        // by now.
        if (tab_ == EditorTab::Design)
            webEditSave(save);
        else
            save();
    });
}

void frmHtmlEdit::mnuExit_Click()
{
    if (closing_)
        return;
    // Commands wait while the editor finds out whether anything changed and asks.
    closing_ = true;
    enqueue([this](std::function<void()> finished) {
        auto decide = [this, finished] {
            const QString text = sourceText();
            finished();
            // An unchanged text leads to No without a question: the editor closes and writes
            // nothing.
            int answer = QMessageBox::No;
            // Without a question function the answer is Cancel, so edits are not dropped unasked.
            if (text != state_.original())
                answer = askSave ? askSave() : QMessageBox::Cancel;
            // Yes may bring up a second question if the page was rewritten meanwhile. Refusing
            // there, or choosing to reload, turns into Cancel and keeps the editor open.
            if (answer == QMessageBox::Yes && !mayOverwrite())
                answer = QMessageBox::Cancel;
            if (answer == QMessageBox::Yes)
                state_.save(text);
            if (answer == QMessageBox::Cancel) {
                closing_ = false;
                return;
            }
            // Unlike in Save, this is set late, once it is settled that the window goes: until
            // then the user may still cancel.
            leaving_ = true;
            QTimer::singleShot(1, this, [this, answer] { answer == QMessageBox::Yes ? accept() : reject(); });
        };
        if (tab_ == EditorTab::Design)
            webEditSave(decide);
        else
            decide();
    });
}

QString frmHtmlEdit::pageChangedText()
{
    return QStringLiteral("这一章的页面在编辑器打开之后已被改写（如查找替换、重新下载或转换）。\n\n"
                          "重新载入：放弃编辑器中的修改，显示改写后的页面；\n"
                          "覆盖：用编辑器中的内容代替改写后的页面；\n"
                          "取消：回到编辑器，什么也不保存。");
}

// True when the page is as it was read or the user chooses to overwrite it. Reload loads the
// rewritten page and still gives false, because the caller holds the old text, which must not be
// saved over it.
bool frmHtmlEdit::mayOverwrite()
{
    if (!state_.pageChangedSinceRead())
        return true;
    const PageChanged answer = askPageChanged ? askPageChanged() : PageChanged::Cancel;
    if (answer == PageChanged::Overwrite)
        return true;
    if (answer == PageChanged::Reload)
        LoadEditFile();
    return false;
}

// Runs the editor as a modal dialog and returns its answer. `prepare` is called after the
// constructor, when the page is already loading, so what it sets replaces the default questions
// but comes too late for the first load.
std::optional<QString> frmHtmlEdit::ask(core::ProgramContext& ctx, QWidget* parent,
                                        const std::function<void(frmHtmlEdit&)>& prepare)
{
    frmHtmlEdit editor(ctx, parent);
    if (prepare)
        prepare(editor);
    editor.exec();
    return editor.answer();
}

// Called from done(), closeEvent() and the destructor, more than one of which can happen to the
// same editor. The flag lets the first call end the state and remove the temporary page, and the
// later ones pass.
void frmHtmlEdit::finishOnce()
{
    if (finished_)
        return;
    finished_ = true;
    state_.finish();
    state_.removeTempPage();
}

void frmHtmlEdit::done(int result)
{
    // Done before the base class ends the dialog, so the state is finished when exec() returns and
    // ask() reads the answer.
    finishOnce();
    QDialog::done(result);
}

void frmHtmlEdit::closeEvent(QCloseEvent* event)
{
    // The close box is Exit: unsaved edits are asked about first.
    if (!leaving_ && !finished_ && isVisible()) {
        // The window stays for now: Exit asks its questions in a queued task and ends the dialog
        // itself through accept() or reject(). If Save or Exit is already at work, mnuExit_Click
        // returns at once and the close is simply refused.
        event->ignore();
        mnuExit_Click();
        return;
    }
    finishOnce();
    QDialog::closeEvent(event);
}

void frmHtmlEdit::keyPressEvent(QKeyEvent* event)
{
    // Esc would drop the edits without a word: the editor closes only by Save, Exit or its close box.
    if (event->key() == Qt::Key_Escape) {
        // QDialog would turn the key into reject(), which goes to done() without passing the
        // question in closeEvent.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------------------------
// Edit commands

void frmHtmlEdit::mnuCut_Click()
{
    if (tab_ == EditorTab::Design) {
        webEdit->page()->triggerAction(QWebEnginePage::Cut);
    } else if (tab_ == EditorTab::Source) {
        QTextCursor c = txtContent->textCursor();
        // Without a selection the clipboard keeps what it holds.
        if (!c.hasSelection())
            return;
        // selectedText() marks line breaks with the paragraph separator U+2029 and not with "\n".
        // They are turned into the page's line end, so two lines cut from a "\r\n" page reach the
        // clipboard with "\r\n" between them.
        QApplication::clipboard()->setText(c.selectedText().replace(QChar::ParagraphSeparator, lineEnd_));
        c.removeSelectedText();
    }
}

void frmHtmlEdit::mnuCopy_Click()
{
    if (tab_ == EditorTab::Design) {
        webEdit->page()->triggerAction(QWebEnginePage::Copy);
    } else if (tab_ == EditorTab::Source) {
        const QTextCursor c = txtContent->textCursor();
        if (c.hasSelection())
            QApplication::clipboard()->setText(c.selectedText().replace(QChar::ParagraphSeparator, lineEnd_));
    }
}

void frmHtmlEdit::mnuPaste_Click()
{
    if (tab_ == EditorTab::Design) {
        webEdit->page()->triggerAction(QWebEnginePage::Paste);
    } else if (tab_ == EditorTab::Source) {
        const QString text = QApplication::clipboard()->text();
        // Plain text alone is pasted here, in place of a selection if there is one. textCursor()
        // returns a copy, but inserting through it changes the box's document.
        if (!text.isEmpty())
            txtContent->textCursor().insertText(text);
    }
}

void frmHtmlEdit::mnuDelete_Click()
{
    if (tab_ == EditorTab::Design)
        runScript(QStringLiteral("pel.deleteForward()"));
}

void frmHtmlEdit::mnuSelectAll_Click()
{
    if (tab_ == EditorTab::Design)
        webEdit->page()->triggerAction(QWebEnginePage::SelectAll);
}

void frmHtmlEdit::mnuUndo_Click()
{
    if (tab_ == EditorTab::Design)
        webEdit->page()->triggerAction(QWebEnginePage::Undo);
}

void frmHtmlEdit::mnuRedo_Click()
{
    if (tab_ == EditorTab::Design)
        webEdit->page()->triggerAction(QWebEnginePage::Redo);
}

// The find, image and table dialogs are opened through here, so one replaced function can answer
// for them. With none set, the dialog runs as usual.
int frmHtmlEdit::showDialog(QDialog& dialog)
{
    return execDialog ? execDialog(dialog) : dialog.exec();
}

void frmHtmlEdit::mnuFind_Click()
{
    if (tab_ == EditorTab::Preview)
        return;
    // The dialog lives no longer than this call, while a design search it started may answer
    // later; frmFindReplace::call drops such an answer.
    frmFindReplace dialog(*this);
    showDialog(dialog);
}

// The check before commands that work on the design document alone. On the source tab the user is
// told why nothing happens; on the preview tab it gives false without a word.
bool frmHtmlEdit::onDesignTab(const QString& sourceMessage, bool exclamation)
{
    if (tab_ == EditorTab::Source)
        ctx_.message(sourceMessage, exclamation ? core::MessageIcon::Exclamation : core::MessageIcon::None);
    return tab_ == EditorTab::Design;
}

void frmHtmlEdit::mnuImage_Click()
{
    if (!onDesignTab(QStringLiteral("请在编辑页面进行此项操作"), false))
        return;
    frmInsertImage dialog(*this);
    showDialog(dialog);
}

void frmHtmlEdit::mnuLink_Click()
{
    if (!onDesignTab(QStringLiteral("请在编辑页面进行此项操作"), true))
        return;
    // The view asks for no address itself: the editor asks and passes it on.
    const QString url = askLink ? askLink() : QString();
    if (!url.isEmpty())
        runScript(QStringLiteral("pel.exec('createLink', %1)").arg(DesignScript::literal(url)));
}

void frmHtmlEdit::mnuHelp_Click()
{
    if (showHelp)
        showHelp();
}

void frmHtmlEdit::format(const QString& key)
{
    if (tab_ == EditorTab::Design)
        runScript(QStringLiteral("pel.exec(%1)").arg(DesignScript::literal(key)));
}

void frmHtmlEdit::colour(const QString& key)
{
    if (tab_ != EditorTab::Design || !chooseColor)
        return;
    const QColor c = chooseColor(Qt::white);
    // Cancelling the colour dialog gives an invalid colour, and the page is left as it is.
    if (!c.isValid())
        return;
    // Red goes into the lowest byte, then green, then blue, which is the order ColorToHtml is
    // given: red 255, green 128 and blue 0 make 255 + 128 * 256 = 33023.
    const long vb = long(c.red()) | long(c.green()) << 8 | long(c.blue()) << 16;
    runScript(QStringLiteral("pel.exec(%1, %2)")
                  .arg(DesignScript::literal(key), DesignScript::literal(core::widgets::ColorToHtml(vb))));
}

void frmHtmlEdit::clearBackColour()
{
    if (tab_ == EditorTab::Design)
        runScript(QStringLiteral("pel.exec('backColor', 'transparent')"));
}

void frmHtmlEdit::fontName(const QString& name)
{
    if (tab_ == EditorTab::Design)
        runScript(QStringLiteral("pel.exec('fontName', %1)").arg(DesignScript::literal(name)));
}

// The entry is the text shown in the list; HtmlEditState turns it into the value that the script's
// fontSize command is given.
void frmHtmlEdit::fontSize(const QString& entry)
{
    if (tab_ == EditorTab::Design)
        runScript(
            QStringLiteral("pel.exec('fontSize', %1)").arg(DesignScript::literal(HtmlEditState::fontSizeValue(entry))));
}

// ---------------------------------------------------------------------------------------------------------------
// Tables

void frmHtmlEdit::ShowTableMenu(const QPoint& globalPos)
{
    // The menu opens from the answer, so its table items already fit the place of the caret. If
    // the view gives no answer, the value counts as false: the menu still opens, with the six
    // table items greyed.
    runScript(QStringLiteral("pel.findCell()"), [this, globalPos](const QVariant& inCell) {
        for (const char* item : kTableItems)
            commands_.value(QLatin1String(item))->setEnabled(inCell.toBool());
        mnuExt->popup(globalPos);
    });
}

void frmHtmlEdit::tableOperation(const QString& item)
{
    // The keys are the names in kTableItems. An item added there without a call here would show in
    // the menu and do nothing.
    static const QHash<QString, QString> calls = {{QStringLiteral("extInRow"), QStringLiteral("pel.insertRow()")},
                                                  {QStringLiteral("extDelRow"), QStringLiteral("pel.deleteRow()")},
                                                  {QStringLiteral("extInCol"), QStringLiteral("pel.insertColumn()")},
                                                  {QStringLiteral("extDelCol"), QStringLiteral("pel.deleteColumn()")},
                                                  {QStringLiteral("extMerge"), QStringLiteral("pel.merge()")},
                                                  {QStringLiteral("extSplit"), QStringLiteral("pel.split()")}};
    if (calls.contains(item))
        runScript(calls.value(item));
}

void frmHtmlEdit::mnuInsertTable_Click()
{
    // Set for as long as the dialog is open. The table's HTML is not built here: TableHtml must
    // hold it by the time the dialog is accepted, and after a cancel it is not used.
    bIsInsertTable = true;
    frmTableInsert dialog(*this);
    if (showDialog(dialog) == QDialog::Accepted)
        runScript(QStringLiteral("pel.insertHtml(%1)").arg(DesignScript::literal(TableHtml)));
    bIsInsertTable = false;
}

} // namespace editor
