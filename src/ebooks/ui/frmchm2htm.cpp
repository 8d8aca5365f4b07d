/*
 * Unpacks a chm file into an existing folder through ChmReader. The browse buttons fill the two
 * fields through replaceable choosers, but a typed path does as well, since cmdOK_Click puts both
 * fields through CheckInput. The extraction runs inside that click: the dialog is set to a waiting
 * state, the file is unpacked, the state is put back, and only then is the result reported,
 * together with the entries that were left out.
 */
#include "ebooks/ui/frmchm2htm.h"

#include "core/messagesink.h"
#include "core/programcontext.h"
#include "core/widgets/windowhelpers.h"
#include "ebooks/chmreader.h"
#include "ebooks/chmstructure.h"
#include "ebooks/ui/dialogrow.h"

#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace ebooks {

frmChm2Htm::frmChm2Htm(core::ProgramContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx)
{
    setWindowTitle(QStringLiteral("反编译chm文件"));
    auto* grid = new QGridLayout(this);
    lblName = new QLabel(QStringLiteral("请选择一个chm文件"), this);
    txtFileName = new QLineEdit(this);
    txtFileName->setObjectName(QStringLiteral("txtFileName"));
    txtFileName->setMinimumWidth(320);
    // Both 浏览 buttons take the key 浏览 has everywhere: Alt+B goes to the first, then to the second.
    cmdBrowse = new QPushButton(QStringLiteral("浏览(&B)"), this);
    lblUrl = new QLabel(QStringLiteral("请选择保存文件夹"), this);
    txtPath = new QLineEdit(this);
    txtPath->setObjectName(QStringLiteral("txtPath"));
    cmdPath = new QPushButton(QStringLiteral("浏览(&B)"), this);
    lblView = new QLabel(this);
    lblView->setTextFormat(Qt::PlainText); // file names
    // Each label stands above its field: it names it.
    lblName->setBuddy(txtFileName);
    lblUrl->setBuddy(txtPath);
    grid->addWidget(lblName, 0, 0, 1, 2);
    grid->addWidget(txtFileName, 1, 0);
    grid->addWidget(cmdBrowse, 1, 1);
    grid->addWidget(lblUrl, 2, 0, 1, 2);
    grid->addWidget(txtPath, 3, 0);
    grid->addWidget(cmdPath, 3, 1);
    grid->addWidget(lblView, 4, 0, 1, 2);
    // dialogRow fills in the two button pointers, so cmdOK and cmdCancel can be used only after
    // this line.
    grid->addLayout(dialogRow(this, {{QStringLiteral("开始"), &cmdOK}, {QStringLiteral("取消"), &cmdCancel}}), 5, 0, 1, 2);
    cmdOK->setDefault(true);

    // The constructor sets both choosers, so a replacement has to be assigned after it.
    chooseFile = [this](const QString& start) {
        return core::widgets::ChooseOpenFile(this, ctx_.dialogFolders, QStringLiteral("chm"), QString(),
                                             QStringLiteral("chm文件(*.chm)"), start);
    };
    chooseFolder = [this](const QString& start) {
        return core::widgets::BrowseForFolder(this, ctx_.dialogFolders, QStringLiteral("chm-output"),
                                              QStringLiteral("浏览文件夹"), start);
    };
    connect(cmdBrowse, &QPushButton::clicked, this, [this] { cmdBrowse_Click(); });
    connect(cmdPath, &QPushButton::clicked, this, [this] { cmdPath_Click(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    core::widgets::SetFormFont(this);
}

void frmChm2Htm::cmdBrowse_Click()
{
    const QString path = chooseFile(ctx_.theDir + QStringLiteral("chm"));
    if (path.isEmpty())
        return;
    // isFile is false for a folder as well as for a missing path; either is refused, and the field
    // keeps its former text.
    if (!QFileInfo(path).isFile()) {
        ctx_.message(QStringLiteral("无此文件"));
        return;
    }
    txtFileName->setText(path);
}

void frmChm2Htm::cmdPath_Click()
{
    const QString folder = chooseFolder(txtPath->text());
    if (!folder.isEmpty())
        txtPath->setText(folder);
}

// Stops at the first failure, so one message is shown and the focus goes to the field it speaks
// of. Each test for an empty field stands before the test on disk, which gives a blank field its
// own message. The target folder must exist already; it is not created here.
bool frmChm2Htm::CheckInput()
{
    auto refuse = [this](const QString& text, QLineEdit* box) {
        ctx_.message(text);
        box->setFocus();
        return false;
    };
    if (txtFileName->text().trimmed().isEmpty())
        return refuse(QStringLiteral("chm文件不能为空"), txtFileName);
    if (!QFileInfo(txtFileName->text()).isFile())
        return refuse(QStringLiteral("该chm文件不存在"), txtFileName);
    if (txtPath->text().trimmed().isEmpty())
        return refuse(QStringLiteral("保存文件夹不能为空"), txtPath);
    if (!QFileInfo(txtPath->text().trimmed()).isDir())
        return refuse(QStringLiteral("保存文件夹不存在，请重新输入"), txtPath);
    return true;
}

void frmChm2Htm::cmdOK_Click()
{
    if (!CheckInput())
        return;
    const QString file = txtFileName->text().trimmed();
    const QString folder = txtPath->text().trimmed();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Disabled before the events are let through, so that a second click handled there cannot
    // start another run.
    cmdOK->setEnabled(false);
    lblView->setText(QStringLiteral("正在反编译chm文件，请稍候..."));
    // ExtractFile returns only when it has ended, and the window is not repainted meanwhile; the
    // waiting text gets its chance to appear here.
    ctx_.yieldEvents();
    QStringList skipped;
    QList<ChmReader::Unwritten> unwritten;
    const QString why = ChmReader::ExtractFile(file, folder, &skipped, &unwritten);
    lblView->clear();
    QApplication::restoreOverrideCursor();
    cmdOK->setEnabled(true);
    // The entries left out, for their names or because they could not be written, are named with the words that
    // end the unpacking, however it ended.
    QString leftOut;
    if (!skipped.isEmpty())
        leftOut += QStringLiteral("\n\n") + ChmReader::RefusedEntriesText(skipped);
    if (!unwritten.isEmpty())
        leftOut += QStringLiteral("\n\n") + ChmReader::UnwrittenEntriesText(unwritten);
    // An empty reason means success. A reason that begins with the damaged-file message for this
    // file is shown as it is; any other gets the general words in front, so "X" becomes
    // "无法反编译此chm文件：X".
    if (!why.isEmpty()) {
        ctx_.message(
            (why.startsWith(ChmStructure::damagedMessage(file)) ? why : QStringLiteral("无法反编译此chm文件：") + why) +
                leftOut,
            core::MessageIcon::Critical);
        return;
    }
    // Entries left out of a successful run are told within this question. The folder is opened
    // only after a yes.
    if (ctx_.messageSink &&
        ctx_.messageSink->ask(QStringLiteral("反编译chm文件完成，是否进入存放文件夹查看") + leftOut))
        ctx_.shellOpen(folder);
}

} // namespace ebooks
