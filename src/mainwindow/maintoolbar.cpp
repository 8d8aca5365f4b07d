/*
 * Turns toolbar clicks into menu commands. A click handler gets a key, looks it up in one of two
 * fixed tables and passes the command found to the `run` hook. The enabled flag belongs to the
 * caller and is shared by reference: both handlers ignore clicks while it is off, and those that
 * switch it off do so only for the length of the `run` call.
 */
#include "mainwindow/maintoolbar.h"

#include "core/commands/ebooksnames.h"
#include "core/commands/librarynames.h"
#include "core/commands/readingnames.h"
#include "core/commands/runnames.h"
#include "core/commands/sitesnames.h"
#include "core/commands/toolsnames.h"
#include "core/commands/windownames.h"

namespace mainwindow {

namespace {

namespace cmd = core::cmd;

struct Dispatch
{
    const char* key;
    core::CommandName command;
};

// The keys must match those in buttons() exactly, since lookup compares them case-sensitively; a
// button with no entry here does nothing when clicked.
const Dispatch kButtonCommands[] = {
    {"New", cmd::mnuNew},   {"Edit", cmd::mnuEdit},        {"Delete", cmd::mnuDelete},
    {"Book", cmd::mnuBook}, {"BookCase", cmd::mnuMyBooks}, {"AllReNew", cmd::mnuAllReNew},
    {"Stop", cmd::mnuStop}, {"Prop", cmd::mnuProp},        {"Exit", cmd::mnuExit},
};

// Kept apart from the button table because the two sets of keys overlap: "Prop" is both a button
// and an item in its own drop-down.
const Dispatch kItemCommands[] = {
    {"ChmStyle", cmd::mnuBook},         {"TxtStyle", cmd::mnuBookTxt}, {"Prop", cmd::mnuProp},
    {"ContentSet", cmd::mnuContentSet}, {"Site", cmd::mnuSite},        {"SiteSignSet", cmd::mnuSiteSignSet},
};

// Taking the table by reference keeps its length N in the type, so the loop needs no end marker.
template <std::size_t N> std::optional<core::CommandName> lookup(const Dispatch (&table)[N], const QString& key)
{
    for (const Dispatch& d : table) {
        if (key == QLatin1String(d.key))
            return d.command;
    }
    return std::nullopt;
}

using B = MainToolbarButton;

MainToolbarButton separator()
{
    // The empty key matches no table entry, so a separator never yields a command.
    return {QString(), QString(), QString(), B::Separator, true, {}};
}

} // namespace

// Keeps a reference to the flag, not a copy: the flag must outlive the toolbar.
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

std::optional<core::CommandName> MainToolbar::commandForButton(const QString& key)
{
    return lookup(kButtonCommands, key);
}

std::optional<core::CommandName> MainToolbar::commandForMenuItem(const QString& key)
{
    return lookup(kItemCommands, key);
}

void MainToolbar::setEnabled(bool enabled)
{
    // Set before the signal, so a directly connected slot that reads the flag sees the new value.
    enabled_ = enabled;
    emit enabledChanged(enabled);
}

void MainToolbar::runCommand(std::optional<core::CommandName> command)
{
    if (command && run)
        run(*command);
}

void MainToolbar::Toolbar1_ButtonClick(const QString& key)
{
    if (!enabled_)
        return;
    // If the command processes events, a second click meets the flag already off and returns
    // above, so it cannot switch the toolbar on again before the first command ends.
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
