/*
 * Keeps the set of held keys, fed by an application-wide event filter and read through IsKeyDown.
 */
#include "core/widgets/keystate.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace core::widgets {

KeyState& KeyState::instance()
{
    static KeyState* state = new KeyState;
    return *state;
}

KeyState::KeyState()
{
    // The first use must follow the application's creation, as the filter is installed only here.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

bool KeyState::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        down_.insert(static_cast<QKeyEvent*>(event)->key());
    } else if (event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Auto-repeat sends releases while the key is still held.
        if (!key->isAutoRepeat())
            down_.remove(key->key());
    } else if (event->type() == QEvent::ApplicationDeactivate) {
        // Releases made in another program never arrive, so keys would stay down.
        down_.clear();
    }
    return QObject::eventFilter(watched, event);
}

bool IsKeyDown(int qtKey)
{
    return KeyState::instance().isDown(qtKey);
}

} // namespace core::widgets
