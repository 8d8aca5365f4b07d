// The library's find window (modeless): part of a name and/or part of a contents address.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace library {

class LibraryCommands;

class frmFindBook : public QDialog
{
    Q_OBJECT
public:
    explicit frmFindBook(LibraryCommands& commands, QWidget* parent = nullptr);

    QLineEdit *txtFindText, *txtUrl;
    QPushButton *cmdFind, *cmdCancel;

public slots:
    void FindBooks();

private:
    LibraryCommands& commands_;
};

} // namespace library
