// The volume-name dialog: one name for every selected chapter, of the main window's list (stored) or of the chapter
// choice before a download (only shown there, handed on with the chosen chapters).
#pragma once

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;

namespace core {
class ProgramContext;
}

namespace chapters {

class ChapterCommands;

class frmVolumeSet : public QDialog
{
    Q_OBJECT
public:
    // novelId: the novel whose last volume name "最后分卷名" looks up; preset: the name shown at first.
    frmVolumeSet(core::ProgramContext& ctx, ChapterCommands& commands, const QString& novelId, const QString& preset,
                 QWidget* parent = nullptr);

    // Shows the dialog modally: true when OK stored the name, false after Cancel or the close box.
    static bool ask(core::ProgramContext& ctx, ChapterCommands& commands, const QString& novelId, const QString& preset,
                    QWidget* parent = nullptr);

    // Set by the chapter choice: OK hands it the name instead of storing it.
    std::function<void(const QString&)> applyToRows;

    QLineEdit* txtVolume;
    QPushButton *cmdLast, *cmdOK, *cmdCancel;

    bool CheckInput();

public slots:
    void cmdLast_Click();
    void cmdOK_Click();

private:
    core::ProgramContext& ctx_;
    ChapterCommands& commands_;
    QString novelId_;
};

} // namespace chapters
