// Answers a modal dialog the code under test opens: `act` runs on the next dialog of type T once it shows, inside
// the dialog's own event loop.
#pragma once

#include <QApplication>
#include <QTimer>

#include <functional>

namespace testsupport {

template <typename T> void onModalDialog(QObject* owner, std::function<void(T&)> act)
{
    auto* poll = new QTimer(owner);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        if (T* d = qobject_cast<T*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            act(*d);
        }
    });
    poll->start();
}

} // namespace testsupport
