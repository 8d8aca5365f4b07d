// 自定义工具栏: the customisation of the browser toolbar, over the lists of ToolbarCustomiser. OK saves tbrWebKey
// to book.ini at once and rebuilds the toolbar; the cancel flag tells the caller which button closed it.
#pragma once

#include "mainwindow/toolbarcustomiser.h"

#include <QDialog>

#include <functional>

class QListWidget;
class QPushButton;

namespace core {
class ProgramContext;
}

namespace mainwindow {

class BrowserToolbar;

class frmToolBar : public QDialog
{
    Q_OBJECT
public:
    frmToolBar(core::ProgramContext& ctx, BrowserToolbar& toolbar, QWidget* parent = nullptr);

    QListWidget* tvwAllBar = nullptr; // 可用工具栏按钮
    QListWidget* tvwBar = nullptr;    // 当前工具栏按钮
    QPushButton* cmdAdd = nullptr;
    QPushButton* cmdRemove = nullptr;
    QPushButton* cmdAll = nullptr;
    QPushButton* cmdAllNot = nullptr;
    QPushButton* cmdLine = nullptr;
    QPushButton* cmdUp = nullptr;
    QPushButton* cmdDown = nullptr;
    QPushButton* cmdReset = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    const ToolbarCustomiser& lists() const { return lists_; }

    void cmdOK_Click();
    void cmdCancel_Click();

protected:
    void reject() override;

private:
    void run(void (ToolbarCustomiser::*command)());
    void showLists();

    core::ProgramContext& ctx_;
    BrowserToolbar& toolbar_;
    ToolbarCustomiser lists_;
    bool showing_ = false;
};

} // namespace mainwindow
