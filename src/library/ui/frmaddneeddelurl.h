// One row of the skip list: the link's name and address, optionally a regular expression.
#pragma once

#include "library/skiplist.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace core {
class ProgramContext;
}

namespace library {

class frmAddNeedDelUrl : public QDialog
{
    Q_OBJECT
public:
    // `current`: the row being edited; none when adding.
    frmAddNeedDelUrl(core::ProgramContext& ctx, const SkipEntry* current, QWidget* parent = nullptr);

    // Shows the dialog modally (current: the entry to edit, null to add one): the entry after OK, nothing after
    // Cancel or the close box.
    static std::optional<SkipEntry> ask(core::ProgramContext& ctx, const SkipEntry* current, QWidget* parent = nullptr);

    QLineEdit *txtName, *txtUrl;
    QCheckBox* chkbIsExpression;
    QPushButton *cmdOK, *cmdCancel;
    // The row as entered (valid after OK).
    SkipEntry entry() const;

public slots:
    void cmdOK_Click();

private:
    core::ProgramContext& ctx_;
};

} // namespace library
