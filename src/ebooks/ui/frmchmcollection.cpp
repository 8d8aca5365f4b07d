/*
 * Takes a name, a cover picture and a cover option and builds one e-book from the novels given to
 * the constructor. cmdOK_Click starts the build, and its callback ends it: a finished book is
 * entered in the bookcase and opened, and the dialog is made ready again. bIsMaking joins the two
 * halves by turning away a second OK and holding the dialog open, while bIsStop carries the wish
 * to stop from reject to the build.
 */
#include "ebooks/ui/frmchmcollection.h"

#include "core/storage/fileroutines.h"
#include "core/messagesink.h"
#include "core/programcontext.h"
#include "core/widgets/windowhelpers.h"
#include "ebooks/chmcollection.h"
#include "ebooks/ui/bookviewer.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace ebooks {

frmChmCollection::frmChmCollection(core::ProgramContext& ctx, const QString& prefill, const QStringList& novelIds,
                                   int listRows, QWidget* parent)
    : QDialog(parent), ctx_(ctx), novelIds_(novelIds), listRows_(listRows)
{
    setObjectName(QStringLiteral("frmChmCollection"));
    setWindowTitle(QStringLiteral("制作电子书合集"));
    txtName = new QLineEdit(prefill, this);
    txtName->setObjectName(QStringLiteral("txtName"));
    txtImage = new QLineEdit(this);
    txtImage->setObjectName(QStringLiteral("txtImage"));
    cmdBrowse = new QPushButton(QStringLiteral("浏览"), this);
    chkIndex = new QCheckBox(QStringLiteral("是否加入封面"), this);
    lblView = new QLabel(this);
    lblView->setTextFormat(Qt::PlainText); // novel and file names
    lblView->setMinimumWidth(320);
    cmdOK = new QPushButton(QStringLiteral("确定"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("取消"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("合集名称"), this), 0, 0);
    grid->addWidget(txtName, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("封面图片"), this), 1, 0);
    grid->addWidget(txtImage, 1, 1);
    grid->addWidget(cmdBrowse, 1, 2);
    grid->addWidget(chkIndex, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblView, 1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    Timer2.setInterval(300);
    // Stops itself before the new try; reject starts it again if the build still runs, so the
    // tries follow each other at 300 ms.
    connect(&Timer2, &QTimer::timeout, this, [this] {
        Timer2.stop();
        reject();
    });
    connect(cmdOK, &QPushButton::clicked, this, &frmChmCollection::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmChmCollection::reject);
    connect(cmdBrowse, &QPushButton::clicked, this, &frmChmCollection::cmdBrowse_Click);
    chooseFile = [this] {
        return core::widgets::ChooseOpenFile(this, ctx_.dialogFolders, QStringLiteral("cover"),
                                             QStringLiteral("选择图片文件"),
                                             QStringLiteral("所有图片 (*.gif *.jpg *.png *.bmp *.tif)"));
    };
    core::widgets::SetFormFont(this);
}

// The refusal text is also the result: an empty one means that the name is accepted.
bool frmChmCollection::CheckCollectionName(const QString& name)
{
    const QString refusal = ChmCollection::CheckName(name);
    if (refusal.isEmpty())
        return true;
    ctx_.message(refusal);
    txtName->setFocus();
    return false;
}

// Gives the path for the picture field: "" when nothing was chosen, the copy's path when the copy
// was agreed to and made, and otherwise the chosen path unchanged. The last case covers a picture
// already below the program folder, a missing message sink, a no and a failed copy.
QString frmChmCollection::takePicture(const QString& chosen)
{
    if (chosen.isEmpty())
        return QString();
    // The closing slash keeps a neighbouring folder from matching: with "D:/app" as program
    // folder, "D:/app2/a.jpg" does not start with "D:/app/".
    const QString dataFolder = ctx_.ProgramFolder + QLatin1Char('/');
    if (chosen.startsWith(dataFolder) || !ctx_.messageSink ||
        !ctx_.messageSink->ask(
            QStringLiteral("封面图片如果需要在电子书中显示，需要复制到小说的下载目录中，您是否确定复制？")))
        return chosen;
    // The extension comes from the file's own name; a name taken already gets a number, so no copy is lost.
    QString extension = QFileInfo(chosen).suffix();
    // An empty suffix, or one with anything but ASCII letters and digits, becomes "jpg". Only the
    // name changes; the picture's content is copied as it is.
    if (!QRegularExpression(QStringLiteral("^[A-Za-z0-9]+$")).match(extension).hasMatch())
        extension = QStringLiteral("jpg");
    const QString stem =
        ctx_.theDir + QStringLiteral("chm/") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    QString target = stem + QLatin1Char('.') + extension;
    // Pictures taken within the same second share the stem S, so S.png is followed by S-1.png and
    // S-2.png. A free name is needed because QFile::copy does not overwrite and would fail.
    for (int n = 1; QFile::exists(target); ++n)
        target = stem + QLatin1Char('-') + QString::number(n) + QLatin1Char('.') + extension;
    core::EnsureFolder(ctx_.theDir + QStringLiteral("chm"));
    return QFile::copy(chosen, target) ? target : chosen;
}

void frmChmCollection::cmdBrowse_Click()
{
    const QString picture = takePicture(chooseFile ? chooseFile() : QString());
    if (!picture.isEmpty())
        txtImage->setText(picture);
}

void frmChmCollection::cmdOK_Click()
{
    if (bIsMaking)
        return;
    const QString name = txtName->text().trimmed();
    // The name is checked first, so a bad one is reported even for an empty list; with no rows OK
    // then ends without a message.
    if (!CheckCollectionName(name) || listRows_ == 0)
        return;
    const QString folder = ctx_.ebookFolder();
    if (!core::FolderExists(folder)) {
        ctx_.message(QStringLiteral("电子书输出目录不存在，请在设置中重新设定电子书输出目录"));
        return;
    }
    cmdOK->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bIsMaking = true;
    bIsStop = false;
    // Only a finished build fills this again, so after a failed or stopped one it does not still
    // name an earlier book.
    lastOutput.clear();
    if (setBuilding)
        setBuilding(true);
    lblView->setText(QStringLiteral("正在制作电子书合集，请稍候..."));
    const QString output = ChmBuild::OutputFile(core::widgets::AddBackslash(folder), name);
    // The dialog goes on while the compiler runs; bIsMaking refuses a second OK and holds the close until it ends.
    QPointer<frmChmCollection> self(this);
    // The second function is asked for a stop during the build. A destroyed dialog counts as one,
    // so self is tested before its members are read; stopRequested may be left unset.
    ChmCollection collection(
        ctx_, [this](const QString& text) { lblView->setText(text); },
        [self] { return !self || self->bIsStop || (self->stopRequested && self->stopRequested()); });
    collection.Build(name, txtImage->text().trimmed(), chkIndex->isChecked(), novelIds_, output,
                     [this, self, name, output](ChmBuild::Outcome outcome) {
                         // The callback may come after the dialog is gone; self is null then, and
                         // no member may be touched.
                         if (!self)
                             return;
                         if (outcome == ChmBuild::Outcome::Done) {
                             lastOutput = output;
                             ChmCollection(ctx_, {}, {}).AddToBookcase(name, output);
                             BookViewer::open(ctx_, this, output, BookViewer::Purpose::Built);
                         }
                         lblView->clear();
                         // Qt stacks override cursors, so this one call matches the one in
                         // cmdOK_Click.
                         QApplication::restoreOverrideCursor();
                         cmdOK->setEnabled(true);
                         // Cleared only after the book has been entered and opened, so a close
                         // tried before that is still held back by reject.
                         bIsMaking = false;
                         if (setBuilding)
                             setBuilding(false);
                     });
}

// Reached from the cancel button, Esc, the close box and Timer2. During a build it leaves the
// dialog open; a later tick finds bIsMaking cleared and closes it.
void frmChmCollection::reject()
{
    if (bIsMaking) {
        // The build sees the stop at its next step; the close is tried again until it has ended.
        bIsStop = true;
        Timer2.start();
        return;
    }
    QDialog::reject();
}

} // namespace ebooks
