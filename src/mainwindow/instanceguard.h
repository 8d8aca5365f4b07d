// Stands in for the previous-instance test: a local socket named after the data folder, so two data folders can
// run side by side while a second start on the same one ends at once.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QLockFile;

class QLocalServer;

namespace mainwindow {

class InstanceGuard : public QObject
{
    Q_OBJECT
public:
    explicit InstanceGuard(const QString& dataFolder, QObject* parent = nullptr);
    ~InstanceGuard() override;

    // True when another program runs on the same data folder; the text (a command line) is handed to it. The first
    // start holds a lock file for its lifetime, so a busy or slow first program never lets a second one in.
    bool anotherIsRunning(const QString& handOff = QString());
    // Starts listening as the running instance. False when the name could not be taken.
    bool listen();
    QString serverName() const { return name_; }

signals:
    // A later start handed its command line over.
    void handedOff(const QString& text);

private:
    bool takeLock();

    QString name_;
    QLocalServer* server_ = nullptr;
    std::unique_ptr<QLockFile> lock_;
};

} // namespace mainwindow
