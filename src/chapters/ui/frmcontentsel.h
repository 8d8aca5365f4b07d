// The chapter choice before a download: the new chapters an update found, each with a check box; the checked ones
// are downloaded, in the order shown. The dialog implements the update engine's chapter-choice seam.
#pragma once

#include "chapters/contentselection.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace core {
class ProgramContext;
}

namespace chapters {

class ChapterCommands;

class frmContentSel : public QDialog
{
    Q_OBJECT
public:
    frmContentSel(core::ProgramContext& ctx, ChapterCommands& commands,
                  const QVector<update::ContentSelRecord>& records, const QString& novelId, QWidget* parent = nullptr);
    ~frmContentSel() override;

    QTreeWidget* ListView1;
    QPushButton *cmdAll, *cmdAllNot, *cmdRes, *cmdSel, *cmdNotSel, *cmdNeedDelUrl, *cmdOK, *cmdCancel;
    QCheckBox* chkNeedDelUrl;
    QLineEdit* txtFind;

    // The novel's skip-list editor; returns the entries taken off the skip list (title, address) to download them.
    std::function<QList<std::pair<QString, QString>>()> editSkipList;
    // Opens an address in the browser (http and https only).
    std::function<void(const QString&)> openAddress;

    // The rows as the list shows them, check marks included.
    ContentSelection& selection() { return selection_; }
    // After OK: the records to hand back; accepted() false means cancelled (also when nothing was checked).
    const QVector<update::ContentSelRecord>& result() const { return out_; }
    bool accepted() const { return accepted_; }

    // The remembered state of "未选中链接自动过滤" for the next opening in this run.
    static bool LastAutoNeedDelUrl;

public slots:
    void cmdOK_Click();
    void sortBy(int column);
    void setVolumeOfSelected();
    void preview();
    void skipList();
    void popupMenu(const QPoint& at);

protected:
    void done(int r) override;

private:
    void readChecks();
    void showRows();
    QList<int> selectedRows() const;

    core::ProgramContext& ctx_;
    ChapterCommands& commands_;
    QString novelId_;
    ContentSelection selection_;
    QVector<update::ContentSelRecord> out_;
    bool accepted_ = false;
};

} // namespace chapters
