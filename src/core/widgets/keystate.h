// Stands in for the platform's asynchronous key state: which keys are held down now, as this program saw them.
#pragma once

#include <QObject>
#include <QSet>

namespace core::widgets {

// Watches the application's key events; X11 offers no global key state to an ordinary client, so a key counts as
// down while one of the program's windows received its press and not yet its release.
class KeyState : public QObject
{
    Q_OBJECT
public:
    static KeyState& instance();
    bool isDown(int qtKey) const { return down_.contains(qtKey); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KeyState();
    QSet<int> down_;
};

// True while the key (a Qt key code) is held down.
bool IsKeyDown(int qtKey);

// Does nothing on Linux: powering off goes through the system's own service, which checks the user itself.
inline void EnableShutdownPrivilege() {}

} // namespace core::widgets
