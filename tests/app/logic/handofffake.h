// The window's side of a hand-off, recorded, for the hand-off tests.
#pragma once

#include "app/handoff.h"
#include "mainwindow/parts/waituntil.h"

#include <QLocalSocket>
#include <QStringList>

#include <functional>

namespace testsupport {

// The window's side, recorded.
struct FakeWindow
{
    explicit FakeWindow(app::HandOff& handOff)
    {
        handOff.novelDialogOpen = [this] { return dialogOpen; };
        handOff.dropping = [this] { return loading || makingBook; };
        handOff.mnuViewTray = [this] { ++restored; };
        handOff.setClipboard = [this](const QString& text) { clipboard = text; };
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
    QString clipboard;
    QStringList addresses;
    std::function<void()> onDialog;
};

// A burst of later starts: connects `count` times to the local server, sending text(i) on each connection; sent
// counts the connections that got their text out. For a thread of its own, while the receiver's loop runs.
template <typename Counter>
void sendHandOffs(const QString& server, int count, const std::function<QByteArray(int)>& text, Counter& sent)
{
    for (int i = 0; i < count; ++i) {
        QLocalSocket socket;
        socket.connectToServer(server);
        if (!socket.waitForConnected(2000))
            continue;
        socket.write(text(i));
        socket.waitForBytesWritten(2000);
        socket.disconnectFromServer();
        ++sent;
    }
}

} // namespace testsupport
