/*
 * Asks for a text to find and its replacement and passes both to the replacer given by the opener.
 * DialogParam chooses the title and, on OK, decides whether the replacer runs. Both texts go back
 * into the context when the dialog ends.
 */
#include "library/ui/frmurlreplace.h"

#include "core/programcontext.h"
#include "core/widgets/windowhelpers.h"
#include "library/ui/dialogbuttons.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace library {

frmUrlReplace::frmUrlReplace(core::ProgramContext& ctx, std::function<int(const QString&, const QString&)> replacer,
                             QWidget* parent)
    : QDialog(parent), ctx_(ctx), replacer_(std::move(replacer))
{
    if (ctx_.DialogParam == QStringLiteral("frmBook"))
        setWindowTitle(QStringLiteral("批量更改目录页网址"));
    else if (ctx_.DialogParam == QStringLiteral("frmBookCase"))
        setWindowTitle(QStringLiteral("批量更改文件路径"));
    else
        setWindowTitle(QStringLiteral("目录页网址批量替换"));
    auto* form = new QFormLayout(this);
    txtFind = new QLineEdit(ctx_.LastFindText, this);
    txtReplace = new QLineEdit(ctx_.LastReplaceText, this);
    // Set after the remembered texts are in the fields, so a longer one is cut to 100 characters.
    txtFind->setMaxLength(100);
    txtReplace->setMaxLength(100);
    txtFind->setMinimumWidth(300);
    form->addRow(QStringLiteral("查找内容"), txtFind);
    form->addRow(QStringLiteral("替换内容"), txtReplace);
    form->addRow(
        DialogButtons::row(this, {{QStringLiteral("替换"), &cmdReplace}, {QStringLiteral("取消"), &cmdCancel}}));
    connect(cmdReplace, &QPushButton::clicked, this, &frmUrlReplace::cmdReplace_Click);
    connect(cmdCancel, &QPushButton::clicked, this, [this] { reject(); });
    core::widgets::SetFormFont(this);
}

void frmUrlReplace::cmdReplace_Click()
{
    if (txtFind->text().isEmpty()) {
        ctx_.message(QStringLiteral("请输入查找内容"), core::MessageIcon::Exclamation);
        txtFind->setFocus();
        return;
    }
    // DialogParam is read again here, so it has to keep its value while the dialog is open. With
    // another value the dialog closes without replacing anything.
    const bool known =
        ctx_.DialogParam == QStringLiteral("frmBook") || ctx_.DialogParam == QStringLiteral("frmBookCase");
    if (known && replacer_)
        replacer_(txtFind->text(), txtReplace->text());
    accept();
}

// accept() and reject() both end here, so one override covers OK, Cancel and the close box.
void frmUrlReplace::done(int result)
{
    // Kept for the next find or replace dialog, also when cancelled.
    ctx_.LastFindText = txtFind->text();
    ctx_.LastReplaceText = txtReplace->text();
    QDialog::done(result);
}

} // namespace library
