#include "mainwindow/instanceguard.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

namespace mainwindow {

InstanceGuard::InstanceGuard(const QString& dataFolder, QObject* parent) : QObject(parent)
{
    const QByteArray folder = QDir::cleanPath(QDir(dataFolder).absolutePath()).toUtf8();
    name_ = QStringLiteral("pelvora-") +
            QString::fromLatin1(QCryptographicHash::hash(folder, QCryptographicHash::Sha1).toHex().left(16));
}

InstanceGuard::~InstanceGuard() = default;

bool InstanceGuard::anotherIsRunning(const QString& handOff)
{
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(500))
        return false;
    socket.write(handOff.toUtf8());
    socket.flush();
    socket.waitForBytesWritten(500);
    socket.disconnectFromServer();
    return true;
}

bool InstanceGuard::listen()
{
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name_)) {
        // A socket left behind by a program that ended without closing it.
        QLocalServer::removeServer(name_);
        if (!server_->listen(name_))
            return false;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = server_->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, [this, s] {
                const QString text = QString::fromUtf8(s->readAll());
                s->deleteLater();
                if (!text.isEmpty())
                    emit handedOff(text);
            });
        }
    });
    return true;
}

} // namespace mainwindow
