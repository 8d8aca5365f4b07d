/*
 * Collects an address pattern, two numbers and a width, previews the series while they are edited
 * and creates it on OK. The preview, the check and the creation all read the boxes through
 * input(), so they work from the same values. ChapterSeries holds the rules for those values and
 * makes the records; ChapterCommands is then told what was made. The novels flag, fixed at
 * construction, selects the window title, the prefilled address and the creation path.
 */
#include "chapters/ui/frmaddbatchcontent.h"

#include "chapters/chaptercommands.h"
#include "chapters/ui/dialogbuttons.h"
#include "core/programcontext.h"
#include "core/widgets/updown.h"
#include "core/widgets/windowhelpers.h"
#include "mainwindow/bookwindow.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>

namespace chapters {

frmAddBatchContent::frmAddBatchContent(core::ProgramContext& ctx, ChapterCommands& commands, bool novels,
                                       QWidget* parent)
    : QDialog(parent), ctx_(ctx), commands_(commands), novels_(novels), NovelID(commands.novelId())
{
    setWindowTitle(novels ? QStringLiteral("添加成批小说") : QStringLiteral("添加成批章节"));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("网址"), this), 0, 0);
    txtUrl = new QLineEdit(this);
    grid->addWidget(txtUrl, 0, 1, 1, 5);
    grid->addWidget(new QLabel(QStringLiteral("例如：https://www.example.com/book/file(*).htm"), this), 1, 1, 1, 5);
    grid->addWidget(new QLabel(QStringLiteral("从"), this), 2, 0);
    // The numbers keep their width; each label stands beside its field.
    auto* numbers = new QHBoxLayout;
    txtFirst = numberField();
    numbers->addWidget(txtFirst);
    numbers->addSpacing(12);
    numbers->addWidget(new QLabel(QStringLiteral("到"), this));
    txtEnd = numberField();
    numbers->addWidget(txtEnd);
    numbers->addSpacing(12);
    numbers->addWidget(new QLabel(QStringLiteral("通配符长度"), this));
    updLong = new core::widgets::UpDown(this);
    updLong->setMin(ChapterSeries::kMinWidth);
    updLong->setMax(ChapterSeries::kMaxWidth);
    updLong->setValue(1);
    numbers->addWidget(updLong);
    numbers->addStretch(1);
    grid->addLayout(numbers, 2, 1, 1, 5);
    txtContent = new QPlainTextEdit(this);
    txtContent->setReadOnly(true);
    txtContent->setAccessibleName(QStringLiteral("网址预览")); // no label stands beside it
    grid->addWidget(txtContent, 3, 0, 1, 6);
    QHBoxLayout* buttons = DialogButtons::okCancel(this, cmdOK, cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    resize(560, 300);
    core::widgets::SetFormFont(this);

    // Rows count from 1, so row(count) is the last chapter: with 12 chapters row 12 is read. Its
    // address is a starting point to be edited into a pattern. The text is set before the signals
    // are connected, so opening the dialog starts no preview.
    mainwindow::BookListModel& list = commands_.book().list();
    if (!novels && list.count() > 0)
        txtUrl->setText(list.row(list.count()).cells[2]);
    connect(txtUrl, &QLineEdit::textChanged, this, &frmAddBatchContent::UpdateBatchPreview);
    connect(txtFirst, &core::widgets::UpDown::Change, this, &frmAddBatchContent::UpdateBatchPreview);
    connect(txtEnd, &core::widgets::UpDown::Change, this, &frmAddBatchContent::UpdateBatchPreview);
    connect(updLong, &core::widgets::UpDown::Change, this, &frmAddBatchContent::UpdateBatchPreview);
    connect(cmdOK, &QPushButton::clicked, this, &frmAddBatchContent::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

core::widgets::UpDown* frmAddBatchContent::numberField()
{
    // Page and chapter numbers of any size an address holds; wide enough for ten digits.
    auto* field = new core::widgets::UpDown(this);
    field->setMin(0);
    field->setMax(std::numeric_limits<int>::max());
    field->fitDigits(10);
    return field;
}

// The two numbers go in as the text of their boxes, so an empty box stays distinct from 0. Only
// the width is passed as a number.
ChapterSeries::Input frmAddBatchContent::input() const
{
    return {txtUrl->text(), txtFirst->textBox()->text(), txtEnd->textBox()->text(), int(updLong->Value()), novels_};
}

void frmAddBatchContent::focus(ChapterSeries::Field field)
{
    switch (field) {
    case ChapterSeries::Field::Url:
        txtUrl->setFocus();
        break;
    case ChapterSeries::Field::First:
        txtFirst->textBox()->setFocus();
        break;
    case ChapterSeries::Field::End:
        txtEnd->textBox()->setFocus();
        break;
    case ChapterSeries::Field::Width:
        updLong->textBox()->setFocus();
        break;
    case ChapterSeries::Field::None:
        break;
    }
}

void frmAddBatchContent::UpdateBatchPreview()
{
    QString message;
    ChapterSeries::Field field;
    const ChapterSeries::Input in = input();
    // preview() also reports a field, which is ignored here: moving the focus while the user types
    // would take the caret away.
    const QString text = ChapterSeries::preview(in, message, field);
    // A number still being typed is no fault yet: the preview keeps its text, and OK checks the input.
    if (!message.isEmpty())
        return;
    txtContent->setPlainText(text);
}

// Returns true only when check() has no message. Otherwise it shows the message and puts the focus
// in the field that check() named.
bool frmAddBatchContent::CheckBatchInput()
{
    ChapterSeries::Field field;
    const QString message = ChapterSeries::check(input(), field);
    if (message.isEmpty())
        return true;
    ctx_.message(message, core::MessageIcon::Exclamation);
    focus(field);
    return false;
}

// The dialog is destroyed on return, so newChapters() can't be reached this way; a caller that
// needs the ids must construct the dialog itself.
bool frmAddBatchContent::ask(core::ProgramContext& ctx, ChapterCommands& commands, bool novels, QWidget* parent)
{
    frmAddBatchContent dialog(ctx, commands, novels, parent);
    return dialog.exec() == QDialog::Accepted;
}

void frmAddBatchContent::cmdOK_Click()
{
    if (!CheckBatchInput())
        return;
    ChapterSeries series(ctx_);
    if (novels_) {
        // Read once, so the novels are stored under the same category that novelsAdded is given
        // afterwards.
        const QString code = commands_.selectedCategoryCode();
        QList<std::pair<QString, QString>> made;
        for (const ChapterSeries::NewNovel& n : series.addNovels(input(), code))
            made.append({n.NovelID, n.NovelName});
        // Nothing was made: the dialog stays open with its input, and no list is told of a change.
        if (made.isEmpty())
            return;
        commands_.novelsAdded(made, code);
    } else {
        // NovelID was taken when the dialog was built, so the chapters go to the novel that was
        // open then.
        chapters_ = series.addChapters(NovelID, input());
        if (chapters_.isEmpty())
            return;
        commands_.seriesAdded(chapters_);
    }
    accept();
}

} // namespace chapters
