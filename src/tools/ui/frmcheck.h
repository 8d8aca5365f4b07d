// The environment check "常见问题检测": a report of the system, libraries and network in a page of its own.
#pragma once

#include "tools/environmentreport.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTextBrowser;

namespace core {
class ProgramContext;
}

namespace tools {

class frmCheck : public QDialog
{
    Q_OBJECT
public:
    frmCheck(core::ProgramContext& ctx, QWidget* parent = nullptr);

    QLabel* lblDesp;
    QTextBrowser* Web1;
    QPushButton *cmdOK, *cmdCancel;

public slots:
    void cmdOK_Click();

private:
    EnvironmentReport report_;
};

} // namespace tools
