/*
 * Runs one page download at a time and reports its outcome through the finished signal. A
 * completed reply, the deadline, a stop and a refused address each build a FetchResult and meet in
 * end(), which clears the request before it emits. A new start drops whatever is under way, and
 * that earlier request then reports nothing.
 */
#include "core/platform/pagerequest.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

namespace update {

PageRequest::PageRequest(QNetworkAccessManager& nam, QObject* parent) : QObject(parent), nam_(nam)
{
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] {
        FetchResult r;
        r.timedOut = true;
        r.errorText = QStringLiteral("连接超时");
        if (reply_)
            r.finalUrl = reply_->url().toString();
        end(r);
    });
}

PageRequest::~PageRequest()
{
    drop();
}

void PageRequest::drop()
{
    deadline_.stop();
    refusedPending_ = false;
    // A refusal still queued in the event loop sees the changed number and gives up.
    ++generation_;
    if (QNetworkReply* reply = reply_.data()) {
        reply_.clear();
        // abort() can emit finished at once, so the connection goes first; otherwise end() would
        // run from inside this call.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

int PageRequest::timeoutOf(const QString& seconds)
{
    bool ok = false;
    const double s = seconds.trimmed().toDouble(&ok);
    if (!ok)
        return 30000;
    // Zero or less gives 0, for which start() arms no timer; "2.5" gives 2500, and the one-day
    // cap, 86400000 ms, still fits an int.
    return s <= 0 ? 0 : int(qMin(s, 86400.0) * 1000);
}

void PageRequest::start(const QString& address, int timeoutMs, qint64 maxBytes, const QString& referer)
{
    drop();
    maxBytes_ = maxBytes;
    const QString trimmed = address.trimmed();
    const QUrl url(trimmed);
    if (!HttpFetcher::isWebAddress(trimmed) || !url.isValid() || url.host().isEmpty()) {
        refusedPending_ = true;
        const quint64 generation = generation_;
        // Queued, so that finished is not emitted while the caller is still inside start().
        QMetaObject::invokeMethod(
            this,
            [this, generation, trimmed] {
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
    const QString from = !sendsReferer_ ? QString() : referer.isEmpty() ? trimmed : referer;
    reply_ = HttpFetcher::startGet(nam_, url, from, maxBytes);
    connect(reply_.data(), &QNetworkReply::finished, this,
            [this] { end(HttpFetcher::resultOf(reply_.data(), maxBytes_)); });
    if (timeoutMs > 0)
        deadline_.start(timeoutMs);
}

void PageRequest::stop()
{
    if (!isRunning())
        return;
    FetchResult r;
    r.stopped = true;
    if (reply_)
        r.finalUrl = reply_->url().toString();
    end(r);
}

void PageRequest::end(FetchResult result)
{
    // Dropping before the signal lets a slot call start() without its new request being cancelled
    // here.
    drop();
    emit finished(result);
}

} // namespace update
