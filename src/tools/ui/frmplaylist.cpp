/*
 * Edits the music play list in a dialog. The slots that add, remove or clear change list_ first
 * and then call showRows(), which rebuilds the tree from it, so a tree row number is also an index
 * into list_.rows(). The dialog calls save() only from cmdOK_Click(), and accepts only if that
 * succeeds. A folder scan handles window events while it runs, so the dialog can close in the
 * middle of it; stop_ carries that news from done() to the scan.
 */
#include "tools/ui/frmplaylist.h"

#include "core/programcontext.h"
#include "core/widgets/windowhelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tools {

// ctx and lastFolder are held by reference, so both must outlive the dialog.
frmPlayList::frmPlayList(core::ProgramContext& ctx, QString& lastFolder, QWidget* parent)
    : QDialog(parent), ctx_(ctx), lastFolder_(lastFolder), list_(ctx)
{
    setWindowTitle(QStringLiteral("播放列表"));
    setObjectName(QStringLiteral("frmPlayList"));
    lblSelect = new QLabel(QStringLiteral("在这里您可以设置音乐的播放列表"), this);
    ListView1 = new QTreeWidget(this);
    ListView1->setRootIsDecorated(false);
    ListView1->setColumnCount(2);
    ListView1->setHeaderLabels({QString(), QStringLiteral("音乐文件")});
    ListView1->header()->resizeSection(0, 20);
    ListView1->header()->resizeSection(1, 400);
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    cmdAdd = new QPushButton(QStringLiteral("新增"), this);
    cmdAddDir = new QPushButton(QStringLiteral("添加目录"), this);
    cmdDelete = new QPushButton(QStringLiteral("移除"), this);
    cmdClear = new QPushButton(QStringLiteral("清空"), this);
    chkbIsRndPlay = new QCheckBox(QStringLiteral("随机播放"), this);
    chkbIsViewLyric = new QCheckBox(QStringLiteral("显示歌词"), this);
    cmdOK = new QPushButton(QStringLiteral("确定"), this);
    cmdCancel = new QPushButton(QStringLiteral("取消"), this);

    auto* side = new QVBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(cmdAdd), static_cast<QWidget*>(cmdAddDir),
                       static_cast<QWidget*>(cmdDelete), static_cast<QWidget*>(cmdClear)})
        side->addWidget(w);
    side->addStretch();
    auto* middle = new QHBoxLayout;
    middle->addWidget(ListView1, 1);
    middle->addLayout(side);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(chkbIsRndPlay);
    bottom->addWidget(chkbIsViewLyric);
    bottom->addStretch();
    bottom->addWidget(cmdOK);
    bottom->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblSelect);
    layout->addLayout(middle, 1);
    layout->addLayout(bottom);
    resize(560, 380);

    chooseFiles = [this] {
        return core::widgets::ChooseOpenFiles(
            this, ctx_.dialogFolders, QStringLiteral("music"), QStringLiteral("打开文件"),
            QStringLiteral(
                "音乐文件(所有类型)(*.wav *.mp3 *.mid *.midi *.rmi *.wma);;MIDI文件(midi)(*.mid *.midi *.rmi);;"
                "声音文件(wav)(*.wav);;mp3文件(mp3)(*.mp3);;Window Media 音频文件(wma)(*.wma)"),
            lastFolder_);
    };
    chooseFolder = [this] {
        return core::widgets::BrowseForFolder(this, ctx_.dialogFolders, QStringLiteral("music"),
                                              QStringLiteral("浏览文件夹"));
    };
    connect(cmdAdd, &QPushButton::clicked, this, &frmPlayList::AddMusicFiles);
    connect(cmdAddDir, &QPushButton::clicked, this, &frmPlayList::cmdAddDir_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &frmPlayList::RemoveSelectedMusic);
    connect(cmdClear, &QPushButton::clicked, this, &frmPlayList::cmdClear_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmPlayList::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmPlayList::cmdCancel_Click);
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, &frmPlayList::ListView1_DblClick);

    core::widgets::SetFormFont(this);
    // The settings are text: "1" checks the box, and any other value, an empty one included,
    // leaves it clear.
    chkbIsViewLyric->setChecked(ctx_.settings.bIsViewLyric == QLatin1String("1"));
    chkbIsRndPlay->setChecked(ctx_.settings.bIsRndPlay == QLatin1String("1"));
    list_.load();
    showRows();
}

frmPlayList::~frmPlayList() = default;

void frmPlayList::showRows()
{
    // Read before clear(), which removes the items and with them the current row and the
    // selection.
    const int current = ListView1->currentIndex().row();
    ListView1->clear();
    const QIcon icon = style()->standardIcon(QStyle::SP_MediaVolume);
    for (const PlayList::Row& row : list_.rows()) {
        auto* item = new QTreeWidgetItem(ListView1, {QString(), row.path});
        item->setIcon(0, icon);
        item->setData(0, Qt::UserRole, row.key);
    }
    // NoUpdate makes the row current without selecting it, so after a rebuild nothing is selected
    // until a caller does so. If row 4 was current and four rows remain (0 to 3), no row becomes
    // current.
    if (current >= 0 && current < ListView1->topLevelItemCount())
        ListView1->setCurrentItem(ListView1->topLevelItem(current), 0, QItemSelectionModel::NoUpdate);
}

// Scans from the top, so with the third and fifth rows selected the answer is 3.
int frmPlayList::GetSelectedItemIndex() const
{
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        if (ListView1->topLevelItem(i)->isSelected())
            return i + 1;
    }
    return 0;
}

void frmPlayList::AddMusicFiles()
{
    const QStringList files = chooseFiles ? chooseFiles() : QStringList();
    if (files.isEmpty())
        return;
    // Written straight into the caller's string, so the folder is remembered even if the dialog is
    // cancelled afterwards.
    lastFolder_ = QFileInfo(files.first()).absolutePath();
    const QStringList refused = list_.addFiles(files);
    showRows();
    if (!refused.isEmpty())
        ctx_.message(PlayList::refusedText(refused), core::MessageIcon::Exclamation);
}

void frmPlayList::cmdAddDir_Click()
{
    // done() leaves the flag set, so it has to be lowered before each new scan.
    stop_ = false;
    const QString folder = chooseFolder ? chooseFolder() : QString();
    if (folder.isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The first callback keeps the window responding and lets a click on Cancel reach done(); the
    // second lets the scan see the flag that done() raised.
    list_.addFolder(
        folder, [] { QApplication::processEvents(); }, [this] { return stop_; });
    // Override cursors are stacked, so each one set needs its own restore; a return added between
    // the two calls would leave the wait cursor on.
    QApplication::restoreOverrideCursor();
    if (!stop_)
        showRows();
}

void frmPlayList::RemoveSelectedMusic()
{
    if (list_.rows().isEmpty())
        return;
    const int position = GetSelectedItemIndex();
    if (position == 0) {
        ctx_.message(QStringLiteral("请点选具体项进行移除"), core::MessageIcon::Exclamation);
        return;
    }
    // Positions count from 1 and list rows from 0, so position 3 removes index 2. The row to
    // select next must be selected after showRows(), which drops the selection; pressing the
    // button repeatedly then removes one row after another.
    const int next = list_.remove(position - 1);
    showRows();
    if (next >= 0)
        ListView1->topLevelItem(next)->setSelected(true);
}

void frmPlayList::cmdClear_Click()
{
    list_.clear();
    showRows();
}

bool frmPlayList::ask(core::ProgramContext& ctx, QString& lastFolder, QWidget* parent)
{
    frmPlayList dialog(ctx, lastFolder, parent);
    return dialog.exec() == QDialog::Accepted;
}

void frmPlayList::cmdOK_Click()
{
    // A list that could not be saved is said, and the dialog stays: nothing plays from a list the disk lacks.
    QString error;
    // With no row selected the first argument is 0 - 1 = -1; with the third row selected it is 2.
    if (!list_.save(GetSelectedItemIndex() - 1, chkbIsViewLyric->isChecked(), chkbIsRndPlay->isChecked(), &error)) {
        ctx_.message(PlayList::saveFailedText() + error, core::MessageIcon::Exclamation);
        return;
    }
    accept();
}

void frmPlayList::cmdCancel_Click()
{
    reject();
}

// Acts as OK: the list is saved with the selected row and the dialog closes.
void frmPlayList::ListView1_DblClick()
{
    if (list_.rows().isEmpty())
        return;
    if (GetSelectedItemIndex() == 0) {
        ctx_.message(QStringLiteral("请点选具体项进行移除"), core::MessageIcon::Exclamation);
        return;
    }
    cmdOK_Click();
}

// accept() and reject() both end here, so OK, Cancel and the close box alike raise the flag.
void frmPlayList::done(int result)
{
    // A folder scan still running ends at its next file.
    stop_ = true;
    QDialog::done(result);
}

} // namespace tools
