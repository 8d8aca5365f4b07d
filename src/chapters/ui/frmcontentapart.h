// The split dialog: cuts the selected chapter's text at every match of a pattern or every so many characters and
// stores the pieces as new chapters after it.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace core {
class ProgramContext;
namespace widgets {
class UpDown;
}
} // namespace core

namespace chapters {

class ChapterCommands;

class frmContentApart : public QDialog
{
    Q_OBJECT
public:
    frmContentApart(core::ProgramContext& ctx, ChapterCommands& commands, QWidget* parent = nullptr);

    QRadioButton* optType[2];
    QLineEdit* txtCode;
    // Characters per piece: steps with Up and Down, takes digits only; starts empty.
    core::widgets::UpDown* txtWordNums;
    QPushButton *cmdOK, *cmdCancel;

    bool CheckApartInput();

public slots:
    void cmdOK_Click();

private:
    core::ProgramContext& ctx_;
    ChapterCommands& commands_;
    QString NovelID;
    qint64 ChapterID = 0;
    QString ChapterTitle;
    QString ComeFrom;
    int position_ = 0;
};

} // namespace chapters
