// The editor of one site rule set of the rule manager's list: seventeen boxes, a copy from an existing rule set
// ("取值"), the input check, and the row written into the list on OK.
#pragma once

#include "core/data/sitesignrecord.h"

#include <QDialog>
#include <array>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace core {
class ProgramContext;
}

namespace sites {

class SiteSignList;

class frmAddSiteSign : public QDialog
{
    Q_OBJECT
public:
    // isAdd: a new row; otherwise the row `editRow` of the list is edited.
    frmAddSiteSign(core::ProgramContext& ctx, SiteSignList& list, bool isAdd, int editRow, QWidget* parent = nullptr);

    // Shows the dialog modally: true when OK wrote the row into the list, false after Cancel or the close box.
    static bool ask(core::ProgramContext& ctx, SiteSignList& list, bool isAdd, int editRow, QWidget* parent = nullptr);

    void cmdGetValue_Click();
    void cmdOK_Click();
    core::SiteSignRecord boxes() const;

    std::array<QLineEdit*, core::SiteSignRecord::FieldCount> fields; // txtName, txtUrl, then the markers
    QLineEdit*& txtName = fields[0];
    QLineEdit*& txtUrl = fields[1];
    QComboBox* cboSiteSign;
    QPushButton *cmdGetValue, *cmdOK, *cmdCancel;

private:
    core::ProgramContext& ctx_;
    SiteSignList& list_;
    const bool isAdd_;
    const int editRow_;
};

} // namespace sites
