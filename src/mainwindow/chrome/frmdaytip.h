// 每日一贴: one of the built-in tips at random; "下一条(&N)" walks through them in order.
#pragma once

#include "mainwindow/ctips.h"

#include <QDialog>

#include <memory>

class QLabel;
class QPushButton;

namespace mainwindow {

class frmDayTip : public QDialog
{
    Q_OBJECT
public:
    explicit frmDayTip(QWidget* parent = nullptr, std::unique_ptr<cTips> tips = nullptr);
    ~frmDayTip() override;

    void cmdNext_Click();

    QLabel* lblTipText = nullptr;
    QPushButton* cmdNext = nullptr;
    QPushButton* cmdOK = nullptr;

private:
    std::unique_ptr<cTips> tips_;
};

} // namespace mainwindow
