/*
 * Finds and replaces text in the HTML editor, working on whichever of the design and source tabs
 * is shown. On the design tab a request goes to the view as a pel script call and its answer comes
 * later in a handler; on the source tab SourceFind works on the box's plain text at once.
 * Replacing one hit ends in the same search as the find button, so the user steps from hit to hit.
 * The two texts are taken from the program context at the start and put back when the dialog ends.
 */
#include "editor/ui/frmfindreplace.h"

#include "core/programcontext.h"
#include "core/widgets/windowhelpers.h"
#include "editor/sourcefind.h"
#include "editor/ui/designscript.h"
#include "editor/ui/frmhtmledit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace editor {

frmFindReplace::frmFindReplace(frmHtmlEdit& editor) : QDialog(&editor), editor_(editor)
{
    setWindowTitle(QStringLiteral("查找/替换"));
    auto* row = new QHBoxLayout(this);
    auto* frame1 = new QGroupBox(this);
    auto* grid = new QGridLayout(frame1);
    grid->addWidget(new QLabel(QStringLiteral("查找内容")), 0, 0);
    grid->addWidget(txtFindText = new QLineEdit, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("替换内容")), 1, 0);
    grid->addWidget(txtReplaceText = new QLineEdit, 1, 1);
    auto* checks = new QHBoxLayout;
    checks->addWidget(chkMatchCase = new QCheckBox(QStringLiteral("区分大小写")));
    checks->addWidget(chkMatchWord = new QCheckBox(QStringLiteral("全字匹配")));
    grid->addLayout(checks, 2, 0, 1, 2);
    row->addWidget(frame1, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cmdFind = new QPushButton(QStringLiteral("查找下一个")));
    buttons->addWidget(cmdReplace = new QPushButton(QStringLiteral("替换")));
    buttons->addWidget(cmdReplaceAll = new QPushButton(QStringLiteral("全部替换")));
    buttons->addWidget(cmdCancel = new QPushButton(QStringLiteral("取消")));
    buttons->addStretch();
    row->addLayout(buttons);
    cmdFind->setDefault(true);

    connect(cmdFind, &QPushButton::clicked, this, [this] { FindNext(); });
    connect(cmdReplace, &QPushButton::clicked, this, [this] { cmdReplace_Click(); });
    connect(cmdReplaceAll, &QPushButton::clicked, this, [this] { cmdReplaceAll_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    core::widgets::SetFormFont(this);
    txtFindText->setText(editor_.ctx().LastFindText);
    txtReplaceText->setText(editor_.ctx().LastReplaceText);
}

// Accept and reject both end here, so the texts are kept whether a hit closed the dialog or the
// user cancelled it. The two check boxes are not kept.
void frmFindReplace::done(int result)
{
    editor_.ctx().LastFindText = txtFindText->text();
    editor_.ctx().LastReplaceText = txtReplaceText->text();
    QDialog::done(result);
}

bool frmFindReplace::CheckFindText()
{
    if (!txtFindText->text().isEmpty())
        return true;
    editor_.ctx().message(QStringLiteral("请输入查找内容"), core::MessageIcon::Exclamation);
    txtFindText->setFocus();
    return false;
}

// The option number handed to the design script: 4 for matching case plus 2 for whole words, so
// both boxes checked give 6 and neither gives 0. The source tab passes the case box directly
// instead.
int frmFindReplace::GetFindFlags() const
{
    return (chkMatchCase->isChecked() ? 4 : 0) + (chkMatchWord->isChecked() ? 2 : 0);
}

// A design-script call whose result may come after the dialog has gone.
void frmFindReplace::call(const QString& script, std::function<void(const QVariant&)> then)
{
    // Raised before the script is sent, so isIdle() is false from the request until its answer.
    ++waiting_;
    QPointer<frmFindReplace> self(this);
    editor_.runScript(script, [self, then = std::move(then)](const QVariant& result) {
        if (!self)
            return;
        // Lowered before the handler runs: a handler that starts a further search raises it again,
        // and a message box it opens does not count as waiting.
        --self->waiting_;
        then(result);
    });
}

void frmFindReplace::FindNext()
{
    if (!CheckFindText())
        return;
    if (editor_.currentTab() == EditorTab::Design)
        findInDesign();
    else if (editor_.currentTab() == EditorTab::Source)
        findInSource();
}

// A hit needs nothing more here. On a miss the user may start over: the caret goes to the top, and
// the new search waits for that call's answer, since it must start from the moved caret.
void frmFindReplace::findInDesign()
{
    call(QStringLiteral("pel.find(%1, %2)").arg(DesignScript::literal(txtFindText->text())).arg(GetFindFlags()),
         [this](const QVariant& hit) {
             if (hit.toBool())
                 return;
             core::ProgramContext& ctx = editor_.ctx();
             if (!ctx.messageSink || !ctx.messageSink->ask(QStringLiteral("搜索完成，是否要从顶部开始重新搜索？")))
                 return;
             call(QStringLiteral("pel.caretTop()"), [this](const QVariant&) { findInDesign(); });
         });
}

void frmFindReplace::findInSource()
{
    QPlainTextEdit* box = editor_.txtContent;
    const QString find = txtFindText->text();
    // The search position lives in the editor's state and not in the dialog, because the dialog
    // closes on a hit and a new one is made for the next search.
    const int pos =
        SourceFind::findNext(box->toPlainText(), find, chkMatchCase->isChecked(), editor_.state().sourceSearchPosition);
    if (pos == 0) {
        editor_.ctx().message(QStringLiteral("没有找到匹配字符"), core::MessageIcon::Information);
        return;
    }
    QTextCursor c = box->textCursor();
    // The position found counts from 1, with 0 for no hit, while the cursor counts from 0: a
    // three-character text found at 5 is selected from 4 to 7.
    c.setPosition(pos - 1);
    c.setPosition(pos - 1 + int(find.size()), QTextCursor::KeepAnchor);
    box->setTextCursor(c);
    accept();
}

void frmFindReplace::cmdReplace_Click()
{
    if (!CheckFindText())
        return;
    const QString find = txtFindText->text();
    const QString replacement = txtReplaceText->text();
    if (editor_.currentTab() == EditorTab::Design) {
        call(QStringLiteral("pel.replaceSelection(%1, %2, %3)")
                 .arg(DesignScript::literal(find), DesignScript::literal(replacement),
                      chkMatchCase->isChecked() ? QStringLiteral("true") : QStringLiteral("false")),
             [this](const QVariant&) { FindNext(); });
        return;
    }
    if (editor_.currentTab() != EditorTab::Source)
        return;
    QTextCursor c = editor_.txtContent->textCursor();
    // With something other than the searched text selected, nothing is replaced and the press just
    // goes on to the next hit.
    if (SourceFind::selectionMatches(c.selectedText(), find, chkMatchCase->isChecked()))
        c.insertText(replacement);
    FindNext();
}

void frmFindReplace::cmdReplaceAll_Click()
{
    if (!CheckFindText())
        return;
    const QString find = txtFindText->text();
    const QString replacement = txtReplaceText->text();
    core::ProgramContext& ctx = editor_.ctx();
    if (editor_.currentTab() == EditorTab::Design) {
        call(QStringLiteral("pel.replaceAll(%1, %2, %3)")
                 .arg(DesignScript::literal(find), DesignScript::literal(replacement))
                 .arg(GetFindFlags()),
             [&ctx](const QVariant& count) {
                 // An answer that holds no number becomes 0 and so gives the not-found message.
                 const int n = count.toInt();
                 ctx.message(n > 0 ? QStringLiteral("%1处文本被替换").arg(n) : QStringLiteral("要查找的内容没有找到"),
                             core::MessageIcon::Information);
             });
        return;
    }
    if (editor_.currentTab() != EditorTab::Source)
        return;
    bool found = false;
    const QString text =
        SourceFind::replaceAll(editor_.txtContent->toPlainText(), find, replacement, chkMatchCase->isChecked(), &found);
    if (!found) {
        ctx.message(QStringLiteral("没有找到匹配字符"), core::MessageIcon::Information);
        return;
    }
    // The text goes straight into the box, not through setSourceText, so it counts as an edit of
    // the page's text. Setting it this way also clears the box's undo history.
    editor_.txtContent->setPlainText(text);
    accept();
}

} // namespace editor
