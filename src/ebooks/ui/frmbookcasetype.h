// The bookcase's category dialog: a new category, or a new name for the selected one. Categories are shared with
// the novels, so the main window's tree follows a change.
#pragma once

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;

namespace ebooks {

class frmBookCaseType : public QDialog
{
    Q_OBJECT
public:
    // save: stores the name (shows its own refusal and returns false to keep the dialog open).
    frmBookCaseType(bool isAdd, const QString& name, std::function<bool(const QString&)> save,
                    QWidget* parent = nullptr);

    QLineEdit* txtTitle;
    QPushButton *cmdOK, *cmdCancel;

    void cmdOK_Click();

private:
    std::function<bool(const QString&)> save_;
};

} // namespace ebooks
