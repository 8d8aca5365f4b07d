// The main toolbar (Toolbar1) as designed, and its two click handlers, which run menu commands by the button's or
// the drop-down item's key. The whole toolbar is disabled while the e-book command or a drop-down item's command
// runs, so no button can be pressed meanwhile.
#pragma once

#include "core/commands/commandname.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

namespace mainwindow {

struct MainToolbarButton
{
    enum Styles { Plain = 0, Separator = 3, DropDown = 5 };
    QString key; // empty for a separator; also the picture key
    QString caption;
    QString toolTip;
    int style = Plain;
    bool visible = true;                 // shown as designed
    QList<QPair<QString, QString>> menu; // drop-down items: key, text
};

class MainToolbar : public QObject
{
    Q_OBJECT
public:
    // enabled: the main window's flag of the whole toolbar (a close is refused while it is off).
    explicit MainToolbar(bool& enabled, QObject* parent = nullptr);

    static const QList<MainToolbarButton>& buttons();
    // The command a button or a drop-down item runs (mnuNew …), none for a key without one.
    static std::optional<core::CommandName> commandForButton(const QString& key);
    static std::optional<core::CommandName> commandForMenuItem(const QString& key);

    // Runs a command (the window's joined handlers).
    std::function<void(core::CommandName command)> run;

    void Toolbar1_ButtonClick(const QString& key);
    void Toolbar1_ButtonMenuClick(const QString& key);

signals:
    void enabledChanged(bool enabled);

private:
    void setEnabled(bool enabled);
    void runCommand(std::optional<core::CommandName> command);
    bool& enabled_;
};

} // namespace mainwindow
