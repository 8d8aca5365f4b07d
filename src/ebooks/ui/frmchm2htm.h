// Unpacks any compiled help file into a folder of the user's choice; nothing is added to the library.
#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace core {
class ProgramContext;
}

namespace ebooks {

class frmChm2Htm : public QDialog
{
    Q_OBJECT
public:
    explicit frmChm2Htm(core::ProgramContext& ctx, QWidget* parent = nullptr);

    QLabel *lblName, *lblUrl, *lblView;
    QLineEdit *txtFileName, *txtPath;
    QPushButton *cmdBrowse, *cmdPath, *cmdOK, *cmdCancel;

    // The choosers; tests replace them. Each gives "" when cancelled.
    std::function<QString(const QString& start)> chooseFile;
    std::function<QString(const QString& start)> chooseFolder;

    void cmdBrowse_Click();
    void cmdPath_Click();
    bool CheckInput();
    void cmdOK_Click();

private:
    core::ProgramContext& ctx_;
};

} // namespace ebooks
