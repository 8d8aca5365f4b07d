/*
 * Splits the chapter that was selected when the dialog opened, either at matches of a pattern or
 * by length. CheckApartInput tests only the input of the chosen way; cmdOK_Click then reads the
 * stored page, cuts it in memory and writes the pieces last. A refusal, an error or a declined
 * question before that write leaves the chapter as it was and the dialog open.
 */
#include "chapters/ui/frmcontentapart.h"

#include "chapters/chaptercommands.h"
#include "chapters/chapterpages.h"
#include "chapters/chaptersplitter.h"
#include "chapters/ui/dialogbuttons.h"
#include "core/text/charactercount.h"
#include "core/storage/editedpages.h"
#include "core/storage/fileroutines.h"
#include "core/programcontext.h"
#include "core/widgets/updown.h"
#include "core/widgets/windowhelpers.h"
#include "mainwindow/bookwindow.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace chapters {

frmContentApart::frmContentApart(core::ProgramContext& ctx, ChapterCommands& commands, QWidget* parent)
    : QDialog(parent), ctx_(ctx), commands_(commands), NovelID(commands.novelId())
{
    setWindowTitle(QStringLiteral("拆分章节"));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("拆分方式："), this), 0, 0, 1, 3);
    optType[0] = new QRadioButton(QStringLiteral("按字符拆分"), this);
    optType[1] = new QRadioButton(QStringLiteral("按字数拆分"), this);
    txtCode = new QLineEdit(QStringLiteral("第.{1,10}章"), this);
    txtWordNums = new core::widgets::UpDown(this);
    // The same lower limit is tested again in CheckApartInput, which reads the text of the box;
    // change both together.
    txtWordNums->setMin(50);
    txtWordNums->setMax(std::numeric_limits<int>::max());
    txtWordNums->fitDigits(10);
    grid->addWidget(optType[0], 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("字符"), this), 1, 1);
    grid->addWidget(txtCode, 1, 2);
    grid->addWidget(optType[1], 2, 0);
    grid->addWidget(new QLabel(QStringLiteral("字数"), this), 2, 1);
    grid->addWidget(txtWordNums, 2, 2);
    optType[0]->setChecked(true);
    QHBoxLayout* buttons = DialogButtons::okCancel(this, cmdOK, cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    resize(420, sizeHint().height());
    core::widgets::SetFormFont(this);
    connect(cmdOK, &QPushButton::clicked, this, &frmContentApart::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    mainwindow::BookWindow& book = commands_.book();
    position_ = commands_.chapterPosition();
    // Without a selected chapter ChapterID keeps its 0, and cmdOK_Click then returns before it
    // reads anything.
    if (position_ > 0) {
        ChapterID = book.chapterIdAt(position_);
        ChapterTitle = book.list().row(position_).cells[0];
        ComeFrom = book.list().row(position_).cells[2];
    }
}

bool frmContentApart::CheckApartInput()
{
    if (optType[0]->isChecked()) {
        if (txtCode->text().trimmed().isEmpty()) {
            ctx_.message(ChapterSplitter::emptyPatternText(), core::MessageIcon::Exclamation);
            txtCode->setFocus();
            return false;
        }
        return true;
    }
    bool ok = false;
    const double n = txtWordNums->textBox()->text().trimmed().toDouble(&ok);
    ok = ok && std::isfinite(n);
    if (!ok || n < 50) {
        // ok tells the two errors apart: "49" is a number but too small, while an empty box is no
        // number.
        ctx_.message(ok ? ChapterSplitter::tooSmallText() : ChapterSplitter::notNumberText(),
                     core::MessageIcon::Exclamation);
        txtWordNums->textBox()->setFocus();
        return false;
    }
    return true;
}

void frmContentApart::cmdOK_Click()
{
    if (!CheckApartInput() || ChapterID <= 0)
        return;
    ChapterSplitter splitter(ctx_);
    // Held from the read its question comes from to the write of the pieces: a run passing the chapter meanwhile
    // leaves it and names it, so the pieces are the page the question was about.
    const QString path = ChapterPages::pagePath(ctx_, NovelID, ChapterID);
    // The hold lasts until the function returns, by whichever path, so it also covers the question
    // to the user and the store.
    const core::EditedPages::Hold held(ctx_.editedPages, path);
    core::StoredPage source;
    QString body;
    if (!splitter.readSource(NovelID, ChapterID, source, body))
        return;
    QList<ChapterSplitter::Piece> pieces;
    int count = 0;
    if (optType[0]->isChecked()) {
        pieces = ChapterSplitter::piecesByPattern(body, txtCode->text(), count);
        // No match leaves nothing to cut at, so this ends before the question is asked.
        if (pieces.isEmpty()) {
            ctx_.message(ChapterSplitter::noMatchText(), core::MessageIcon::Exclamation);
            return;
        }
        // Without a message sink nobody can confirm, which counts as a no. The number of pieces
        // depends on the pattern, so only this way of splitting asks first.
        if (!ctx_.messageSink || !ctx_.messageSink->ask(ChapterSplitter::confirmText(count)))
            return;
    } else {
        // Compared before it becomes a whole number: a number beyond any body's length is out of range, whatever
        // its size.
        const double n = txtWordNums->textBox()->text().trimmed().toDouble();
        // A length equal to the body's count is allowed: for a body of 120 characters, 120 passes
        // and 121 is refused.
        if (n > double(core::CharacterCount(body))) {
            ctx_.message(ChapterSplitter::tooLargeText(), core::MessageIcon::Exclamation);
            txtWordNums->textBox()->setFocus();
            return;
        }
        pieces = ChapterSplitter::piecesByLength(body, int(n), ChapterTitle);
    }
    // The order matters: the page is compared with the copy read above, and store() doesn't run if
    // it has changed. An empty result from store() also ends here, so splitDone is called only
    // once pieces exist.
    if (!ChapterPages::unchangedSince(ctx_, path, source) ||
        splitter.store(NovelID, ChapterID, ComeFrom, pieces, source).isEmpty())
        return;
    commands_.splitDone(position_);
    accept();
}

} // namespace chapters
