/*
 * Takes one note from the user and writes it to the store, as a new row or over an existing one.
 * The constructor builds the form, prepares item_ and copies it into the boxes; an edit reads it
 * by id. Nothing goes back until OK: CheckInput() comes first, ReadControls() then copies the
 * boxes into item_, and the insert or update decides whether the dialog closes. The browse button
 * changes only the address box, though a picture may already have been copied to disk by then.
 */
#include "writer/ui/frmaddwriter.h"

#include "core/messagesink.h"
#include "core/programcontext.h"
#include "core/widgets/keyboardaccess.h"
#include "core/widgets/windowhelpers.h"
#include "writer/writerstore.h"

#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace writer {

frmAddWriter::frmAddWriter(core::ProgramContext& ctx, WriterStore& store, const QString& novelId, bool adding,
                           int parentId, int editId, QWidget* parent)
    : QDialog(parent), ctx_(ctx), store_(store), adding_(adding)
{
    cboiType = new QComboBox(this);
    cboiType->addItems(WriterStore::kindTexts());
    txtName = new QLineEdit(this);
    txtName->setMaxLength(200);
    txtUrl = new QLineEdit(this);
    txtUrl->setMaxLength(200);
    auto* cmdUrl = new QPushButton(QStringLiteral("浏览"), this);
    txtRemark = new QPlainTextEdit(this);
    auto* buttons = new QDialogButtonBox(this);
    auto* cmdOK = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    auto* cmdCancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);

    auto* urlRow = new QHBoxLayout;
    urlRow->addWidget(txtUrl);
    urlRow->addWidget(cmdUrl);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("类型"), cboiType);
    form->addRow(QStringLiteral("名称"), txtName);
    form->addRow(QStringLiteral("地址"), urlRow);
    form->addRow(QStringLiteral("说明"), txtRemark);
    form->addRow(buttons);

    // OK goes through cmdOK_Click() rather than straight to accept(), so a failed check or write
    // leaves the dialog open with its input.
    connect(cmdOK, &QPushButton::clicked, this, &frmAddWriter::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdUrl, &QPushButton::clicked, this, &frmAddWriter::cmdUrl_Click);

    item_.NovelID = novelId;
    item_.Topid = parentId;
    if (adding_) {
        setWindowTitle(QStringLiteral("新增项目"));
        item_.clear();
    } else {
        setWindowTitle(QStringLiteral("编辑项目"));
        // An item keeps its kind for good.
        cboiType->setEnabled(false);
        store_.GetBookWriterDataByid(editId, item_);
    }
    FillControls();
    core::widgets::PrepareForKeyboard(this);
}

void frmAddWriter::FillControls()
{
    // The kind is its index in kindTexts(), in the item as in the box, so the order of those texts
    // carries meaning.
    cboiType->setCurrentIndex(item_.iType);
    txtName->setText(item_.Title);
    txtUrl->setText(item_.Url);
    txtRemark->setPlainText(item_.Remark);
}

void frmAddWriter::ReadControls()
{
    // The order is asked for at OK, not when the dialog opens; an edited note keeps the order it
    // was loaded with.
    if (adding_)
        item_.Displayorder = store_.GetMaxWriterDisplayOrder(item_.Topid);
    item_.Title = txtName->text().trimmed();
    item_.Url = txtUrl->text().trimmed();
    item_.Remark = txtRemark->toPlainText();
    item_.iType = cboiType->currentIndex();
}

bool frmAddWriter::CheckInput()
{
    if (txtName->text().trimmed().isEmpty()) {
        ctx_.messageSink->message(QStringLiteral("名称不能为空"), core::MessageIcon::Exclamation);
        txtName->setFocus();
        return false;
    }
    const int kind = cboiType->currentIndex();
    // Kinds 1 and 3 are shown from their address, as a page and as a picture, so they cannot do
    // without one.
    if ((kind == 1 || kind == 3) && txtUrl->text().trimmed().isEmpty()) {
        ctx_.messageSink->message(QStringLiteral("地址不能为空"), core::MessageIcon::Exclamation);
        txtUrl->setFocus();
        return false;
    }
    return true;
}

void frmAddWriter::cmdOK_Click()
{
    if (!CheckInput())
        return;
    ReadControls();
    if (adding_) {
        // The new id stays in item_, from which the caller builds the note's key in the tree.
        item_.id = store_.InsertBookWriterData(item_);
        if (item_.id == 0)
            return; // the store has shown why; the input stays for another try
    } else if (!store_.UpdateBookWriterDataByid(item_.id, item_)) {
        return;
    }
    accept();
}

QString frmAddWriter::pictureCopyPath(const QString& programFolder, const QString& source, const QDateTime& now)
{
    // The extension comes from the file name only, and only plain characters pass.
    QString ext = QFileInfo(source).fileName();
    // The part after the last dot counts: "a.b.png" gives "png". "cat" and "cat." give an empty
    // extension, and that, like one holding a space or a dash, becomes "jpg". If the stem's ".png"
    // name is taken, the loop tries "-1.png", then "-2.png".
    const int dot = ext.lastIndexOf(QLatin1Char('.'));
    ext = dot < 0 ? QString() : ext.mid(dot + 1);
    bool plain = !ext.isEmpty();
    for (QChar c : ext)
        plain = plain && c.isLetterOrNumber();
    if (!plain)
        ext = QStringLiteral("jpg");
    const QString stem = programFolder + QStringLiteral("/chm/") + now.toString(QStringLiteral("yyyyMMddHHmmss"));
    QString path = stem + QLatin1Char('.') + ext;
    // Two copies in one second must not replace a picture a note already uses.
    for (int n = 1; QFile::exists(path); ++n)
        path = stem + QLatin1Char('-') + QString::number(n) + QLatin1Char('.') + ext;
    return path;
}

void frmAddWriter::cmdUrl_Click()
{
    const int kind = cboiType->currentIndex();
    QString filter;
    if (kind == 1)
        filter = QStringLiteral("web文件(htm,html) (*.htm *.html)");
    else if (kind == 3)
        filter = QStringLiteral("图片文件(jpg,jpeg,gif,bmp) (*.jpg *.jpeg *.gif *.bmp)");
    QString path = core::widgets::ChooseOpenFile(this, ctx_.dialogFolders,
                                                 kind == 3 ? QStringLiteral("picture") : QStringLiteral("workspace"),
                                                 QStringLiteral("选择文件"), filter);
    if (path.isEmpty())
        return;
    // A picture whose path already contains the program folder is used where it lies. Answering no
    // keeps the original path, which still goes into the box.
    if (kind == 3 && !path.contains(ctx_.ProgramFolder) &&
        ctx_.messageSink->ask(
            QStringLiteral("图片如果需要在电子书中显示，需要复制到小说的下载目录中，您是否确定复制？"))) {
        const QString copy = pictureCopyPath(ctx_.ProgramFolder, path, QDateTime::currentDateTime());
        // When the copy fails the address box keeps what it held.
        if (!QFile::copy(path, copy))
            return;
        path = copy;
    }
    txtUrl->setText(path);
}

} // namespace writer
