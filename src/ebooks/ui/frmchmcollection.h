// "制作电子书合集": the novels selected in the main window's list made into one compiled e-book, with a list page of
// their covers and, when asked for, a cover page. Closing the dialog during a build stops it (the compiler is
// killed) and closes once the build has ended.
#pragma once

#include <QDialog>
#include <QStringList>
#include <QTimer>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace core {
class ProgramContext;
}

namespace ebooks {

class frmChmCollection : public QDialog
{
    Q_OBJECT
public:
    // prefill: the name box's first text; novelIds: the selected novels in list order; listRows: the list's count.
    frmChmCollection(core::ProgramContext& ctx, const QString& prefill, const QStringList& novelIds, int listRows,
                     QWidget* parent = nullptr);

    QLineEdit *txtName, *txtImage;
    QPushButton *cmdBrowse, *cmdOK, *cmdCancel;
    QCheckBox* chkIndex;
    QLabel* lblView;
    QTimer Timer2;
    bool bIsMaking = false;
    bool bIsStop = false;

    bool CheckCollectionName(const QString& name);
    void cmdOK_Click();
    void cmdBrowse_Click();
    // The picture's path as the cover should use it: a picture outside the data folder is copied into chm/ when
    // the user agrees. "" when nothing was chosen.
    QString takePicture(const QString& chosen);

    // Tests replace these: the file chooser and the main window's build flag.
    std::function<QString()> chooseFile;
    std::function<void(bool)> setBuilding;
    // A stop asked for outside the dialog (the main window's Stop or Exit).
    std::function<bool()> stopRequested;
    // The output of the last build that was made, "" otherwise.
    QString lastOutput;

    void reject() override;

private:
    core::ProgramContext& ctx_;
    QStringList novelIds_;
    int listRows_;
};

} // namespace ebooks
