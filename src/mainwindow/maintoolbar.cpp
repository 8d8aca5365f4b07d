#include "mainwindow/maintoolbar.h"

#include <QHash>

namespace mainwindow {

namespace {

using B = MainToolbarButton;

MainToolbarButton separator()
{
    return {QString(), QString(), QString(), B::Separator, true, {}};
}

} // namespace

MainToolbar::MainToolbar(bool& enabled, QObject* parent) : QObject(parent), enabled_(enabled) {}

const QList<MainToolbarButton>& MainToolbar::buttons()
{
    static const QList<MainToolbarButton> list = {
        {"New", "新增小说", "添加小说", B::Plain, true, {}},
        {"Edit", "小说属性", "小说属性", B::Plain, true, {}},
        {"Delete", "删除", "删除", B::Plain, true, {}},
        {"Book", "制电子书", "制作成电子书", B::DropDown, true, {{"ChmStyle", "chm格式"}, {"TxtStyle", "txt格式"}}},
        separator(),
        {"AllReNew", "全部更新", "自动查找最新章节并下载", B::Plain, true, {}},
        {"Stop", "停止更新", QString(), B::Plain, false, {}},
        separator(),
        {"BookCase", "我的书柜", QString(), B::Plain, true, {}},
        separator(),
        {"Prop",
         "设置",
         "参数设置",
         B::DropDown,
         true,
         {{"Prop", "参数设置"},
          {"ContentSet", "阅读设置"},
          {"Site", "更多小说网站设置"},
          {"SiteSignSet", "小说正文标志设置"}}},
        separator(),
        {"Exit", "退出", "退出", B::Plain, true, {}},
    };
    return list;
}

QString MainToolbar::commandForButton(const QString& key)
{
    static const QHash<QString, QString> commands = {
        {"New", "mnuNew"},   {"Edit", "mnuEdit"},        {"Delete", "mnuDelete"},
        {"Book", "mnuBook"}, {"BookCase", "mnuMyBooks"}, {"AllReNew", "mnuAllReNew"},
        {"Stop", "mnuStop"}, {"Prop", "mnuProp"},        {"Exit", "mnuExit"},
    };
    return commands.value(key);
}

QString MainToolbar::commandForMenuItem(const QString& key)
{
    static const QHash<QString, QString> commands = {
        {"ChmStyle", "mnuBook"},         {"TxtStyle", "mnuBookTxt"}, {"Prop", "mnuProp"},
        {"ContentSet", "mnuContentSet"}, {"Site", "mnuSite"},        {"SiteSignSet", "mnuSiteSignSet"},
    };
    return commands.value(key);
}

void MainToolbar::setEnabled(bool enabled)
{
    enabled_ = enabled;
    emit enabledChanged(enabled);
}

void MainToolbar::runCommand(const QString& command)
{
    if (!command.isEmpty() && run)
        run(command);
}

void MainToolbar::Toolbar1_ButtonClick(const QString& key)
{
    if (!enabled_)
        return;
    if (key == QLatin1String("Book")) {
        setEnabled(false);
        runCommand(commandForButton(key));
        setEnabled(true);
        return;
    }
    runCommand(commandForButton(key));
}

void MainToolbar::Toolbar1_ButtonMenuClick(const QString& key)
{
    if (!enabled_)
        return;
    setEnabled(false);
    runCommand(commandForMenuItem(key));
    setEnabled(true);
}

} // namespace mainwindow
