/*
 * Hides the window when the configured key is pressed and shows it again once polling finds that
 * key down. CheckBossKey hides it and starts a 200 ms pause, whose end starts the 100 ms poll in
 * tmrBoss_Timer. After showing the window, held_ blocks hiding until the key is released.
 */
#include "mainwindow/bosskey.h"

namespace mainwindow {

BossKey::BossKey(std::function<QString()> bossKey, bool& bIsBossHiding, QObject* parent)
    : QObject(parent), bIsBossHiding(bIsBossHiding), bossKey_(std::move(bossKey))
{
    tmrBoss.setInterval(100);
    connect(&tmrBoss, &QTimer::timeout, this, &BossKey::tmrBoss_Timer);
    // The key that hid the window is still down for a moment: polling starts once the press has passed.
    pause_.setInterval(200);
    pause_.setSingleShot(true);
    connect(&pause_, &QTimer::timeout, this, [this] {
        this->bIsBossHiding = false;
        tmrBoss.start();
    });
    release_.setInterval(100);
    connect(&release_, &QTimer::timeout, this, [this] {
        const QString key = bossKey_();
        // An emptied setting or an unset keyDown also ends the wait, otherwise held_ would block
        // hiding for good.
        if (key.isEmpty() || !keyDown || !keyDown(keyCodeOf(key))) {
            held_ = false;
            release_.stop();
        }
    });
}

int BossKey::shiftState(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0) |
           (modifiers & Qt::AltModifier ? 4 : 0);
}

int BossKey::keyCodeOf(const QString& bossKey)
{
    if (bossKey.isEmpty())
        return 0;
    // Letters compare without case: the key code of a letter key is its upper-case character code.
    return bossKey.back().toUpper().unicode();
}

bool BossKey::matches(const QString& bossKey, int keyCode, int shift)
{
    if (bossKey.isEmpty())
        return false;
    if (bossKey.size() == 1)
        return keyCode == keyCodeOf(bossKey);
    // An exact comparison: Shift alone gives 1 and matches, Ctrl+Shift gives 3 and does not.
    return shift == 1 && keyCode == keyCodeOf(bossKey);
}

void BossKey::CheckBossKey(int keyCode, int shift, bool autoRepeat)
{
    if (autoRepeat || held_ || !matches(bossKey_(), keyCode, shift))
        return;
    bIsBossHiding = true;
    if (hideWindow)
        hideWindow();
    pause_.start();
}

void BossKey::tmrBoss_Timer()
{
    if (bIsBossHiding)
        return;
    tmrBoss.stop();
    const QString key = bossKey_();
    if (key.isEmpty())
        return;
    bool pressed = keyDown && keyDown(keyCodeOf(key));
    // A null keyDown has already made pressed false, so the short circuit keeps it from being
    // called.
    if (key.size() > 1)
        pressed = pressed && keyDown(Qt::Key_Shift);
    if (pressed && windowHidden && windowHidden()) {
        bIsBossHiding = false;
        // Set before showWindow, so a key event arriving while the window appears cannot hide it
        // again.
        held_ = true;
        release_.start();
        if (showWindow)
            showWindow();
        return;
    }
    tmrBoss.start();
}

} // namespace mainwindow
