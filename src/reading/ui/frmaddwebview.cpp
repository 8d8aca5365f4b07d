/*
 * Lets the user enter or change the name and address of one web link and stores it through
 * LinkTable. The constructor fills record_ from the clipboard or the table, OK checks the fields
 * and writes them back, and ask returns the stored record. The dialog closes as accepted only
 * after the table took the change.
 */
#include "reading/ui/frmaddwebview.h"

#include "core/programcontext.h"
#include "core/widgets/keyboardaccess.h"

#include <QApplication>
#include <QClipboard>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace reading {

// An id of 0 selects adding for the dialog's whole life; linkType is used only then, because an
// edited link brings its own group with its record.
frmAddWebView::frmAddWebView(core::ProgramContext& ctx, const QString& linkType, qint64 id, QWidget* parent)
    : QDialog(parent), ctx_(ctx), table_(ctx), adding_(id == 0)
{
    txtName = new QLineEdit(this);
    txtUrl = new QLineEdit(this);
    // The limit applies to text set by code as well, so a longer clipboard address is cut to 255
    // characters.
    txtName->setMaxLength(255);
    txtUrl->setMaxLength(255);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("网站名称"), txtName);
    form->addRow(QStringLiteral("链接地址"), txtUrl);
    auto* cmdOK = new QPushButton(QStringLiteral("确定"), this);
    auto* cmdCancel = new QPushButton(QStringLiteral("取消"), this);
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &frmAddWebView::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmAddWebView::cmdCancel_Click);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(420, 130);

    if (adding_) {
        setWindowTitle(QStringLiteral("新增网址"));
        record_.theType = linkType;
        const QString clip = QApplication::clipboard() ? QApplication::clipboard()->text() : QString();
        // The trimmed copy serves only to recognise a web address. The field gets the text as
        // copied, and cmdOK_Click trims it when storing.
        const QString address = clip.trimmed();
        if (address.startsWith(QLatin1String("http:"), Qt::CaseInsensitive) ||
            address.startsWith(QLatin1String("https:"), Qt::CaseInsensitive))
            record_.url = clip;
    } else {
        setWindowTitle(QStringLiteral("编辑网址"));
        table_.link(id, record_);
    }
    txtName->setText(record_.Name);
    txtUrl->setText(record_.url);
    core::widgets::PrepareForKeyboard(this);
}

// Stops at the first empty field and puts the focus there; blanks alone count as empty. The form
// of the address is not checked.
bool frmAddWebView::CheckInput()
{
    if (txtName->text().trimmed().isEmpty()) {
        ctx_.message(QStringLiteral("网站名称不能为空"), core::MessageIcon::Exclamation);
        txtName->setFocus();
        return false;
    }
    if (txtUrl->text().trimmed().isEmpty()) {
        ctx_.message(QStringLiteral("链接地址不能为空"), core::MessageIcon::Exclamation);
        txtUrl->setFocus();
        return false;
    }
    return true;
}

void frmAddWebView::cmdOK_Click()
{
    if (!CheckInput())
        return;
    record_.Name = txtName->text().trimmed();
    record_.url = txtUrl->text().trimmed();
    if (adding_) {
        // The new id goes into record_ so that the caller gets the link as stored. An id of 0
        // means nothing was added, and the dialog stays open with the input intact.
        record_.id = table_.add(record_.theType, record_.Name, record_.url);
        if (record_.id == 0)
            return;
    } else if (!table_.update(record_.id, record_.Name, record_.url)) {
        return;
    }
    accept();
}

// The record is returned by value, since the dialog it belongs to ends with this call.
std::optional<ShowTopLink> frmAddWebView::ask(core::ProgramContext& ctx, const QString& linkType, qint64 id,
                                              QWidget* parent)
{
    frmAddWebView dialog(ctx, linkType, id, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.record();
}

void frmAddWebView::cmdCancel_Click()
{
    reject();
}

} // namespace reading
