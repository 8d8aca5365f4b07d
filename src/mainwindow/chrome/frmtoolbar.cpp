/*
 * Lets the user edit the buttons of the browser toolbar in two lists, available and current. The
 * state being edited is lists_, begun from the toolbar's layout, and the two list widgets are a
 * picture of it. Buttons and double clicks go through run, which applies one command to lists_ and
 * redraws both widgets, while a row picked by the user goes back to lists_ as its selection. The
 * settings and the toolbar are changed in cmdOK_Click alone, so leaving by Cancel or Esc drops the
 * edits.
 */
#include "mainwindow/chrome/frmtoolbar.h"

#include "core/programcontext.h"
#include "core/library/settingsstore.h"
#include "core/widgets/windowhelpers.h"
#include "mainwindow/chrome/browsertoolbar.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace mainwindow {

frmToolBar::frmToolBar(core::ProgramContext& ctx, BrowserToolbar& toolbar, QWidget* parent)
    : QDialog(parent), ctx_(ctx), toolbar_(toolbar), lists_(toolbar.layout())
{
    setWindowTitle(QStringLiteral("自定义工具栏"));

    tvwAllBar = new QListWidget(this);
    tvwAllBar->setObjectName(QStringLiteral("tvwAllBar"));
    tvwBar = new QListWidget(this);
    tvwBar->setObjectName(QStringLiteral("tvwBar"));
    // A list takes its name from nothing but its own: the labels above them say it.
    tvwAllBar->setAccessibleName(QStringLiteral("可用工具栏按钮"));
    tvwBar->setAccessibleName(QStringLiteral("当前工具栏按钮"));
    for (QListWidget* list : {tvwAllBar, tvwBar}) {
        list->setIconSize(QSize(16, 16));
        list->setMinimumSize(220, 320);
    }

    auto button = [this](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // QDialog turns an auto-default button into the default one when it takes the focus;
        // switching that off keeps Enter on cmdOK.
        b->setAutoDefault(false);
        return b;
    };
    cmdAdd = button(QStringLiteral("添加->"), "cmdAdd");
    cmdRemove = button(QStringLiteral("<-移除"), "cmdRemove");
    cmdAll = button(QStringLiteral("全部->"), "cmdAll");
    cmdAllNot = button(QStringLiteral("<-清空"), "cmdAllNot");
    cmdLine = button(QStringLiteral("分隔符->"), "cmdLine");
    cmdUp = button(QStringLiteral("上移"), "cmdUp");
    cmdDown = button(QStringLiteral("下移"), "cmdDown");
    cmdReset = button(QStringLiteral("默认"), "cmdReset");
    cmdOK = button(QStringLiteral("确定"), "cmdOK");
    cmdCancel = button(QStringLiteral("取消"), "cmdCancel");
    cmdOK->setDefault(true); // Enter; Esc ends in reject()

    auto* middle = new QVBoxLayout;
    middle->addStretch();
    for (QPushButton* b : {cmdAdd, cmdRemove, cmdAll, cmdAllNot, cmdLine})
        middle->addWidget(b);
    middle->addStretch();
    auto* right = new QVBoxLayout;
    for (QPushButton* b : {cmdUp, cmdDown, cmdReset})
        right->addWidget(b);
    right->addStretch();
    right->addWidget(cmdOK);
    right->addWidget(cmdCancel);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("可用工具栏按钮"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("当前工具栏按钮"), this), 0, 2);
    grid->addWidget(tvwAllBar, 1, 0);
    grid->addLayout(middle, 1, 1);
    grid->addWidget(tvwBar, 1, 2);
    grid->addLayout(right, 1, 3);
    core::widgets::SetFormFont(this);

    // The commands take no row: the selections are already held in lists_, kept up to date by the
    // currentRowChanged handlers below.
    connect(cmdAdd, &QPushButton::clicked, this, [this] { run(&ToolbarCustomiser::cmdAdd); });
    connect(cmdRemove, &QPushButton::clicked, this, [this] { run(&ToolbarCustomiser::cmdRemove); });
    connect(cmdAll, &QPushButton::clicked, this, [this] { run(&ToolbarCustomiser::cmdAll); });
    connect(cmdAllNot, &QPushButton::clicked, this, [this] { run(&ToolbarCustomiser::cmdAllNot); });
    connect(cmdLine, &QPushButton::clicked, this, [this] { run(&ToolbarCustomiser::cmdLine); });
    connect(cmdUp, &QPushButton::clicked, this, [this] { run(&ToolbarCustomiser::cmdUp); });
    connect(cmdDown, &QPushButton::clicked, this, [this] { run(&ToolbarCustomiser::cmdDown); });
    connect(cmdReset, &QPushButton::clicked, this, [this] { run(&ToolbarCustomiser::cmdReset); });
    // The first click of the pair has made the row current, so lists_ has it selected by the time
    // the command runs.
    connect(tvwAllBar, &QListWidget::itemDoubleClicked, this, [this] { run(&ToolbarCustomiser::cmdAdd); });
    connect(tvwBar, &QListWidget::itemDoubleClicked, this, [this] { run(&ToolbarCustomiser::cmdRemove); });
    connect(cmdOK, &QPushButton::clicked, this, &frmToolBar::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmToolBar::cmdCancel_Click);
    // Row changes caused by showLists itself are ignored. A row of -1 means that the list has no
    // current item.
    connect(tvwAllBar, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!showing_)
            lists_.selectAvailable(row);
    });
    connect(tvwBar, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!showing_)
            lists_.selectCurrent(row);
    });
    showLists();
}

// Calls one of the parameterless edits of ToolbarCustomiser on lists_ through a member pointer.
// Both lists are redrawn afterwards, so a command need not report which of them it changed.
void frmToolBar::run(void (ToolbarCustomiser::*command)())
{
    (lists_.*command)();
    showLists();
}

void frmToolBar::showLists()
{
    // Refilling a list and setting its row emit currentRowChanged. Without this flag those signals
    // would be written back to lists_ as the user's choice in the middle of the redraw, so it
    // stays set until both lists are filled.
    showing_ = true;
    auto fill = [this](QListWidget* list, const QList<ToolbarListEntry>& entries, int selected) {
        list->clear();
        for (const ToolbarListEntry& e : entries) {
            // Passing the list as parent appends the item and gives the list ownership, so clear()
            // deletes it at the next redraw.
            auto* item = new QListWidgetItem(toolbar_.icon(e.image), e.text, list);
            item->setData(Qt::UserRole, e.key);
        }
        // Puts the selection back after the refill, so that repeated presses of a button such as
        // cmdUp carry on from the row lists_ has selected.
        list->setCurrentRow(selected);
    };
    fill(tvwAllBar, lists_.available(), lists_.availableSelection());
    fill(tvwBar, lists_.current(), lists_.currentSelection());
    showing_ = false;
}

void frmToolBar::cmdOK_Click()
{
    // A refused layout leaves the dialog open with the edits in place, before anything has been
    // stored.
    if (!lists_.canAccept()) {
        ctx_.message(ToolbarCustomiser::emptyMessage());
        return;
    }
    // The settings in memory, the ini file and the toolbar are given the same string, and accept()
    // comes last, so the caller resumes with the new layout applied.
    ctx_.settings.tbrWebKey = lists_.tbrWebKey();
    core::WriteIniString(ctx_, QStringLiteral("Main"), QStringLiteral("tbrWebKey"), ctx_.settings.tbrWebKey);
    toolbar_.SettbrWeb(ctx_.settings.tbrWebKey);
    accept();
}

void frmToolBar::cmdCancel_Click()
{
    reject();
}

void frmToolBar::reject()
{
    // Esc arrives here from QDialog and Cancel through cmdCancel_Click; the edits in lists_ end
    // with the dialog.
    QDialog::reject();
}

} // namespace mainwindow
