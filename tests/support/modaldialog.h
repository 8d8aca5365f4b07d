// Answers a modal dialog the code under test opens: `act` runs on the next dialog of type T once it shows, inside
// the dialog's own event loop. The answer lasts as long as the handle returned: keep it in the frame that waits for
// the dialog. When that frame ends, however it ends, a dialog that never came is no longer waited for, so `act`
// (which may hold the frame's locals) never runs on a dialog of a later step or test.
#pragma once

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace testsupport {

class [[nodiscard]] ModalAnswer
{
public:
    ModalAnswer() = default;
    explicit ModalAnswer(QTimer* poll) : poll_(poll) {}
    ModalAnswer(ModalAnswer&& other) noexcept : poll_(std::exchange(other.poll_, nullptr)) {}
    ModalAnswer& operator=(ModalAnswer&& other) noexcept
    {
        stop();
        poll_ = std::exchange(other.poll_, nullptr);
        return *this;
    }
    ModalAnswer(const ModalAnswer&) = delete;
    ModalAnswer& operator=(const ModalAnswer&) = delete;
    ~ModalAnswer() { stop(); }

    // True once the dialog came and was answered (or the wait was given up).
    bool answered() const { return !poll_ || !poll_->isActive(); }
    // Gives up the wait now.
    void stop() { delete poll_.data(); }

private:
    QPointer<QTimer> poll_;
};

// `owner` (when given) ends the wait too when it goes.
template <typename T> ModalAnswer onModalDialog(QObject* owner, std::function<void(T&)> act)
{
    auto* poll = new QTimer(owner);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        if (T* d = qobject_cast<T*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            act(*d);
        }
    });
    poll->start();
    return ModalAnswer(poll);
}

} // namespace testsupport
