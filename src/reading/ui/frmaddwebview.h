// The link dialog "新增网址" / "编辑网址": the name and address of one link of the web-browse window.
#pragma once

#include "reading/linktable.h"

#include <QDialog>

#include <optional>

class QLineEdit;

namespace reading {

class frmAddWebView : public QDialog
{
    Q_OBJECT
public:
    // Adding (id 0) a link of the group, or editing the link with that id.
    frmAddWebView(core::ProgramContext& ctx, const QString& linkType, qint64 id, QWidget* parent = nullptr);

    // Shows the dialog modally (id 0 adds a link, else edits that one): the link as stored after OK, nothing after
    // Cancel or the close box.
    static std::optional<ShowTopLink> ask(core::ProgramContext& ctx, const QString& linkType, qint64 id,
                                          QWidget* parent = nullptr);

    QLineEdit* txtName = nullptr;
    QLineEdit* txtUrl = nullptr;
    // The link as stored by OK.
    const ShowTopLink& record() const { return record_; }

    bool CheckInput();
    void cmdOK_Click();
    void cmdCancel_Click();

private:
    core::ProgramContext& ctx_;
    LinkTable table_;
    ShowTopLink record_;
    bool adding_;
};

} // namespace reading
