// The global link filters: titles and addresses that no update downloads.
#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace core {
class ProgramContext;
}

namespace library {

class LibraryCommands;

class frmFilter : public QDialog
{
    Q_OBJECT
public:
    frmFilter(core::ProgramContext& ctx, LibraryCommands& commands, QWidget* parent = nullptr);

    QLabel *lblTitle, *lblUrl;
    QPlainTextEdit *txtTitle, *txtUrl;
    QPushButton *cmdOK, *cmdCancel;

public slots:
    void cmdOK_Click();

private:
    LibraryCommands& commands_;
};

} // namespace library
