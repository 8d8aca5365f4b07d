/*
 * Fetches web pages and local files and turns each outcome into one FetchResult. fetch() hands a
 * local path to the file reader and a web address, probed first when it matches a redirect
 * pattern, to a PageRequest; HttpGetBytes() wraps it and copies the outcome into the shared
 * FetchState. The calls look synchronous: waitUntil() runs a TaskLoop until the answer, the
 * deadline or the stop flag ends it, and running loops are listed in loops_ so that requestStop()
 * can end them. Size capping, result reading and both halves of the probe use no members of the
 * fetcher.
 */
#include "core/platform/httpfetcher.h"

#include "core/platform/fetchfailure.h"
#include "core/platform/pagerequest.h"

#include "core/programcontext.h"
#include "core/task.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <optional>

namespace update {

namespace {

// The lean client sends this too, through userAgent(), so a site sees the same browser on probes
// and page requests.
const char* const kUserAgent =
    "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36";
constexpr int kMaxRedirects = 10;
constexpr int kProbeTransferTimeoutMs = 5000;
constexpr int kProbeTimeoutMs = 40000;

// Marks an abort as caused by the size cap; without it the reply would only show a cancelled
// operation.
const char* const kTooLargeProperty = "pelvoraTooLarge";

} // namespace

// Both counts are tested: an announced length over the cap ends the download at once, while an
// unknown length (total is -1) leaves the bytes received to decide.
void HttpFetcher::capSize(QNetworkReply* reply, qint64 maxBytes)
{
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maxBytes](qint64 received, qint64 total) {
        if ((received > maxBytes || total > maxBytes) && !reply->property(kTooLargeProperty).toBool()) {
            // Set before abort(), which emits finished() itself: a handler running at that moment
            // must already find exceededSizeCap() true.
            reply->setProperty(kTooLargeProperty, true);
            reply->abort();
        }
    });
}

bool HttpFetcher::exceededSizeCap(const QNetworkReply* reply)
{
    return reply && reply->property(kTooLargeProperty).toBool();
}

// The wording is also a key: HttpGetBytes() compares against it and FetchFailure recognises its
// first and last words, so the three change together. Whole megabytes are shown: 5242880 bytes
// gives 5.
QString HttpFetcher::sizeCapMessage(qint64 maxBytes)
{
    return QStringLiteral("网页内容超过 %1 MB，已停止下载").arg(maxBytes / (1024 * 1024));
}

HttpFetcher::HttpFetcher(core::ProgramContext& ctx, FetchState& state, QNetworkAccessManager& nam,
                         const SiteHosts& hosts)
    : ctx_(ctx), state_(state), nam_(nam), hosts_(hosts)
{}

HttpFetcher::~HttpFetcher() = default;

QNetworkRequest HttpFetcher::buildRequest(const QUrl& url, const QString& referer)
{
    QNetworkRequest req(url);
    if (!referer.isEmpty())
        req.setRawHeader("Referer", referer.toUtf8());
    req.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(kUserAgent));
    // Followed without a guard: Qt goes only to http and https, and never from https down to http.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // Beyond this count Qt ends with TooManyRedirectsError, which FetchFailure reports as a
    // redirect loop.
    req.setMaximumRedirectsAllowed(kMaxRedirects);
    return req;
}

const char* HttpFetcher::userAgent()
{
    return kUserAgent;
}

bool HttpFetcher::isWebAddress(const QString& url)
{
    const QString t = url.trimmed();
    return t.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           t.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// A page's relative link must be made absolute before it comes here: "/book/1.html" counts as a
// file path.
bool HttpFetcher::isLocalPath(const QString& url)
{
    const QString t = url.trimmed();
    return t.startsWith(QLatin1Char('/')) || t.startsWith(QLatin1String("file:"), Qt::CaseInsensitive);
}

// Only the file: form is decoded by QUrl; a plain path keeps a "%20" in its name as those three
// characters.
QString HttpFetcher::localFilePath(const QString& url)
{
    const QString t = url.trimmed();
    if (t.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return QUrl(t).toLocalFile();
    return t;
}

// Quotes of either kind are removed: text/html; charset="GBK" gives GBK. Empty when no charset is
// named.
QString HttpFetcher::charsetOfContentType(const QString& contentType)
{
    const int at = contentType.lastIndexOf(QLatin1String("charset="), -1, Qt::CaseInsensitive);
    if (at < 0)
        return QString();
    QString cs = contentType.mid(at + 8).trimmed();
    cs.remove(QLatin1Char('"'));
    cs.remove(QLatin1Char('\''));
    return cs.trimmed();
}

// The setting is text in seconds: "2.5" gives 2500, and text that is no number gives 30000. The
// cap of one day keeps the product (86400000) within an int.
int HttpFetcher::timeoutMilliseconds() const
{
    bool ok = false;
    const double secs = ctx_.settings.NovelConnTimeOut.trimmed().toDouble(&ok);
    if (!ok)
        return 30000;
    return secs <= 0 ? 0 : int(qMin(secs, 86400.0) * 1000);
}

void HttpFetcher::requestStop()
{
    // The flag goes up before the loops quit, so a woken wait finds it and ends as Stopped. Waits
    // do not clear it: later ones end at once until it is reset.
    state_.bIsStop = true;
    for (core::TaskLoop* loop : std::as_const(loops_))
        loop->quit();
}

// The reply must outlive the wait, since isFinished() is asked again after the loop has ended.
HttpFetcher::WaitEnd HttpFetcher::wait(QNetworkReply* reply, int timeoutMs)
{
    return waitUntil([reply] { return reply->isFinished(); },
                     [reply](core::TaskLoop& loop) {
                         QObject::connect(reply, &QNetworkReply::finished, &loop, &core::TaskLoop::quit);
                     },
                     timeoutMs);
}

// The done() test decides the outcome, not whatever made the loop quit: an answer that arrives
// together with the deadline or a stop still counts as Finished.
HttpFetcher::WaitEnd HttpFetcher::waitUntil(const std::function<bool()>& done,
                                            const std::function<void(core::TaskLoop&)>& quitWhenDone, int timeoutMs)
{
    // Only this fetch, the time-out and Stop end the wait: how another fetch ended is no concern of this one.
    if (done())
        return WaitEnd::Finished;
    if (state_.bIsStop)
        return WaitEnd::Stopped;

    // In a task the wait gives the thread back to its event loop; elsewhere it turns a local one.
    core::TaskLoop loop;
    const bool suspends = core::TaskLoop::suspends();
    // A pointer to a local object: it must be taken out again before this method returns, or
    // requestStop() would quit a dead loop.
    loops_.append(&loop);
    bool timedOut = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    // Besides yielding, this tick notices a stop flag that was set without requestStop(), which no
    // loop is told about.
    QTimer turn;
    QObject::connect(&turn, &QTimer::timeout, &loop, [&] {
        if (!suspends)
            ctx_.yieldEvents(); // a suspended task's thread turns its own loop already
        if (state_.bIsStop)
            loop.quit();
    });
    quitWhenDone(loop);
    // A time-out of 0 fires on the loop's first turn; it does not mean waiting without limit.
    deadline.start(timeoutMs);
    turn.start(turnMs_);
    loop.exec();
    loops_.removeOne(&loop);

    if (done())
        return WaitEnd::Finished;
    if (state_.bIsStop)
        return WaitEnd::Stopped;
    // A loop that ended with no answer, no flag and no deadline is taken as stopped.
    return timedOut ? WaitEnd::TimedOut : WaitEnd::Stopped;
}

void HttpFetcher::setLocalFolder(const QString& folder)
{
    // An empty folder stays empty, and readLocalFile() then reads nothing.
    localFolder_ = folder.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

FetchResult HttpFetcher::readLocal(const QString& url, qint64 maxBytes)
{
    return readLocalFile(url, localFolder_, maxBytes);
}

// Failures go into errorText, which FetchFailure shows to the user as it stands.
FetchResult HttpFetcher::readLocalFile(const QString& url, const QString& folder, qint64 maxBytes)
{
    FetchResult r;
    const QString path = QDir::cleanPath(QFileInfo(localFilePath(url)).absoluteFilePath());
    // Canonical paths have links and ".." resolved, so a link inside the folder that points
    // elsewhere is judged by its target. The result is empty when the file does not exist.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const QString root = QFileInfo(folder).canonicalFilePath();
    // The added slash keeps sibling folders out: with root /books/a, /books/ab/1.html does not
    // match, while /books/a/sub/1.html does.
    const bool inside = !folder.isEmpty() && !root.isEmpty() && !canonical.isEmpty() &&
                        canonical.startsWith(root + QLatin1Char('/'));
    QFile f(canonical);
    if (canonical.isEmpty() || !f.open(QIODevice::ReadOnly)) {
        r.failed = true;
        r.errorText = QStringLiteral("文件没有找到：") + path;
        return r;
    }
    if (!inside) {
        // Only the files beside a local contents page are read: an address from a page never reads others.
        r.failed = true;
        r.errorText = QStringLiteral("只读取目录页所在文件夹中的文件：") + path;
        return r;
    }
    // Tested before reading, so an oversized file fails whole instead of giving a cut page; a file
    // of exactly maxBytes passes.
    if (f.size() > maxBytes) {
        r.failed = true;
        r.errorText = sizeCapMessage(maxBytes);
        return r;
    }
    // The page names its own charset; a local file has no Content-Type.
    r.bytes = f.read(maxBytes);
    r.finalUrl = QUrl::fromLocalFile(canonical).toString();
    return r;
}

// Empty patterns are skipped because contains() is true for an empty string, which would send each
// address through the probe.
bool HttpFetcher::matchesRedirectPattern(const QString& url, bool includeFeed) const
{
    for (const QString& p : hosts_.RedirectPatterns)
        if (!p.isEmpty() && url.contains(p))
            return true;
    return includeFeed && !hosts_.FeedRedirectPattern.isEmpty() && url.contains(hosts_.FeedRedirectPattern);
}

FetchResult HttpFetcher::resultOf(QNetworkReply* reply, qint64 maxBytes)
{
    FetchResult r;
    if (!reply) {
        r.failed = true;
        return r;
    }
    r.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.contentType = QString::fromLatin1(reply->rawHeader("Content-Type"));
    r.charset = charsetOfContentType(r.contentType);
    r.finalUrl = reply->url().toString();
    // Comes before the error test: the cap's own abort leaves a cancellation error on the reply
    // that would hide the real reason.
    if (exceededSizeCap(reply)) {
        r.failed = true;
        r.errorText = sizeCapMessage(maxBytes);
    } else if (reply->error() != QNetworkReply::NoError) {
        r.failed = true;
        r.replyError = reply->errorString();
        r.networkError = int(reply->error());
    } else if (r.httpStatus < 200 || r.httpStatus >= 300) {
        r.failed = true;
        r.replyError =
            QStringLiteral("HTTP %1 %2")
                .arg(r.httpStatus)
                .arg(QString::fromLatin1(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray()));
    } else {
        // Reading empties the reply, so a second call for the same reply would give no bytes.
        r.bytes = reply->readAll();
    }
    return r;
}

void HttpFetcher::discard(QNetworkReply* reply, const QObject* receiver)
{
    if (!reply)
        return;
    // Disconnected before abort(), which emits finished(): the receiver would otherwise be called
    // for a reply it has given up.
    if (receiver)
        QObject::disconnect(reply, nullptr, receiver, nullptr);
    if (reply->isRunning())
        reply->abort(); // closes the connection now: an answer that never ends holds no socket
    // Deleted later, not here, because the caller may be running inside one of the reply's own
    // signals.
    reply->deleteLater();
}

QString HttpFetcher::failureText(const FetchResult& result)
{
    return FetchFailure::of(result).text();
}

FetchResult HttpFetcher::awaitAnswer(PageRequest& request, const std::optional<FetchResult>& answer, int timeoutMs)
{
    FetchResult r;
    const WaitEnd end = waitUntil([&answer] { return answer.has_value(); },
                                  [&request](core::TaskLoop& loop) {
                                      QObject::connect(&request, &PageRequest::finished, &loop, &core::TaskLoop::quit);
                                  },
                                  timeoutMs);
    if (end == WaitEnd::Finished && answer) {
        r = *answer;
    } else if (end == WaitEnd::TimedOut) {
        r.timedOut = true;
    } else {
        r.stopped = true;
    }
    return r;
}

FetchResult HttpFetcher::fetch(const QString& url, qint64 maxBytes)
{
    if (isLocalPath(url))
        return readLocal(url, maxBytes);

    FetchResult r;
    QString address = url;
    // A probe that finds no target gives an empty address, which fails the check below; the
    // message then names the address asked for.
    if (matchesRedirectPattern(url, false))
        address = GetJumpUrl(url);
    const QUrl target(address.trimmed());
    if (!isWebAddress(address) || !target.isValid() || target.host().isEmpty()) {
        r.failed = true;
        r.errorText = QStringLiteral("无效的网址：") + url;
        return r;
    }

    // The program's one request, as every other fetch makes it: a plain-http address goes over the strict reader.
    PageRequest request(nam_);
    std::optional<FetchResult> answer;
    // Connected before start() and before the wait's own connection, so the answer is stored by
    // the time the loop is told to quit.
    QObject::connect(&request, &PageRequest::finished, &request, [&answer](const FetchResult& got) { answer = got; });
    request.start(address.trimmed(), 0, maxBytes, address.trimmed());
    return awaitAnswer(request, answer, timeoutMilliseconds());
}

// Failure, stop and an empty page all return an empty array; the caller tells them apart through
// state_.failure. Success does not reset bIsGetFail, so an earlier failure stays marked until the
// caller clears it.
QByteArray HttpFetcher::HttpGetBytes(const QString& url, qint64 maxBytes)
{
    const FetchResult r = fetch(url, maxBytes);
    state_.failReason = r.errorText == sizeCapMessage(maxBytes) ? r.errorText : QString();
    state_.failText.clear();
    state_.failure = FetchFailure::of(r);
    state_.finalUrl = r.ok() && r.redirected ? r.finalUrl : QString();
    state_.movedTo = r.ok() ? r.movedTo : QString();
    state_.contentType = r.ok() ? r.contentType : QString();
    // A stop is not a failed fetch: it leaves bIsGetFail and CurCharset untouched.
    if (r.stopped)
        return QByteArray();
    if (!r.ok()) {
        state_.bIsGetFail = true;
        state_.failText = state_.failure.text();
        return QByteArray();
    }
    // A charset in the header wins. Without one the last charset is cleared, except for these two
    // bare types, which keep the one already set.
    const QString lower = r.contentType.trimmed().toLower();
    if (!r.charset.isEmpty())
        state_.CurCharset = r.charset;
    else if (lower != QLatin1String("text/plain") && lower != QLatin1String("application/x-javascript"))
        state_.CurCharset.clear();
    return r.bytes;
}

// Null when the address cannot be probed. Redirects are not followed, since the Location header is
// what is wanted; the caller hands the reply to discard().
QNetworkReply* HttpFetcher::startJumpProbe(QNetworkAccessManager& nam, const QString& url)
{
    const QString address = url.trimmed();
    if (!isWebAddress(address))
        return nullptr;
    const QUrl target(address);
    if (!target.isValid() || target.host().isEmpty())
        return nullptr;
    QNetworkRequest req(target);
    req.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(kUserAgent));
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // This limits a stall in the transfer; the limit for the whole probe is the caller's wait.
    req.setTransferTimeout(kProbeTransferTimeoutMs);
    return nam.get(req);
}

QString HttpFetcher::jumpTargetOf(QNetworkReply* reply, const QString& url, const JumpRules& rules)
{
    if (!reply)
        return QString();
    const QString address = url.trimmed();
    const QUrl target(address);
    QString result;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 200 || status == 301 || status == 302) {
        result = QString::fromUtf8(reply->rawHeader("Location")).trimmed();
        if (result.isEmpty() && !rules.scriptSite.isEmpty() && address.contains(rules.scriptSite)) {
            const QString text = QString::fromUtf8(reply->readAll());
            const int at = text.indexOf(QLatin1String("location=\""), 0, Qt::CaseInsensitive);
            if (at >= 0) {
                // Skips the 10 characters of location=" and reads up to the closing quote, or to
                // the end of the text when there is none.
                const int from = at + 10;
                const int to = text.indexOf(QLatin1Char('"'), from);
                result = (to < 0 ? text.mid(from) : text.mid(from, to - from)).trimmed();
            }
        }
        // A relative Location names a page of the probed site.
        if (!result.isEmpty() && !isWebAddress(result) && !result.contains(QLatin1Char(':')))
            result = target.resolved(QUrl(result)).toString();
    }
    return result;
}

HttpFetcher::JumpRules HttpFetcher::jumpRules() const
{
    JumpRules rules;
    for (const QString& p : hosts_.RedirectPatterns)
        if (!p.isEmpty())
            rules.patterns.append(p);
    if (!hosts_.FeedRedirectPattern.isEmpty())
        rules.patterns.append(hosts_.FeedRedirectPattern);
    // The index counts in the unfiltered list, so it is looked up there and not in rules.patterns.
    // Out of range it gives an empty string, which turns script reading off in jumpTargetOf().
    rules.scriptSite = hosts_.RedirectPatterns.value(hosts_.ScriptRedirectPatternIndex);
    return rules;
}

int HttpFetcher::probeTimeoutMilliseconds()
{
    return kProbeTimeoutMs;
}

// Relies on jumpRules() having dropped empty patterns; one left in would match each address.
bool HttpFetcher::JumpRules::probes(const QString& url) const
{
    for (const QString& p : patterns)
        if (url.contains(p))
            return true;
    return false;
}

QString HttpFetcher::GetJumpUrl(const QString& url)
{
    QPointer<QNetworkReply> reply = startJumpProbe(nam_, url);
    if (!reply)
        return QString();
    // The probe has its own time-outs and does not mark the page fetch failed.
    const WaitEnd end = wait(reply, probeTimeoutMilliseconds());
    const QString result = end == WaitEnd::Finished ? jumpTargetOf(reply, url, jumpRules()) : QString();
    discard(reply);
    return result;
}

// Unlike fetch(), this includes the feed pattern. A failed probe returns an empty string, not the
// original address.
QString HttpFetcher::GetRealDownUrl(const QString& url)
{
    if (matchesRedirectPattern(url, true))
        return GetJumpUrl(url);
    return url;
}

QString HttpFetcher::CleanDownloadUrl(const QString& url)
{
    QString s = url;
    if (s.contains(QLatin1Char('&')))
        s.replace(QLatin1String("&amp;"), QLatin1String("&"), Qt::CaseInsensitive);
    if (url.contains(QLatin1Char('#')))
        s = s.left(s.indexOf(QLatin1Char('#')));
    return s;
}

} // namespace update
