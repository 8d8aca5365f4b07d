// The options dialog "设置": five pages of general options over OptionsModel.
#pragma once

#include "tools/optionsmodel.h"

#include <QDialog>
#include <QMap>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace core {
class ProgramContext;
namespace widgets {
class UpDown;
}
} // namespace core

namespace tools {

class frmBookSet : public QDialog
{
    Q_OBJECT
public:
    frmBookSet(core::ProgramContext& ctx, OptionsModel& model, QWidget* parent = nullptr);

    // The two dialogs the options reach (each saves on its own); a missing one leaves its button disabled.
    void setChmSetDialog(std::function<void()> show);
    void setFilterDialog(std::function<void()> show);

    OptionsForm form() const;
    void showForm(const OptionsForm& form);

    QTabWidget* SSTab1 = nullptr;
    QMap<QString, QCheckBox*> checks; // by setting key
    QMap<QString, core::widgets::UpDown*> spins;
    QComboBox *cboArticleStyle, *cboInterval, *cboCharSet;
    QLineEdit *txtPath, *txtChmAuthor, *txtOtherEditor;
    QPushButton *cmdBrowse, *cmdSelect, *cmdChmSet, *cmdFilter, *cmdOK, *cmdCancel;

public slots:
    void cmdOK_Click();
    void cmdCancel_Click();
    void cmdBrowse_Click();
    void cmdSelect_Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QCheckBox* check(const QString& key);
    core::widgets::UpDown* spin(const QString& key);
    core::ProgramContext& ctx_;
    OptionsModel& model_;
    OptionsForm loaded_;
    std::function<void()> showChmSet_;
    std::function<void()> showFilter_;
};

} // namespace tools
