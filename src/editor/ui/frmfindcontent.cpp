#include "editor/ui/frmfindcontent.h"

#include "core/commands/editornames.h"
#include "core/commands/toolbarnames.h"
#include "core/messagesink.h"
#include "core/programcontext.h"
#include "core/widgets/keyboardaccess.h"
#include "core/widgets/whileopen.h"
#include "editor/picturetotext.h"
#include "mainwindow/bookwindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <vector>

namespace editor {

namespace cmd = core::cmd;


namespace {

QLineEdit* addField(QGridLayout* grid, int row, const QString& caption, const QString& tip = QString())
{
    auto* edit = new QLineEdit;
    edit->setToolTip(tip);
    grid->addWidget(new QLabel(caption), row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
}

} // namespace

frmFindContent::frmFindContent(core::ProgramContext& ctx, mainwindow::BookWindow& book, QWidget* parent)
    : QDialog(parent), ctx_(ctx), book_(book), tool_(ctx), run_(tool_), ocrRun_(ctx)
{
    setWindowTitle(QStringLiteral("章节内容-查找/替换"));
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* top = new QVBoxLayout(this);

    auto* frame2 = new QGroupBox(QStringLiteral("操作方式"));
    auto* modes = new QHBoxLayout(frame2);
    const char* captions[] = {"普通", "两者间内容", "正则表达式", "其他操作"};
    for (int i = 0; i < 4; ++i) {
        optType[i] = new QRadioButton(QString::fromUtf8(captions[i]));
        modes->addWidget(optType[i]);
        // However the radio was checked (mouse, arrow keys, a screen reader), its frame follows.
        connect(optType[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                setMode(i);
        });
    }
    top->addWidget(frame2);

    // The four frames share one place; a stack shows the one of the chosen mode.
    auto* middle = new QHBoxLayout;
    auto* stack = stack_ = new QStackedWidget;
    for (auto*& f : fra)
        stack->addWidget(f = new QWidget);
    auto* g0 = new QGridLayout(fra[0]);
    txtFindText = addField(g0, 0, QStringLiteral("查找内容"));
    txtReplaceText = addField(g0, 1, QStringLiteral("替换内容"));
    auto* targets = new QHBoxLayout;
    targets->addWidget(chkTitle = new QCheckBox(QStringLiteral("处理标题")));
    targets->addWidget(chkVolume = new QCheckBox(QStringLiteral("处理分卷名")));
    targets->addWidget(chkComeFrom = new QCheckBox(QStringLiteral("处理下载地址")));
    g0->addLayout(targets, 2, 0, 1, 2);
    QCheckBox* boxes[] = {chkTitle, chkVolume, chkComeFrom};
    for (QCheckBox* box : boxes)
        connect(box, &QCheckBox::toggled, this, [boxes, box](bool on) {
            if (on)
                for (QCheckBox* other : boxes)
                    if (other != box)
                        other->setChecked(false);
        });
    auto* g1 = new QGridLayout(fra[1]);
    txtLeft = addField(g1, 0, QStringLiteral("开始内容"), QStringLiteral("在此输入需要替换文档的开始内容"));
    txtRight = addField(g1, 1, QStringLiteral("结束内容"), QStringLiteral("在此输入需要替换文档的结束内容"));
    txtReplText = addField(g1, 2, QStringLiteral("替换内容"), QStringLiteral("在此输入替换的内容"));
    auto* g2 = new QGridLayout(fra[2]);
    txtRegExp = addField(g2, 0, QStringLiteral("正则表达式"));
    txtReplace = addField(g2, 1, QStringLiteral("替换内容"));
    auto* g3 = new QGridLayout(fra[3]);
    auto button = [&](const QString& caption, int r, int c) {
        auto* b = new QPushButton(caption);
        g3->addWidget(b, r, c);
        return b;
    };
    cmdHalfToAll = button(QStringLiteral("半角→全角"), 0, 0);
    cmdAlltoHalf = button(QStringLiteral("全角→半角"), 0, 1);
    cmdDelPic = button(QStringLiteral("清空图片"), 0, 2);
    cmdPicSetCenter = button(QStringLiteral("图片居中"), 0, 3);
    cmdPicResize = button(QStringLiteral("图片缩放"), 1, 0);
    cmdClearContent = button(QStringLiteral("清空内容"), 1, 1);
    cmdDelSmallPic = button(QStringLiteral("移除小图片"), 1, 2);
    cmdOCR = button(QStringLiteral("图片→文字"), 1, 3);
    middle->addWidget(stack, 1);

    fraButton = new QWidget;
    auto* buttons = new QVBoxLayout(fraButton);
    buttons->addWidget(cmdFind = new QPushButton(QStringLiteral("查找")));
    buttons->addWidget(cmdReplace = new QPushButton(QStringLiteral("替换")));
    auto* side = new QVBoxLayout;
    side->addWidget(fraButton);
    side->addWidget(cmdCancel = new QPushButton(QStringLiteral("退出")));
    side->addStretch();
    middle->addLayout(side);
    top->addLayout(middle);

    auto* frame1 = new QHBoxLayout;
    frame1->addWidget(chkAll = new QCheckBox(QStringLiteral("所有章节")));
    frame1->addWidget(lblOp = new QLabel(QStringLiteral("正在处理：")));
    frame1->addWidget(ProgressBar1 = new QProgressBar, 1);
    frame1->addWidget(cmdStop = new QPushButton(QStringLiteral("停止")));
    ProgressBar1->setRange(0, 100);
    lblOp->hide();
    ProgressBar1->hide();
    cmdStop->hide();
    top->addLayout(frame1);

    connect(cmdFind, &QPushButton::clicked, this, [this] { cmdFind_Click(); });
    connect(cmdReplace, &QPushButton::clicked, this, [this] { cmdReplace_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { close(); });
    connect(cmdAlltoHalf, &QPushButton::clicked, this, [this] { ReplaceTextInChapters(1); });
    connect(cmdHalfToAll, &QPushButton::clicked, this, [this] { ReplaceTextInChapters(2); });
    const std::pair<QPushButton*, int> cleanUps[] = {{cmdDelPic, ChapterTextTool::RemovePictures},
                                                     {cmdPicSetCenter, ChapterTextTool::CentrePictures},
                                                     {cmdPicResize, ChapterTextTool::ZoomPictures},
                                                     {cmdClearContent, ChapterTextTool::ClearContent}};
    for (const auto& [b, kind] : cleanUps)
        connect(b, &QPushButton::clicked, this, [this, kind = kind] { ReplaceInChapters(kind); });
    connect(cmdDelSmallPic, &QPushButton::clicked, this, [this] { cmdDelSmallPic_Click(); });
    connect(cmdOCR, &QPushButton::clicked, this, [this] { cmdOCR_Click(); });
    connect(cmdStop, &QPushButton::clicked, this, [this] { stopRun(); });
    connect(&run_, &ChapterToolRun::progressed, ProgressBar1, &QProgressBar::setValue);
    connect(&ocrRun_, &PictureToTextRun::begun, this, [this] { beginRun(); });
    connect(&ocrRun_, &PictureToTextRun::over, this, [this] {
        if (!tool_.bIsClosing)
            endRun(false);
    });
    connect(&ocrRun_, &PictureToTextRun::progressed, ProgressBar1, &QProgressBar::setValue);
    connect(&ocrRun_, &PictureToTextRun::finished, this, [this](PictureToText::Result result) {
        const bool done = result == PictureToText::Result::Done;
        if (done && reloadPane)
            reloadPane(); // the page changed under the pane, whatever became of this window
        if (tool_.bIsClosing)
            return;
        if (done) {
            endRun(true);
        } else if (result == PictureToText::Result::Stopped) {
            // All or nothing: a stopped recognition wrote nothing.
            stopText_ = QStringLiteral("已停止：图片没有转为文字，本章没有改动。");
            lblOp->setText(stopText_);
            lblOp->show();
        }
        if (closeAfterRun_)
            closeAfterTelling();
    });
    connect(&run_, &ChapterToolRun::finished, this, [this](bool done, const QString& page, bool rowsChanged) {
        // A window closing takes the run's end with it: the run was stopped and what it changed is stored.
        if (tool_.bIsClosing)
            return;
        if (const auto ended = std::exchange(ended_, {}))
            ended(done, page, rowsChanged);
        if (closeAfterRun_)
            closeAfterTelling();
    });
    txtFindText->setText(ctx_.LastFindText);
    txtReplaceText->setText(ctx_.LastReplaceText);
    chkAll->setChecked(ctx_.LastFindAll);
    // While open the window stands for the main window's 查找/替换: they are greyed, and come back however it closes
    // (Esc, 退出, the close box, the program's end); its texts are kept for the next opening.
    new core::widgets::WhileOpen(
        this,
        [this] {
            tool_.bIsClosing = false;
            setFindCommands(false);
        },
        [this] {
            tool_.bIsClosing = true;
            ctx_.LastFindText = txtFindText->text();
            ctx_.LastReplaceText = txtReplaceText->text();
            ctx_.LastFindAll = chkAll->isChecked();
            setFindCommands(true);
        });
    optType[0]->setChecked(true);
    setMode(0);
    core::widgets::PrepareForKeyboard(this);
}

frmFindContent::~frmFindContent() = default;

void frmFindContent::setMode(int mode)
{
    stack_->setCurrentIndex(mode);
    optType[mode]->setChecked(true);
}

bool frmFindContent::holdForRun()
{
    if (!run_.running() && !ocrRun_.running() && !closeAfterRun_)
        return false;
    // 退出 during a run: the run stops as 停止 stops it, and the window goes once the run has said what it did (the
    // label that says it would go with the window).
    if (!std::exchange(closeAfterRun_, true))
        stopRun();
    return true;
}

void frmFindContent::closeAfterTelling()
{
    if (!stopText_.isEmpty())
        ctx_.message(stopText_, core::MessageIcon::Information);
    closeAfterRun_ = false;
    close();
}

void frmFindContent::stopRun()
{
    stopped_ = true;
    run_.stop();
    if (ocrRun_.running()) {
        // Taken at once: the recognition ends within a moment, and nothing it found is written.
        ocrRun_.stop();
        cmdStop->hide();
        lblOp->setText(QStringLiteral("正在停止……"));
    }
}

void frmFindContent::done(int result)
{
    // Esc is 退出 too.
    if (!holdForRun())
        QDialog::done(result);
}

void frmFindContent::closeEvent(QCloseEvent* event)
{
    if (holdForRun()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void frmFindContent::setFindCommands(bool enabled)
{
    book_.commands().setEnabled(cmd::mnuFind, enabled);
    book_.commands().setEnabled(cmd::tbrWeb::Find, enabled);
}

bool frmFindContent::warn(const QString& text, QWidget* focus)
{
    ctx_.message(text, core::MessageIcon::Exclamation);
    if (focus)
        focus->setFocus();
    return false;
}

bool frmFindContent::CheckNovelSelected()
{
    if (!book_.novelSelected())
        return warn(QStringLiteral("请在左边列表中选择具体小说"), nullptr);
    if (book_.list().count() == 0)
        return warn(QStringLiteral("当前小说没有章节"), nullptr);
    return true;
}

bool frmFindContent::CheckFindText()
{
    return !txtFindText->text().isEmpty() || warn(QStringLiteral("请输入查找内容"), txtFindText);
}

bool frmFindContent::CheckMarkers()
{
    if (txtLeft->text().isEmpty())
        return warn(QStringLiteral("请输入开始内容"), txtLeft);
    return !txtRight->text().isEmpty() || warn(QStringLiteral("请输入结束内容"), txtRight);
}

bool frmFindContent::CheckRegExp()
{
    if (txtRegExp->text().isEmpty())
        return warn(QStringLiteral("请输入正则表达式"), txtRegExp);
    const QString error = ChapterTextTool::expressionError(txtRegExp->text());
    return error.isEmpty() || warn(error, txtRegExp);
}

// A snapshot of the list when the run starts, so a run only ever touches the novel it started with: the chapters
// of the run in list order (every row, or the selected ones), by id. Their titles, addresses and volume names are
// read with the run, beside the window, so a long novel's list is not read row by row here.
QList<ChapterRow> frmFindContent::rows() const
{
    QList<ChapterRow> out;
    const mainwindow::BookListModel& list = book_.list();
    if (tool_.inputs.all) {
        std::vector<bool> selected(size_t(list.count()) + 1, false);
        for (int p : book_.selectedPositions())
            selected[size_t(p)] = true;
        out.reserve(list.count());
        for (int p = 1; p <= list.count(); ++p)
            out.append({book_.chapterIdAt(p), {}, {}, {}, selected[size_t(p)]});
        return out;
    }
    const QList<int> selected = book_.selectedPositions();
    out.reserve(selected.size());
    for (int p : std::as_const(selected))
        out.append({book_.chapterIdAt(p), {}, {}, {}, true});
    return out;
}

void frmFindContent::takeInputs()
{
    ToolInputs& in = tool_.inputs;
    in.findText = txtFindText->text();
    in.replaceText = txtReplaceText->text();
    in.left = txtLeft->text();
    in.right = txtRight->text();
    in.replText = txtReplText->text();
    in.regExp = txtRegExp->text();
    in.replace = txtReplace->text();
    in.target = chkTitle->isChecked()      ? Target::Title
                : chkVolume->isChecked()   ? Target::Volume
                : chkComeFrom->isChecked() ? Target::ComeFrom
                                           : Target::Text;
    in.all = chkAll->isChecked();
}

void frmFindContent::startRun(ChapterTextTool::Operation operation, int mode,
                              std::function<void(bool, const QString&, bool)> ended)
{
    const QString novelId = book_.selectedNovelId();
    beginRun();
    ended_ = std::move(ended);
    if (!run_.start(operation, mode, rows(), novelId)) {
        ended_ = {};
        endRun(false);
    }
}

void frmFindContent::beginRun()
{
    // One run at a time: a second one started meanwhile would end the first silently. Whatever its scope, the run
    // shows its progress and can be stopped, and the window answers meanwhile.
    setRunCommands(false);
    stopped_ = false;
    stopText_.clear();
    lblOp->setText(QStringLiteral("正在处理："));
    ProgressBar1->setValue(0);
    lblOp->show();
    ProgressBar1->show();
    cmdStop->show();
}

void frmFindContent::endRun(bool announce)
{
    setRunCommands(true);
    ProgressBar1->hide();
    cmdStop->hide();
    lblOp->setVisible(announce);
    if (announce)
        lblOp->setText(QStringLiteral("处理完毕。"));
}

void frmFindContent::endStopped(bool searched)
{
    endRun(false);
    if (!std::exchange(stopped_, false))
        return; // ended by a failure, which has been told
    const int done = tool_.rowsDone();
    const int left = std::max(0, tool_.rowsToDo() - done);
    stopText_ = searched ? QStringLiteral("已停止：查找了%1个章节，其余%2个章节未查找。").arg(done).arg(left)
                         : QStringLiteral("已停止：处理了%1个章节，其中%2个有改动；其余%3个章节未处理。")
                               .arg(done)
                               .arg(tool_.rowsChanged())
                               .arg(left);
    lblOp->setText(stopText_);
    lblOp->show();
}

void frmFindContent::setRunCommands(bool enabled)
{
    fraButton->setEnabled(enabled);
    for (QPushButton* b : {cmdHalfToAll, cmdAlltoHalf, cmdDelPic, cmdPicSetCenter, cmdPicResize, cmdClearContent,
                           cmdDelSmallPic, cmdOCR})
        b->setEnabled(enabled);
}

void frmFindContent::cmdFind_Click()
{
    if (!CheckNovelSelected())
        return;
    for (int i = 0; i < 3; ++i)
        if (optType[i]->isChecked())
            FindInChapters(i);
}

void frmFindContent::cmdReplace_Click()
{
    if (!CheckNovelSelected())
        return;
    if (optType[0]->isChecked())
        ReplaceTextInChapters(0);
    else if (optType[1]->isChecked())
        ReplaceInChapters(1);
    else if (optType[2]->isChecked())
        ReplaceInChapters(2);
}

void frmFindContent::FindInChapters(int mode)
{
    if (run_.running() || !(mode == 0 ? CheckFindText() : mode == 1 ? CheckMarkers() : CheckRegExp()))
        return;
    takeInputs();
    startRun(ChapterTextTool::Operation::Find, mode, [this](bool done, const QString& page, bool) {
        if (!done) {
            endStopped(true);
            return;
        }
        endRun(false); // the result page says it
        if (openPage && !page.isEmpty())
            openPage(page);
    });
}

void frmFindContent::ReplaceTextInChapters(int kind)
{
    if (run_.running() || !CheckNovelSelected() || (kind == 0 && !CheckFindText()))
        return;
    takeInputs();
    if (!ctx_.messageSink || !ctx_.messageSink->ask(tool_.replaceTextConfirm(kind)))
        return;
    const QString novelId = book_.selectedNovelId();
    startRun(ChapterTextTool::Operation::ReplaceText, kind, [this, novelId](bool done, const QString&, bool changed) {
        // Changed titles, volumes and addresses show in the list at once: its rows are read again as shown.
        if (changed && book_.selectedNovelId() == novelId)
            book_.list().rereadRows();
        done ? endRun(true) : endStopped(false);
        if (showCurrentChapter)
            showCurrentChapter();
    });
}

void frmFindContent::ReplaceInChapters(int kind)
{
    if (run_.running() || !CheckNovelSelected() || (kind == 1 && !CheckMarkers()) || (kind == 2 && !CheckRegExp()))
        return;
    takeInputs();
    if (!ctx_.messageSink || !ctx_.messageSink->ask(tool_.replaceInConfirm(kind)))
        return;
    startRun(ChapterTextTool::Operation::ReplaceIn, kind, [this](bool done, const QString&, bool) {
        done ? endRun(true) : endStopped(false);
        if (showCurrentChapter)
            showCurrentChapter();
    });
}

void frmFindContent::cmdDelSmallPic_Click()
{
    if (run_.running() || !CheckNovelSelected())
        return;
    takeInputs();
    if (!ctx_.messageSink || !ctx_.messageSink->ask(tool_.smallPicturesConfirm()))
        return;
    startRun(ChapterTextTool::Operation::RemoveSmallPictures, 0, [this](bool done, const QString&, bool) {
        done ? endRun(true) : endStopped(false);
        if (reloadPane)
            reloadPane();
    });
}

// Picture to text works on the list's current chapter only.
void frmFindContent::cmdOCR_Click()
{
    if (run_.running() || ocrRun_.running() || !CheckNovelSelected())
        return;
    if (chkAll->isChecked() &&
        (!ctx_.messageSink || !ctx_.messageSink->ask(QStringLiteral("图片转文字处理只能单章处理方式，是否处理本章"))))
        return;
    const int position = book_.currentPosition();
    if (position == 0)
        return;
    // The recognition runs beside the window with its progress and Stop (shown once it begins: a chapter without
    // pictures is told so first, and nothing runs); the page is written when it is over.
    ocrRun_.recognise = recognise;
    ocrRun_.start(book_.selectedNovelId(), book_.chapterIdAt(position));
}

} // namespace editor
