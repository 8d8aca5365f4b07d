// The window's side of a hand-off, recorded, for the hand-off tests.
#pragma once

#include "app/handoff.h"
#include "mainwindow/parts/waituntil.h"

#include <QLocalSocket>
#include <QStringList>
#include <QThread>

#include <functional>
#include <memory>

namespace testsupport {

// The window's side, recorded.
struct FakeWindow
{
    explicit FakeWindow(app::HandOff& handOff)
    {
        handOff.novelDialogOpen = [this] { return dialogOpen; };
        handOff.dropping = [this] { return loading || makingBook; };
        handOff.mnuViewTray = [this] { ++restored; };
        handOff.mnuNew = [this](const QString& address) {
            ++dialogs;
            addresses.append(address);
            if (onDialog) {
                dialogOpen = true;
                onDialog();
                dialogOpen = false;
            }
        };
    }
    bool dialogOpen = false;
    bool loading = false;
    bool makingBook = false;
    int restored = 0;
    int dialogs = 0;
    QStringList addresses;
    std::function<void()> onDialog;
};

// A burst of later starts: connects `count` times to the local server, sending text(i) on each connection; sent
// counts the connections whose text went out whole. Runs on a QThread of its own (a socket's connect retry and its
// time-outs need one: under load the server's backlog fills and a plain thread's socket cannot wait for room), while
// the receiver's loop runs; done is set when the burst is over.
// With awaitAnswer false each sender leaves as soon as its text is out, as a later start does once it stops waiting.
template <typename Counter, typename Flag>
std::unique_ptr<QThread> floodHandOffs(const QString& server, int count, std::function<QByteArray(int)> text,
                                       Counter& sent, Flag& done, bool awaitAnswer = true)
{
    std::unique_ptr<QThread> thread(QThread::create([server, count, text = std::move(text), &sent, &done, awaitAnswer] {
        for (int i = 0; i < count; ++i) {
            QLocalSocket socket;
            socket.connectToServer(server);
            if (!socket.waitForConnected(30000))
                continue;
            socket.write(text(i));
            while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(30000)) {
            }
            const bool whole = socket.bytesToWrite() == 0;
            // As a later start does: the answer says the program took the text.
            if (awaitAnswer && whole && socket.bytesAvailable() == 0)
                socket.waitForReadyRead(30000);
            socket.disconnectFromServer();
            if (socket.state() != QLocalSocket::UnconnectedState)
                socket.waitForDisconnected(30000);
            if (whole)
                ++sent;
        }
        done = true;
    }));
    thread->start();
    return thread;
}

} // namespace testsupport
