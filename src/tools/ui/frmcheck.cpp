/*
 * Shows an environment report that is produced asynchronously: the check button starts it and
 * displays an interim text, and the finished signal replaces that with the full report. The button
 * is disabled in between, so that one check runs at a time.
 */
#include "tools/ui/frmcheck.h"

#include "core/widgets/windowhelpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace tools {

frmCheck::frmCheck(core::ProgramContext& ctx, QNetworkAccessManager& nam, QWidget* parent)
    : QDialog(parent), report_(ctx, nam)
{
    setWindowTitle(QStringLiteral("常见问题检测"));
    setObjectName(QStringLiteral("frmCheck"));
    lblDesp = new QLabel(QStringLiteral("如果您在下载阅读时发现有问题，可在此检测查找原因。"), this);
    Web1 = new QTextBrowser(this);
    Web1->setOpenExternalLinks(false);
    // Without this a click on a link would load its target in place of the report.
    Web1->setOpenLinks(false);
    cmdOK = new QPushButton(QStringLiteral("检测"), this);
    cmdCancel = new QPushButton(QStringLiteral("退出"), this);
    cmdOK->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblDesp);
    layout->addWidget(Web1, 1);
    layout->addLayout(buttons);
    resize(560, 360);
    connect(cmdOK, &QPushButton::clicked, this, &frmCheck::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(&report_, &EnvironmentReport::finished, this, [this](const QString& report) {
        Web1->setHtml(report);
        cmdOK->setEnabled(true);
    });
    core::widgets::SetFormFont(this);
}

void frmCheck::cmdOK_Click()
{
    if (report_.isChecking())
        return;
    // Disabled before start(), so that a finished signal sent from within start() would still
    // leave the button enabled.
    cmdOK->setEnabled(false);
    report_.start();
    Web1->setHtml(report_.interim());
}

// Overridden because the exit button, Escape and closing the window all arrive here.
void frmCheck::reject()
{
    // Closing ends the test fetch.
    report_.stop();
    QDialog::reject();
}

} // namespace tools
