#include "mainwindow/instanceguard.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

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
    // The lock decides; the socket only carries the hand-off. A lock whose owner died is stale and taken over.
    if (takeLock())
        return false;
    if (lock_->error() != QLockFile::LockFailedError) {
        // The lock cannot be written at all (no temporary folder): fall back on the socket alone.
        lock_.reset();
        QLocalSocket probe;
        probe.connectToServer(name_);
        if (!probe.waitForConnected(2000) && probe.error() != QLocalSocket::SocketTimeoutError)
            return false;
    }
    lock_.reset();
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (socket.waitForConnected(2000)) {
        socket.write(handOff.toUtf8());
        socket.flush();
        socket.waitForBytesWritten(2000);
        socket.disconnectFromServer();
    }
    return true;
}

bool InstanceGuard::takeLock()
{
    if (lock_ && lock_->isLocked())
        return true;
    lock_ = std::make_unique<QLockFile>(QDir::tempPath() + QLatin1Char('/') + name_ + QStringLiteral(".lock"));
    lock_->setStaleLockTime(0);
    return lock_->tryLock(0);
}

bool InstanceGuard::listen()
{
    takeLock();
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
