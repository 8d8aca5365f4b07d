// Replacing a piece of text in the contents addresses of the selected novels ("frmBook") or in the file paths of
// the selected bookcase books ("frmBookCase"); the opener names the list in DialogParam and does the replacing.
#pragma once

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;

namespace core {
class ProgramContext;
}

namespace library {

class frmUrlReplace : public QDialog
{
    Q_OBJECT
public:
    // replacer: replaces `find` by `replacement` in the selected rows.
    frmUrlReplace(core::ProgramContext& ctx, std::function<int(const QString&, const QString&)> replacer,
                  QWidget* parent = nullptr);

    QLineEdit *txtFind, *txtReplace;
    QPushButton *cmdReplace, *cmdCancel;

public slots:
    void cmdReplace_Click();

protected:
    void done(int result) override;

private:
    core::ProgramContext& ctx_;
    std::function<int(const QString&, const QString&)> replacer_;
};

} // namespace library
