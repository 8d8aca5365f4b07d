// One page fetch that answers by a signal instead of a wait: the program's request (Referer, User-Agent, size cap),
// a time-out and Stop, and the answer handed over as a FetchResult. An http or https address is asked of the
// manager's lean client, whose strict reader reads every answer of the program's fetches alike, straight or through
// the desktop's proxy, with a user name in the address or without. Redirects are followed here, hop by hop and
// each hop asked the same way: only to http and https addresses (from https to http too, as sites still move pages
// so), at most ten, a loop ending as one. Every address is asked once: an authentication challenge or a redirect to
// no web address is the fetch's failure. The window thread goes on with its events meanwhile; what follows the fetch
// is connected to finished(). One slot and the parallel slots both fetch through it.
#pragma once

#include "core/net/fetchresult.h"
#include "core/net/httpfetcher.h"
#include "core/net/httproute.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;

namespace update {

class PageRequest : public QObject
{
    Q_OBJECT
public:
    explicit PageRequest(QNetworkAccessManager& nam, QObject* parent = nullptr);
    ~PageRequest() override; // a fetch still running is dropped without a signal

    // Starts a GET of the address; an earlier fetch of this object still running is dropped. Only http and https
    // addresses with a host are fetched; any other ends as failed, reported from the event loop like every answer
    // (never from inside start). timeoutMs <= 0 waits without a time-out. The referer defaults to the address.
    void start(const QString& address, int timeoutMs, qint64 maxBytes = SizeCap::Page,
               const QString& referer = QString());
    // The redirect probe of a redirecting site's address: asked once, as start() asks it but without a Referer, and
    // a redirect is not followed: finished() then carries its status and target (FetchResult::location). Any other
    // answer, and every failure, comes as start() gives it; HttpFetcher::jumpOf reads the result.
    void probe(const QString& address, int timeoutMs);
    // Ends a running fetch now: finished() is emitted with `stopped` set before stop() returns.
    void stop();
    // Drops a running fetch without a signal; its connection is closed now.
    void cancel() { drop(); }
    bool isRunning() const { return lean_ != 0 || refusedPending_; }
    // The rule update and the search-site learner ask a site as a visitor arriving from nowhere: no Referer.
    void setSendsReferer(bool sends) { sendsReferer_ = sends; }

    // Seconds of the setting NovelConnTimeOut as milliseconds (30 s when it is no number, none when 0 or less).
    static int timeoutOf(const QString& seconds);

signals:
    void finished(const update::FetchResult& result);

private:
    void begin(const QString& address, int timeoutMs, qint64 maxBytes, const QString& referer);
    void end(FetchResult result);
    void drop();
    void ask(const QUrl& url);
    // The way to the address's host (HttpRoute::of), looked up once per host.
    const HttpRoute& route(const QUrl& url);
    void redirect(const QUrl& target, int status);

    QNetworkAccessManager& nam_;
    // Null once the manager is gone: a request deleted later may outlive it, and its lean client went with it.
    QPointer<QNetworkAccessManager> namAlive_;
    quint64 lean_ = 0;  // the request on the manager's lean client, while it has it
    QUrl url_;          // the address asked now
    QString referer_;   // sent with every hop
    int redirects_ = 0; // followed so far
    QString movedTo_;          // where the permanent redirects so far sent the request (FetchResult::movedTo)
    bool movedForNow_ = false; // a temporary redirect came: nothing after it has moved for good
    QTimer deadline_;
    qint64 maxBytes_ = SizeCap::Page;
    bool refusedPending_ = false;
    bool sendsReferer_ = true;
    bool follows_ = true; // false for the redirect probe
    quint64 generation_ = 0;
    QHash<QString, HttpRoute> routes_;
};

} // namespace update
