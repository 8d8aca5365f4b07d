/*
 * Turns an address into a FetchResult, from a local file or over the network, while the calling
 * code simply waits. A fetch first sorts out local paths, then lets a probe replace an address
 * that matches a redirect pattern, and then starts a PageRequest whose answer is awaited in
 * waitUntil. Fetching and probing return their outcome by value; HttpGetBytes is the layer that
 * copies it into the shared FetchState. A stop travels the other way: requestStop raises the flag
 * in that state and wakes the waits listed in loops_. Nothing here lowers the flag again, so until
 * its owner does, a wait whose answer is not already there ends as stopped.
 */
#include "core/net/httpfetcher.h"

#include "core/net/fetchfailure.h"
#include "core/net/leanhttpclient.h"
#include "core/net/pagerequest.h"

#include "core/programcontext.h"
#include "core/tasks/task.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

#include <optional>

namespace update {

namespace {

const char* const kUserAgent =
    "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36";

} // namespace

QString HttpFetcher::sizeCapMessage(qint64 maxBytes)
{
    // Whole megabytes, rounded down: a cap of 1572864 bytes reads as 1 MB. HttpGetBytes recognises
    // a size failure by comparing against this exact text, so it must be built from the same
    // maxBytes on both sides.
    return QStringLiteral("网页内容超过 %1 MB，已停止下载").arg(maxBytes / (1024 * 1024));
}

HttpFetcher::HttpFetcher(core::ProgramContext& ctx, FetchState& state, QNetworkAccessManager& nam,
                         const SiteHosts& hosts)
    : ctx_(ctx), state_(state), nam_(nam), hosts_(hosts)
{}

HttpFetcher::~HttpFetcher() = default;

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

bool HttpFetcher::isLocalPath(const QString& url)
{
    const QString t = url.trimmed();
    // A single leading slash is enough, so "//host/page" counts as local too; such an address has
    // to be made absolute before it is fetched.
    return t.startsWith(QLatin1Char('/')) || t.startsWith(QLatin1String("file:"), Qt::CaseInsensitive);
}

QString HttpFetcher::localFilePath(const QString& url)
{
    const QString t = url.trimmed();
    if (t.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return QUrl(t).toLocalFile();
    return t;
}

QString HttpFetcher::charsetOfContentType(const QString& contentType)
{
    const int at = contentType.lastIndexOf(QLatin1String("charset="), -1, Qt::CaseInsensitive);
    if (at < 0)
        return QString();
    // 8 is the length of "charset=". The quotes go before the last trim, so a value such as
    // charset=" gbk " still comes out as gbk.
    QString cs = contentType.mid(at + 8).trimmed();
    cs.remove(QLatin1Char('"'));
    cs.remove(QLatin1Char('\''));
    return cs.trimmed();
}

int HttpFetcher::timeoutMilliseconds() const
{
    bool ok = false;
    // Seconds, fractions allowed: "2.5" gives 2500. Text that is no number, empty included, falls
    // back to 30 seconds. The cap of one day gives 86400000, which still fits an int.
    const double secs = ctx_.settings.NovelConnTimeOut.trimmed().toDouble(&ok);
    if (!ok)
        return 30000;
    return secs <= 0 ? 0 : int(qMin(secs, 86400.0) * 1000);
}

void HttpFetcher::requestStop()
{
    // The flag is set before the loops are woken, because waitUntil reads it after its loop
    // returns to tell a stop from other endings.
    state_.bIsStop = true;
    for (core::TaskLoop* loop : std::as_const(loops_))
        loop->quit();
}

// The answer is tested before the stop flag, here and again after the loop, so a fetch that is
// already complete is not thrown away by a late stop. The first test also catches a request that
// finished before quitWhenDone was connected: its signal would not come again and the wait would
// run to the deadline.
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
    loops_.append(&loop);
    bool timedOut = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    // A repeating tick beside the direct wake-up of requestStop: it notices a stop flag that was
    // set on the state without going through that method, and keeps the program's events turning
    // when the wait is not a suspended task.
    QTimer turn;
    QObject::connect(&turn, &QTimer::timeout, &loop, [&] {
        if (!suspends)
            ctx_.yieldEvents(); // a suspended task's thread turns its own loop already
        if (state_.bIsStop)
            loop.quit();
    });
    quitWhenDone(loop);
    deadline.start(timeoutMs);
    turn.start(turnMs_);
    loop.exec();
    // The list holds the address of a local object, so it must be taken out before this function
    // returns, or a later requestStop would call into a dead loop.
    loops_.removeOne(&loop);

    if (done())
        return WaitEnd::Finished;
    if (state_.bIsStop)
        return WaitEnd::Stopped;
    // A loop that ended with no answer, no stop flag and no deadline was quit by something else;
    // it is reported as a stop, not as a time-out.
    return timedOut ? WaitEnd::TimedOut : WaitEnd::Stopped;
}

void HttpFetcher::setLocalFolder(const QString& folder)
{
    // A relative folder is fixed against the current directory now, so a later change of directory
    // does not move it. An empty one stays empty, and readLocalFile then refuses each file.
    localFolder_ = folder.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

FetchResult HttpFetcher::readLocal(const QString& url, qint64 maxBytes)
{
    return readLocalFile(url, localFolder_, maxBytes);
}

FetchResult HttpFetcher::readLocalFile(const QString& url, const QString& folder, qint64 maxBytes)
{
    FetchResult r;
    const QString path = QDir::cleanPath(QFileInfo(localFilePath(url)).absoluteFilePath());
    // The canonical form resolves links and "..", and is empty for a file that does not exist.
    // Comparing canonical forms means a link inside the folder that points elsewhere counts as
    // outside. The slash added to the root matters: without it "/books/ab/1.html" would pass as
    // lying in "/books/a".
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const QString root = QFileInfo(folder).canonicalFilePath();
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
    if (f.size() > maxBytes) {
        r.failed = true;
        r.errorText = sizeCapMessage(maxBytes);
        return r;
    }
    // The page names its own charset; a local file has no Content-Type.
    r.bytes = f.read(maxBytes);
    // Left without the redirected flag, so HttpGetBytes does not pass this address on as a
    // redirect's end.
    r.finalUrl = QUrl::fromLocalFile(canonical).toString();
    return r;
}

bool HttpFetcher::matchesRedirectPattern(const QString& url, bool includeFeed) const
{
    // Empty patterns must be skipped: contains() is true for an empty string, and each address
    // would then be probed.
    for (const QString& p : hosts_.RedirectPatterns)
        if (!p.isEmpty() && url.contains(p))
            return true;
    return includeFeed && !hosts_.FeedRedirectPattern.isEmpty() && url.contains(hosts_.FeedRedirectPattern);
}

QString HttpFetcher::failureText(const FetchResult& result)
{
    return FetchFailure::of(result).text();
}

FetchResult HttpFetcher::awaitAnswer(PageRequest& request, const std::optional<FetchResult>& answer, int timeoutMs)
{
    FetchResult r;
    // The caller owns both the request and the answer slot, and they must outlive this call. On a
    // time-out or stop the result carries just that flag, with status 0 and no body.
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
    const bool probed = matchesRedirectPattern(url, false);
    if (probed) {
        // The probe's failure is the fetch's: said in its own words, never as the address it could not resolve.
        Jump jump = probeJump(url);
        // Covers a stop or time-out during the probe as well. Probe and page each get the full
        // time-out, so with 30 seconds set a probed fetch can wait up to 60.
        if (!jump.ok())
            return jump.failure;
        address = jump.target;
    }
    const QUrl target(address.trimmed());
    if (!isWebAddress(address) || !target.isValid() || target.host().isEmpty()) {
        r.failed = true;
        r.errorText = QStringLiteral("无效的网址：") + address;
        return r;
    }

    // The program's one request, as every other fetch makes it: a plain-http address goes over the strict reader.
    PageRequest request(nam_);
    std::optional<FetchResult> answer;
    // Connected before start, so an answer delivered during that call is not lost.
    QObject::connect(&request, &PageRequest::finished, &request, [&answer](const FetchResult& got) { answer = got; });
    request.start(address.trimmed(), 0, maxBytes, address.trimmed());
    r = awaitAnswer(request, answer, timeoutMilliseconds());
    // The page is where the probe sent the fetch: its links are read from there.
    if (probed && r.ok())
        r.redirected = true;
    return r;
}

QByteArray HttpFetcher::HttpGetBytes(const QString& url, qint64 maxBytes)
{
    const FetchResult r = fetch(url, maxBytes);
    state_.failReason = r.errorText == sizeCapMessage(maxBytes) ? r.errorText : QString();
    state_.failText.clear();
    // These fields are rewritten on each call so that nothing from an earlier fetch lingers.
    // bIsGetFail is different: it is raised on failure and left as it was on success or on a stop.
    state_.failure = FetchFailure::of(r);
    state_.finalUrl = r.ok() && r.redirected ? r.finalUrl : QString();
    state_.movedTo = r.ok() ? r.movedTo : QString();
    state_.contentType = r.ok() ? r.contentType : QString();
    if (r.stopped)
        return QByteArray();
    if (!r.ok()) {
        state_.bIsGetFail = true;
        state_.failText = state_.failure.text();
        return QByteArray();
    }
    // A bare text/plain or script type that names no charset keeps the previous one: after a gbk
    // page, such an answer leaves gbk in place, while a text/html without charset clears it.
    const QString lower = r.contentType.trimmed().toLower();
    if (!r.charset.isEmpty())
        state_.CurCharset = r.charset;
    else if (lower != QLatin1String("text/plain") && lower != QLatin1String("application/x-javascript"))
        state_.CurCharset.clear();
    return r.bytes;
}

HttpFetcher::JumpRules HttpFetcher::jumpRules() const
{
    JumpRules rules;
    for (const QString& p : hosts_.RedirectPatterns)
        if (!p.isEmpty())
            rules.patterns.append(p);
    if (!hosts_.FeedRedirectPattern.isEmpty())
        rules.patterns.append(hosts_.FeedRedirectPattern);
    // The index counts in the unfiltered list, not in rules.patterns, where empty entries were
    // dropped. An index out of range yields an empty string, which turns the script lookup in
    // jumpOf off.
    rules.scriptSite = hosts_.RedirectPatterns.value(hosts_.ScriptRedirectPatternIndex);
    return rules;
}

bool HttpFetcher::JumpRules::probes(const QString& url) const
{
    for (const QString& p : patterns)
        if (url.contains(p))
            return true;
    return false;
}

HttpFetcher::Jump HttpFetcher::jumpOf(const FetchResult& answer, const QString& url, const JumpRules& rules)
{
    Jump jump;
    if (!answer.ok()) {
        jump.failure = answer;
        return jump;
    }
    const QString address = url.trimmed();
    QString result;
    // A 200 or a redirect names the target; any other answer names none.
    if (answer.httpStatus == 200 || LeanHttpClient::isRedirect(answer.httpStatus)) {
        result = answer.location;
        if (result.isEmpty() && answer.httpStatus == 200 && !rules.scriptSite.isEmpty() &&
            address.contains(rules.scriptSite)) {
            const QString text = QString::fromUtf8(answer.bytes);
            const int at = text.indexOf(QLatin1String("location=\""), 0, Qt::CaseInsensitive);
            if (at >= 0) {
                // 10 is the length of location=" with its quote. A body holding
                // location="/b/2.html" gives /b/2.html, which is then resolved against the probed
                // address; without a closing quote the rest of the body is taken.
                const int from = at + 10;
                const int to = text.indexOf(QLatin1Char('"'), from);
                result = (to < 0 ? text.mid(from) : text.mid(from, to - from)).trimmed();
            }
        }
        // A relative Location names a page of the probed site.
        if (!result.isEmpty() && !isWebAddress(result) && !result.contains(QLatin1Char(':')))
            result = QUrl(address).resolved(QUrl(result)).toString();
    }
    // The answer itself may have been a good one, such as a 200 without a target, so it is marked
    // failed by hand, and its body is dropped lest it pass for the page.
    if (result.isEmpty()) {
        jump.failure = answer;
        jump.failure.failed = true;
        jump.failure.bytes.clear();
        jump.failure.errorText = noJumpTargetText();
        return jump;
    }
    jump.target = result;
    return jump;
}

QString HttpFetcher::noJumpTargetText()
{
    return QStringLiteral("网站没有给出跳转后的网址");
}

HttpFetcher::Jump HttpFetcher::probeJump(const QString& url)
{
    PageRequest request(nam_);
    std::optional<FetchResult> answer;
    QObject::connect(&request, &PageRequest::finished, &request, [&answer](const FetchResult& got) { answer = got; });
    request.probe(url.trimmed(), 0);
    return jumpOf(awaitAnswer(request, answer, timeoutMilliseconds()), url, jumpRules());
}

QString HttpFetcher::GetJumpUrl(const QString& url)
{
    // An empty string means the probe failed; the reason is lost here, and probeJump's result
    // keeps it.
    return probeJump(url).target;
}

HttpFetcher::Jump HttpFetcher::realDownJump(const QString& url)
{
    // Unlike fetch, this also probes addresses matching the feed pattern. One that matches nothing
    // is returned unchanged without touching the network.
    if (matchesRedirectPattern(url, true))
        return probeJump(url);
    Jump jump;
    jump.target = url;
    return jump;
}

QString HttpFetcher::GetRealDownUrl(const QString& url)
{
    return realDownJump(url).target;
}

QString HttpFetcher::CleanDownloadUrl(const QString& url)
{
    QString s = url;
    // For example "p?x=1&amp;y=2#top" becomes "p?x=1&y=2".
    if (s.contains(QLatin1Char('&')))
        s.replace(QLatin1String("&amp;"), QLatin1String("&"), Qt::CaseInsensitive);
    if (url.contains(QLatin1Char('#')))
        s = s.left(s.indexOf(QLatin1Char('#')));
    return s;
}

} // namespace update
