// The enabled and shown state of the window's commands (menu entries, toolbar buttons), by name. A command whose
// handler is not built yet stays disabled whatever the enabling asks for.
#pragma once

#include "core/commands/commandname.h"

#include <QHash>
#include <QObject>
#include <QString>

namespace mainwindow {

class frmBook;

class CommandTable : public QObject
{
    Q_OBJECT
public:
    explicit CommandTable(QObject* parent = nullptr);

    void setBuilt(core::CommandName name, bool built) { setBuilt(name.toString(), built); }
    bool isBuilt(core::CommandName name) const { return isBuilt(name.toString()); }
    // What the enabling asked for.
    void setEnabled(core::CommandName name, bool enabled) { setEnabled(name.toString(), enabled); }
    bool requested(core::CommandName name) const { return requested(name.toString()); }
    // What the user gets: asked for and built.
    bool isEnabled(core::CommandName name) const { return isEnabled(name.toString()); }
    void setVisible(core::CommandName name, bool visible) { setVisible(name.toString(), visible); }
    bool isVisible(core::CommandName name) const { return isVisible(name.toString()); }

signals:
    // name: the entry's object name.
    void changed(const QString& name);

private:
    // By object name, for the window, which builds its entries from the declarations and the toolbars' tables:
    // menu entries by their names ("mnuNew"), main toolbar buttons "Toolbar1." + key, browser toolbar buttons
    // "tbrWeb." + key.
    friend class frmBook;
    void setBuilt(const QString& name, bool built);
    bool isBuilt(const QString& name) const;
    void setEnabled(const QString& name, bool enabled);
    bool requested(const QString& name) const;
    bool isEnabled(const QString& name) const;
    void setVisible(const QString& name, bool visible);
    bool isVisible(const QString& name) const;

    struct State
    {
        bool built = false;
        bool enabled = true;
        bool visible = true;
    };
    QHash<QString, State> states_;
};

} // namespace mainwindow
