// Creating or renaming a category.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace library {

class LibraryCommands;

class frmAddType : public QDialog
{
    Q_OBJECT
public:
    // isAdd: a new category; otherwise the category `code` named `name`.
    frmAddType(LibraryCommands& commands, bool isAdd, const QString& code, const QString& name,
               QWidget* parent = nullptr);

    // Shows the dialog modally: true when OK stored the category, false after Cancel or the close box.
    static bool ask(LibraryCommands& commands, bool isAdd, const QString& code, const QString& name,
                    QWidget* parent = nullptr);

    QLineEdit* txtTitle;
    QPushButton *cmdOK, *cmdCancel;

public slots:
    void cmdOK_Click();

private:
    LibraryCommands& commands_;
    const bool isAdd_;
    const QString code_;
};

} // namespace library
