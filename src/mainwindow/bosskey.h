// The boss key: one configured key (or Shift with a key) hides the whole window; while it is hidden, tmrBoss
// polls the key state every 100 ms and shows the window again when the key is held down.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace mainwindow {

class BossKey : public QObject
{
    Q_OBJECT
public:
    // bossKey: reads the setting BossKey. bIsBossHiding: the window's flag, true only while the boss key hides it
    // (the window's layout does nothing meanwhile; the full-screen reader sets it too).
    BossKey(std::function<QString()> bossKey, bool& bIsBossHiding, QObject* parent = nullptr);

    // The shift state of a key-down event from Qt's modifiers: 1 Shift, 2 Ctrl, 4 Alt, added up.
    static int shiftState(Qt::KeyboardModifiers modifiers);
    // The key code the setting names (the upper-case character code of its letter), 0 for none.
    static int keyCodeOf(const QString& bossKey);
    // One character: that key with any modifier; longer: Shift alone with the key of its last character.
    static bool matches(const QString& bossKey, int keyCode, int shift);

    bool& bIsBossHiding;

    // ---- Joined by the window ----
    std::function<void()> hideWindow;
    std::function<void()> showWindow;
    std::function<bool()> windowHidden;
    std::function<bool(int qtKey)> keyDown; // the key is held down now

    // A key-down of the list, the tree or the page; hides the window when it is the boss key. The repeats of a
    // held key are no new presses: they are ignored, and so is every key-down from the poll that brought the
    // window back until the key is let go, so holding the key shows the window once.
    void CheckBossKey(int keyCode, int shift, bool autoRepeat = false);
    // Starts polling for the way back (also for the full-screen reader's own boss key).
    void startPolling() { tmrBoss.start(); }
    void tmrBoss_Timer();

    QTimer tmrBoss;

    // The boss key hides the window now (from the press until the key brings it back).
    bool hiding() const { return pause_.isActive() || tmrBoss.isActive(); }

    // The key that brought the window back is still held.
    bool isHeld() const { return held_; }

private:
    std::function<QString()> bossKey_;
    QTimer pause_;
    QTimer release_;
    bool held_ = false;
};

} // namespace mainwindow
