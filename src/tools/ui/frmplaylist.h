// The play-list dialog "播放列表": the music files in play order, random play and lyrics display.
#pragma once

#include "tools/playlist.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace core {
class ProgramContext;
}

namespace tools {

class frmPlayList : public QDialog
{
    Q_OBJECT
public:
    // lastFolder: the folder of the last file addition, kept by the caller for the program's run.
    frmPlayList(core::ProgramContext& ctx, QString& lastFolder, QWidget* parent = nullptr);
    ~frmPlayList() override;

    // Shows the dialog modally: true when OK stored the list, false after Cancel or the close box.
    static bool ask(core::ProgramContext& ctx, QString& lastFolder, QWidget* parent = nullptr);

    PlayList& list() { return list_; }
    // Position (from 1) of the first selected row, 0 when none.
    int GetSelectedItemIndex() const;
    // The file and folder choosers (dialogs unless a test sets them).
    std::function<QStringList()> chooseFiles;
    std::function<QString()> chooseFolder;

    QLabel* lblSelect;
    QTreeWidget* ListView1;
    QPushButton *cmdAdd, *cmdAddDir, *cmdDelete, *cmdClear, *cmdOK, *cmdCancel;
    QCheckBox *chkbIsRndPlay, *chkbIsViewLyric;

public slots:
    void AddMusicFiles();
    void cmdAddDir_Click();
    void RemoveSelectedMusic();
    void cmdClear_Click();
    void cmdOK_Click();
    void cmdCancel_Click();
    void ListView1_DblClick();

protected:
    void done(int result) override;

private:
    void showRows();
    core::ProgramContext& ctx_;
    QString& lastFolder_;
    PlayList list_;
    bool stop_ = false;
};

} // namespace tools
