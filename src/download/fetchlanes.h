// The requests of the parallel chapter download, on a network thread of their own: a fixed number of slots, each
// one request in flight, started in order; a slot takes the next address the moment its answer arrives or its
// time-out fires, so the window thread's work on the answers never holds the next request back. Each slot asks as
// one slot does (a PageRequest on its manager): every hop of a redirect chain over the lean client and its strict
// reader, the same redirects followed and refused, the same words. Every answer is handed over as a value, to a
// receiver on the window thread, many answers to one wake-up when they come faster than it takes them.
#pragma once

#include "core/net/fetchresult.h"
#include "core/net/httpfetcher.h"

#include <QHash>
#include <QList>
#include <QNetworkCookie>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class QObject;
class QThread;

namespace download {

class FetchLanes
{
public:
    struct Answer
    {
        qsizetype entry = -1;   // the address's index
        qsizetype started = 0;  // addresses started when it arrived, for the progress figure
        update::FetchResult result;
    };
    struct Run
    {
        QStringList addresses; // fetched in order; an empty one is skipped
        int slotCount = 1;
        int timeoutMs = 30000; // a slot's time-out, from its own request
        update::HttpFetcher::JumpRules jump; // addresses asked of the redirect probe first
        QList<QNetworkCookie> cookies;       // the program's cookies for these addresses
        QString localFolder; // local addresses are read from disk inside this folder (none: they fail)
        QHash<QString, QString> hostAddresses; // the program's names answered without the resolver (tests)
        // Called on the network thread with each answer as it comes, before it would be handed over: true when it
        // took the answer (moved from it), which is then not handed to `answered`. It runs beside the receiver's
        // thread and touches only what it shares under a lock; it is not called once stop() has returned.
        std::function<bool(Answer&)> take;
        // Called on the receiver's thread, in the order they happen.
        std::function<void(const Answer&)> answered;
        // Cookies an answer set, for the program's own jar.
        std::function<void(const QList<QNetworkCookie>&, const QUrl&)> cookiesSet;
    };

    FetchLanes();
    ~FetchLanes();
    FetchLanes(const FetchLanes&) = delete;
    FetchLanes& operator=(const FetchLanes&) = delete;

    // Starts a run (ending the one before, if any). The callbacks are called on `receiver`'s thread, and never
    // after it is gone or the run is stopped.
    void start(Run run, QObject* receiver);
    // Aborts what is in flight and drops what has not been handed over; returns once the network thread has let go.
    void stop();

private:
    class Worker;
    std::shared_ptr<quint64> current_ = std::make_shared<quint64>(0); // the run whose results are handed over
    std::unique_ptr<QThread> thread_;
    Worker* worker_ = nullptr; // lives on thread_
};

} // namespace download
