/*
 * Edits the cover and contents pages of one novel as HTML source, with a rendered preview on a
 * second tab. Clicking a tree node loads its page and records the text as shown, its kind of line
 * ending and its page form; saving, previewing and the test for unsaved edits rely on that state.
 * A change of page and a way out both pass settleEdits first, which can hold the user on the page.
 * The dialog ends as accepted only when the build is to go on.
 */
#include "ebooks/ui/frmchm.h"

#include "core/storage/fileroutines.h"
#include "core/messagesink.h"
#include "core/programcontext.h"
#include "core/widgets/windowhelpers.h"
#include "download/pagetemplates.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace ebooks {

frmChm::frmChm(core::ProgramContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("frmChm"));
    setWindowTitle(QStringLiteral("自定义电子书封面"));
    resize(900, 640);
    // Ends in a slash, because pageFile and ShowPreview append bare file names: theDir "/n/" and
    // novel 12 give "/n/chm/12/", and the cover is then "/n/chm/12/index.htm".
    folder_ = ctx_.theDir + QStringLiteral("chm/") + ctx_.CurrentNovelID + QLatin1Char('/');

    Toolbar1 = new QToolBar(this);
    Toolbar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    btnSave = Toolbar1->addAction(QStringLiteral("保存"));
    btnGen = Toolbar1->addAction(QStringLiteral("制作"));
    btnExit = Toolbar1->addAction(QStringLiteral("退出"));
    btnSave->setObjectName(QStringLiteral("Save"));
    btnGen->setObjectName(QStringLiteral("Gen"));
    btnExit->setObjectName(QStringLiteral("Exit"));

    treeView1 = new QTreeWidget(this);
    treeView1->setObjectName(QStringLiteral("treeView1"));
    treeView1->setHeaderHidden(true);
    lblResume = new QLabel(this);
    lblResume->setTextFormat(Qt::PlainText); // a file's path
    txtName = new QLineEdit(this);
    txtName->setEnabled(false);
    txtFind = new QLineEdit(this);
    txtFind->setObjectName(QStringLiteral("txtFind"));
    cmdFind = new QPushButton(QStringLiteral("查找"), this);
    txtReplace = new QLineEdit(this);
    txtReplace->setObjectName(QStringLiteral("txtReplace"));
    // Fields that no label of their own stands before: named for a screen reader.
    treeView1->setAccessibleName(QStringLiteral("页面"));
    txtReplace->setAccessibleName(QStringLiteral("替换为"));
    cmdReplace = new QPushButton(QStringLiteral("替换"), this);
    SSTab1 = new QTabWidget(this);
    txtContent = new QTextEdit(this);
    txtContent->setObjectName(QStringLiteral("txtContent"));
    // Pasted formatted text arrives as plain characters, so the box holds nothing but page source.
    txtContent->setAcceptRichText(false);
    txtContent->setLineWrapMode(QTextEdit::NoWrap);
    txtContent->setAccessibleName(QStringLiteral("页面内容"));
    WebBrowser1 = new QWebEngineView(this);
    SSTab1->addTab(txtContent, QStringLiteral("内容"));
    SSTab1->addTab(WebBrowser1, QStringLiteral("浏览"));

    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(lblResume);
    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("页面名称："), this));
    search->addWidget(txtName);
    search->addWidget(new QLabel(QStringLiteral("查找代码："), this));
    search->addWidget(txtFind, 1);
    search->addWidget(cmdFind);
    search->addWidget(txtReplace, 1);
    search->addWidget(cmdReplace);
    rightLayout->addLayout(search);
    rightLayout->addWidget(SSTab1, 1);
    auto* splitter = new QSplitter(this);
    splitter->addWidget(treeView1);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({180, 700});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Toolbar1);
    layout->addWidget(splitter, 1);

    askSave = [this] {
        return int(QMessageBox::question(this, ctx_.ProductName, QStringLiteral("页面已修改，是否保存？"),
                                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel));
    };
    connect(btnSave, &QAction::triggered, this, &frmChm::SaveCurrentPage);
    connect(btnGen, &QAction::triggered, this, [this] { finish(true); });
    connect(btnExit, &QAction::triggered, this, [this] { finish(false); });
    connect(treeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { treeView1_NodeClick(node); });
    connect(cmdFind, &QPushButton::clicked, this, &frmChm::cmdFind_Click);
    connect(cmdReplace, &QPushButton::clicked, this, &frmChm::cmdReplace_Click);
    // A changed search text starts from the top again; otherwise the next search would begin
    // behind the last hit of the old text and miss what stands before it.
    connect(txtFind, &QLineEdit::textChanged, this, [this] { findPos_ = 0; });
    connect(txtFind, &QLineEdit::returnPressed, this, &frmChm::cmdFind_Click);
    // Index 1 is the browser tab: a switch to it renders what the box holds now, saved or not.
    connect(SSTab1, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 1)
            ShowPreview();
    });
    lblResume->setText(QStringLiteral("文件路径：") + folder_);
    core::widgets::SetFormFont(this);
    // Comes last because it opens the root node through treeView1_NodeClick, which uses the tree,
    // the text box, the browser and the path label made above.
    Init();
}

// A number other than 1 gives list.htm, 0 included, so SaveCurrentPage turns page 0 away before it
// asks for a file.
QString frmChm::pageFile(int page) const
{
    return core::ResolveFileNameCase(folder_ + (page == 1 ? QStringLiteral("index.htm") : QStringLiteral("list.htm")));
}

void frmChm::Init()
{
    WebBrowser1->setUrl(QUrl(QStringLiteral("about:blank")));
    treeView1->clear();
    auto* root = new QTreeWidgetItem(treeView1, {QStringLiteral("系统")});
    root->setData(0, Qt::UserRole, QStringLiteral("系统"));
    auto* cover = new QTreeWidgetItem(root, {QStringLiteral("封面")});
    // The digit behind the two characters "子项" is the page number: treeView1_NodeClick cuts them
    // off with mid(2), so "子项2" opens page 2. A new page needs a key of this form and a file name
    // in pageFile.
    cover->setData(0, Qt::UserRole, QStringLiteral("子项1"));
    auto* contents = new QTreeWidgetItem(root, {QStringLiteral("目录")});
    contents->setData(0, Qt::UserRole, QStringLiteral("子项2"));
    root->setExpanded(true);
    treeView1->setCurrentItem(root);
    treeView1_NodeClick(root);
    // Only a novel without a cover file gets the template; an existing cover is left as it is. An
    // empty template writes nothing.
    if (!core::FileExists(pageFile(1))) {
        QDir().mkpath(folder_);
        const QString cover = download::PageTemplates::ReadModelTemplate(QStringLiteral("vbindex.htm"));
        if (!cover.isEmpty())
            core::WriteTextFile(cover, folder_ + QStringLiteral("index.htm"));
    }
}

void frmChm::treeView1_NodeClick(QTreeWidgetItem* node)
{
    if (!node)
        return;
    const QString key = node->data(0, Qt::UserRole).toString();
    // Edits of the page shown are offered for saving before another page takes the box.
    if (!settleEdits()) {
        // The click has already moved the selection, so it goes back to the node of the page still
        // in the box: with page_ 1 that is the key "子项1". page_ cannot be 0 here, since modified()
        // is then false. setCurrentItem does not emit itemClicked, so this does not run the
        // handler again.
        for (QTreeWidgetItem* item :
             treeView1->findItems(QStringLiteral("*"), Qt::MatchWildcard | Qt::MatchRecursive)) {
            if (item->data(0, Qt::UserRole).toString() == QStringLiteral("子项") + QString::number(page_))
                treeView1->setCurrentItem(item);
        }
        return;
    }
    nodeOpened_ = true;
    treeView1->setCurrentItem(node);
    if (key.startsWith(QStringLiteral("系统"))) {
        // The root stands for no page: with page_ at 0 modified() is false and SaveCurrentPage
        // does nothing.
        page_ = 0;
        txtName->clear();
        txtContent->clear();
        loaded_.clear();
        WebBrowser1->setUrl(QUrl(QStringLiteral("about:blank")));
        lblResume->setText(QStringLiteral("文件路径：") + folder_);
        return;
    }
    page_ = key.mid(2).toInt();
    const QString path = pageFile(page_);
    lblResume->setText(QStringLiteral("文件路径：") + path);
    WebBrowser1->setUrl(QUrl::fromLocalFile(path));
    const QString page = core::ReadPageFile(path, &form_);
    // Decided from the file's text, because the box drops the CRs. One CR LF marks the whole page,
    // so mixed endings are saved as one kind: "a\r\nb\nc" comes back as "a\r\nb\r\nc".
    crlf_ = page.contains(QLatin1String("\r\n"));
    txtContent->setPlainText(page);
    // Read back from the box and not taken from page: the box has changed the line endings, and a
    // CR LF page compared with its raw text would count as edited at once.
    loaded_ = txtContent->toPlainText();
    core::widgets::HighlightPlaceholders(txtContent);
    QTextCursor start = txtContent->textCursor();
    start.setPosition(0);
    txtContent->setTextCursor(start);
    txtName->setText(node->text(0));
    txtName->setEnabled(false);
    findPos_ = 0;
}

// Compares the texts themselves, so an edit that was typed and taken back again does not count.
bool frmChm::modified() const
{
    return page_ != 0 && txtContent->toPlainText() != loaded_;
}

void frmChm::SaveCurrentPage()
{
    if (!nodeOpened_ || page_ == 0)
        return;
    const QString path = pageFile(page_);
    const QString shown = txtContent->toPlainText();
    // The box shows line feeds only: a page kept with CR LF is written back with them.
    const QString text = crlf_ ? QString(shown).replace(QLatin1Char('\n'), QLatin1String("\r\n")) : shown;
    QString error;
    const bool written = core::WritePageFile(text, path, core::PageFormFor(text, form_), &error);
    // After a failed write loaded_ keeps its old value and the page still counts as modified;
    // settleEdits relies on this to notice that a save did not work.
    if (!written) {
        ctx_.message(error);
        return;
    }
    loaded_ = shown;
    ctx_.message(QStringLiteral("已保存"), core::MessageIcon::Information);
}

// The preview file lies beside the real pages, so relative links and pictures resolve as they do
// from the page itself. It is overwritten on the next preview, the page's own file is not touched,
// and after a failed write the browser keeps what it showed.
void frmChm::ShowPreview()
{
    const QString path = folder_ + QStringLiteral("temp.htm");
    const QString text = txtContent->toPlainText();
    if (core::WritePageFile(text, path, core::PageFormFor(text, form_)))
        WebBrowser1->setUrl(QUrl::fromLocalFile(path));
}

void frmChm::cmdFind_Click()
{
    const QString find = txtFind->text();
    if (find.isEmpty())
        return;
    const QString source = txtContent->toPlainText();
    // Starts one character behind the start of the last hit, so overlapping hits are found too:
    // "aa" in "aaa" is hit at 0, then at 1, then not found, and the next search begins at 0. The
    // offset serves as a cursor position as well, since a line break takes one character in both.
    const qsizetype at = source.indexOf(find, findPos_, Qt::CaseInsensitive);
    if (at < 0) {
        ctx_.message(QStringLiteral("没有找到匹配字符"), core::MessageIcon::None);
        findPos_ = 0;
        return;
    }
    findPos_ = int(at) + 1;
    QTextCursor cursor = txtContent->textCursor();
    cursor.setPosition(int(at));
    cursor.setPosition(int(at + find.size()), QTextCursor::KeepAnchor);
    txtContent->setTextCursor(cursor);
    txtContent->setFocus();
}

void frmChm::cmdReplace_Click()
{
    const QString find = txtFind->text();
    // Without a message sink the question cannot be put, so nothing is replaced.
    if (find.isEmpty() || !ctx_.messageSink)
        return;
    if (!ctx_.messageSink->ask(QStringLiteral("是否将内容里的\"") + find + QStringLiteral("\"替换为\"") +
                               txtReplace->text() + QLatin1Char('"')))
        return;
    QString text = txtContent->toPlainText();
    text.replace(find, txtReplace->text(), Qt::CaseSensitive);
    // Changes the box only. loaded_ stays, so a text that differs now counts as an unsaved edit
    // until SaveCurrentPage writes it.
    txtContent->setPlainText(text);
}

// True means that the caller may go on. Yes counts only if the save worked, which the second
// modified() tells; No goes on and leaves the file as it was; any other answer stays on the page.
bool frmChm::settleEdits()
{
    if (!modified())
        return true;
    switch (askSave()) {
    case QMessageBox::Yes:
        SaveCurrentPage();
        return !modified();
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

bool frmChm::ask(core::ProgramContext& ctx, QWidget* parent)
{
    frmChm editor(ctx, parent);
    return editor.exec() == QDialog::Accepted;
}

void frmChm::finish(bool build)
{
    if (!settleEdits())
        return;
    finishing_ = true;
    // The base class is named outright because frmChm::reject does nothing once finishing_ is set,
    // and the dialog would stay open.
    build ? accept() : QDialog::reject();
}

// QDialog calls this for Esc and the close box. The way through finish puts the question about
// unsaved edits first, and when the user chooses to stay, QDialog::reject is not reached.
void frmChm::reject()
{
    // The close box and Esc cancel the build like "退出".
    if (!finishing_)
        finish(false);
}

} // namespace ebooks
