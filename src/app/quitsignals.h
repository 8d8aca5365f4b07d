// Stands in for the desktop's end-of-session message: SIGTERM and SIGHUP (a logout, a shutdown, `kill`, a service
// manager) reach the window thread through a pipe the handler writes to, and the program then ends as the user's
// 退出 ends it, instead of dying where it stands.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace app {

class QuitSignals : public QObject
{
    Q_OBJECT
public:
    // Takes SIGTERM and SIGHUP over for the life of the object (one at a time); the earlier handling comes back after,
    // unless it is kept until the process ends.
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // False when the pipe or the handlers could not be set up (the signals then end the program as before).
    bool installed() const { return notifier_ != nullptr; }
    // The program's own: the signals stay taken after this object goes, until the process ends. One that comes while
    // the program winds down after its event loop (the window, the application and the web engine torn down, the
    // library closed) finds its end under way and changes nothing: the process ends as the first signal ended it.
    void keepUntilTheProcessEnds() { kept_ = true; }

signals:
    // One of the signals came; emitted on the window thread, once for each signal that came.
    void received(int signal);

private:
    void drain();

    int pipe_[2] = {-1, -1};
    QSocketNotifier* notifier_ = nullptr;
    bool kept_ = false;
};

} // namespace app
