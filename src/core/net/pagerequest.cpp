/*
 * Runs one page fetch at a time as a chain of single requests on the manager's LeanHttpClient. A
 * fetch passes from begin() to ask(), whose callback either goes through redirect() back to ask()
 * or finishes in end(), the one place that emits finished(). The deadline, a refused address and
 * stop() finish there too. Each drop() raises generation_, and callbacks carrying an older number
 * return without effect.
 */
#include "core/net/pagerequest.h"

#include "core/net/leanhttpclient.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

namespace update {

namespace {

// As many redirects as a browser follows before it gives up on a page.
constexpr int kMaxRedirects = 10;

} // namespace

PageRequest::PageRequest(QNetworkAccessManager& nam, QObject* parent) : QObject(parent), nam_(nam), namAlive_(&nam)
{
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] {
        FetchResult r;
        r.timedOut = true;
        r.errorText = QStringLiteral("连接超时");
        r.finalUrl = url_.toString();
        end(r);
    });
}

PageRequest::~PageRequest()
{
    drop();
}

// Safe to call when nothing runs. lean_ is cleared before the abort, and the client is reached
// through namAlive_ because the reference nam_ may dangle once the manager is gone.
void PageRequest::drop()
{
    deadline_.stop();
    refusedPending_ = false;
    ++generation_;
    if (const quint64 id = std::exchange(lean_, 0); id && namAlive_)
        LeanHttpClient::of(*namAlive_).abort(id);
}

int PageRequest::timeoutOf(const QString& seconds)
{
    bool ok = false;
    const double s = seconds.trimmed().toDouble(&ok);
    if (!ok)
        return 30000;
    // "2.5" gives 2500 and "-1" gives 0, which begin() takes as no deadline. The cap of one day,
    // 86400000 ms, keeps the product within an int.
    return s <= 0 ? 0 : int(qMin(s, 86400.0) * 1000);
}

void PageRequest::start(const QString& address, int timeoutMs, qint64 maxBytes, const QString& referer)
{
    follows_ = true;
    begin(address, timeoutMs, maxBytes, referer);
}

void PageRequest::probe(const QString& address, int timeoutMs)
{
    follows_ = false;
    begin(address, timeoutMs, SizeCap::Page, QString());
}

void PageRequest::begin(const QString& address, int timeoutMs, qint64 maxBytes, const QString& referer)
{
    drop();
    maxBytes_ = maxBytes;
    const QString trimmed = address.trimmed();
    const QUrl url(trimmed);
    if (!HttpFetcher::isWebAddress(trimmed) || !url.isValid() || url.host().isEmpty()) {
        refusedPending_ = true;
        const quint64 generation = generation_;
        QMetaObject::invokeMethod(
            this,
            [this, generation, trimmed] {
                // A start() or cancel() made before this queued call runs has raised generation_,
                // so the old refusal stays silent.
                if (generation != generation_ || !refusedPending_)
                    return;
                FetchResult r;
                r.failed = true;
                r.errorText = QStringLiteral("无效的网址：") + trimmed;
                end(r);
            },
            Qt::QueuedConnection);
        return;
    }
    referer_ = !sendsReferer_ || !follows_ ? QString() : referer.isEmpty() ? trimmed : referer;
    redirects_ = 0;
    movedTo_.clear();
    movedForNow_ = false;
    ask(url);
    // One deadline covers the whole chain, since ask() never restarts it for a later hop.
    if (timeoutMs > 0)
        deadline_.start(timeoutMs);
}

const HttpRoute& PageRequest::route(const QUrl& url)
{
    // The system's proxy lookup is not cheap and a parallel slot asks one host over and over: the answer for a host
    // holds as long as this request object, a slot's for its run.
    const QString key =
        url.scheme() + QLatin1String("://") + url.host() + QLatin1Char(':') + QString::number(url.port());
    auto it = routes_.constFind(key);
    if (it == routes_.constEnd())
        it = routes_.insert(key, HttpRoute::of(url));
    return *it;
}

void PageRequest::ask(const QUrl& url)
{
    url_ = url;
    const quint64 generation = generation_;
    lean_ = LeanHttpClient::of(nam_).get(
        url, referer_, maxBytes_,
        [this, generation](LeanHttpClient::Answer a) {
            if (generation != generation_)
                return;
            lean_ = 0;
            if (a.redirectTo.isValid() && follows_) {
                redirect(a.redirectTo, a.redirectStatus);
            } else if (a.redirectTo.isValid()) {
                FetchResult r; // the probe's answer: where the site sends the request
                r.httpStatus = a.redirectStatus;
                r.location = a.redirectTo.toString();
                r.finalUrl = url_.toString();
                end(r);
            } else {
                end(std::move(a.result));
            }
        },
        route(url));
}

// After 301 to A, 302 to B and 301 to C, movedTo_ stays A, because the 302 sets movedForNow_ for
// the rest of the chain.
void PageRequest::redirect(const QUrl& target, int status)
{
    // A page has moved for good only while every hop to it was permanent: that address is the one to keep.
    if ((status == 301 || status == 308) && !movedForNow_)
        movedTo_ = target.toString();
    else
        movedForNow_ = true;
    // The tenth redirect is still followed; the eleventh ends the fetch.
    if (++redirects_ > kMaxRedirects) {
        FetchResult r;
        r.failed = true;
        r.networkError = int(QNetworkReply::TooManyRedirectsError);
        r.replyError = QStringLiteral("Too many redirects");
        r.finalUrl = target.toString();
        end(r);
        return;
    }
    ask(target); // under the same time-out
}

void PageRequest::stop()
{
    if (!isRunning())
        return;
    FetchResult r;
    r.stopped = true;
    r.finalUrl = url_.toString();
    end(r);
}

void PageRequest::end(FetchResult result)
{
    if (redirects_ > 0) {
        result.redirected = true;
        result.movedTo = movedTo_;
    }
    // Dropping before the signal makes isRunning() false for the receivers, so a slot may start
    // the next fetch on this object from inside finished().
    drop();
    emit finished(result);
}

} // namespace update
