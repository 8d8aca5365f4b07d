// Moving the selected chapters of the main list: before another chapter of the novel, or to the end of another novel
// (moved or copied).
#pragma once

#include <QDialog>

#include <optional>

class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QWidget;

namespace core {
class ProgramContext;
}

namespace chapters {

class ChapterCommands;

class frmMoveContent : public QDialog
{
    Q_OBJECT
public:
    frmMoveContent(core::ProgramContext& ctx, ChapterCommands& commands, QWidget* parent = nullptr);

    struct Moved
    {
        QString target; // the novel the chapters went or are to go to (empty within the novel)
        bool copied = false;
    };
    // Shows the dialog modally: where the chapters went after OK, nothing after Cancel or the close box. A move
    // within the novel and a copy are done when it returns; a move between novels is the caller's to run (target
    // set, copied false).
    static std::optional<Moved> ask(core::ProgramContext& ctx, ChapterCommands& commands, QWidget* parent = nullptr);

    QRadioButton* optType[3];
    QWidget *fra1, *fra2;
    QLineEdit *txtFind, *txtBook;
    QTreeWidget *ListView1, *lstViewBook;
    QPushButton *cmdOK, *cmdCancel;

    // The novel the chapters went or are to go to (empty within the novel) and whether they were copied, after OK.
    QString target() const { return target_; }
    bool copied() const;

public slots:
    void fillChapters();
    void fillNovels();
    void cmdOK_Click();

private:
    core::ProgramContext& ctx_;
    ChapterCommands& commands_;
    QString novelId_;
    QString target_;
};

} // namespace chapters
