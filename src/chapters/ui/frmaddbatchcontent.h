// The numbered-series dialog: an address pattern with "(*)", a start and an end number and a width make a series of
// chapters of the open novel or, in novels mode, of new novels.
#pragma once

#include "chapters/chapterseries.h"

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace core {
class ProgramContext;
namespace widgets {
class UpDown;
}
} // namespace core

namespace chapters {

class ChapterCommands;

class frmAddBatchContent : public QDialog
{
    Q_OBJECT
public:
    // novels: the novels mode ("BatchAddBook").
    frmAddBatchContent(core::ProgramContext& ctx, ChapterCommands& commands, bool novels, QWidget* parent = nullptr);

    // Shows the dialog modally: true when OK made the series, false after Cancel or the close box.
    static bool ask(core::ProgramContext& ctx, ChapterCommands& commands, bool novels, QWidget* parent = nullptr);

    QLineEdit* txtUrl;
    // The numbers step with Up and Down and take digits only; they start empty.
    core::widgets::UpDown *txtFirst, *txtEnd, *updLong;
    QPlainTextEdit* txtContent;
    QPushButton *cmdOK, *cmdCancel;

    ChapterSeries::Input input() const;
    // After OK in chapters mode: the new chapters.
    const QList<qint64>& newChapters() const { return chapters_; }

public slots:
    void UpdateBatchPreview();
    bool CheckBatchInput();
    void cmdOK_Click();

private:
    core::widgets::UpDown* numberField();

    void focus(ChapterSeries::Field field);
    core::ProgramContext& ctx_;
    ChapterCommands& commands_;
    bool novels_;
    QString NovelID;
    QList<qint64> chapters_;
};

} // namespace chapters
