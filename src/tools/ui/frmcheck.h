// The environment check "常见问题检测": a report of the system, libraries and network in a page of its own.
#pragma once

#include "tools/environmentreport.h"

#include <QDialog>

class QLabel;
class QNetworkAccessManager;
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
    frmCheck(core::ProgramContext& ctx, QNetworkAccessManager& nam, QWidget* parent = nullptr);

    QLabel* lblDesp;
    QTextBrowser* Web1;
    QPushButton *cmdOK, *cmdCancel;

    EnvironmentReport& report() { return report_; }

public slots:
    // Shows the lines at once and the network line when the test page has answered.
    void cmdOK_Click();
    void reject() override;

private:
    EnvironmentReport report_;
};

} // namespace tools
