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
    ++generation_;
    if (QNetworkReply* reply = reply_.data()) {
        reply_.clear();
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
    reply_ = HttpFetcher::startGet(nam_, url, referer.isEmpty() ? trimmed : referer, maxBytes);
    connect(reply_.data(), &QNetworkReply::finished, this, [this] { end(resultOf(reply_.data(), maxBytes_)); });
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
    drop();
    emit finished(result);
}

FetchResult PageRequest::resultOf(QNetworkReply* reply, qint64 maxBytes)
{
    FetchResult r;
    if (!reply) {
        r.failed = true;
        return r;
    }
    r.finalUrl = reply->url().toString();
    r.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.contentType = QString::fromLatin1(reply->rawHeader("Content-Type"));
    r.charset = HttpFetcher::charsetOfContentType(r.contentType);
    if (HttpFetcher::exceededSizeCap(reply)) {
        r.failed = true;
        r.errorText = HttpFetcher::sizeCapMessage(maxBytes);
    } else if (reply->error() != QNetworkReply::NoError) {
        r.failed = true;
        r.errorText = reply->errorString();
    } else if (r.httpStatus < 200 || r.httpStatus >= 300) {
        r.failed = true;
        r.errorText =
            QStringLiteral("HTTP %1 %2")
                .arg(r.httpStatus)
                .arg(QString::fromLatin1(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray()));
    } else {
        r.bytes = reply->readAll();
    }
    return r;
}

} // namespace update
