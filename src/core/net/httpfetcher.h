// Stands in for the XML HTTP request object and the redirect probe: page fetches through the program's one request
// (PageRequest, every answer read by the one strict reader) that wait on a local event loop (answer, time-out or
// stop), so the window stays alive and Stop ends the wait at once.
#pragma once

#include "core/net/fetchresult.h"
#include "core/net/fetchstate.h"
#include "core/net/sitehosts.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace core {
class ProgramContext;
class TaskLoop;
} // namespace core

namespace update {

class PageRequest;

// The most an answer may hold, checked while it arrives: generous for real pages, so only a runaway or hostile
// answer is cut off.
struct SizeCap
{
    static constexpr qint64 Page = 64LL * 1024 * 1024;    // contents pages, chapters, search results
    static constexpr qint64 Picture = 32LL * 1024 * 1024; // chapter pictures and covers
    static constexpr qint64 RuleFile = 2LL * 1024 * 1024; // the online rule file
};

class HttpFetcher
{
public:
    // The manager is the program's one QNetworkAccessManager; the state receives the fetch flags.
    HttpFetcher(core::ProgramContext& ctx, FetchState& state, QNetworkAccessManager& nam, const SiteHosts& hosts);
    ~HttpFetcher();
    HttpFetcher(const HttpFetcher&) = delete;
    HttpFetcher& operator=(const HttpFetcher&) = delete;

    // One fetch as a value: the body, the charset its Content-Type named, and how it ended (error, time-out, stop,
    // status >= 400, refused address or redirect, answer over `maxBytes`). It reads and writes no flag of the state
    // but the stop request. An address of a redirecting site is first resolved with GetJumpUrl. A local path
    // ("/..." or "file:") inside the local folder is read from disk. The request is a PageRequest's: a plain-http
    // answer is read by the strict reader, as the parallel slots read theirs.
    FetchResult fetch(const QString& url, qint64 maxBytes = SizeCap::Page);

    // fetch() for the routines that read the state's flags: the body, or empty. Sets bIsGetFail on failure (never
    // clears it), failReason, failText, and CurCharset from the Content-Type (a script or plain text without a charset
    // keeps the page's).
    QByteArray HttpGetBytes(const QString& url, qint64 maxBytes = SizeCap::Page);

    // The user's words for why a fetch failed: not found (a status of 400 or above), no answer (time-out, refused,
    // network error), or its own error text. "请查看网络连接" only where the network is the cause.
    static QString failureText(const FetchResult& result);

    // What the redirect probe needs, as a value for fetches on another thread: the seven patterns and the site that
    // answers with a script.
    struct JumpRules
    {
        QStringList patterns;
        QString scriptSite;
        // True for an address GetRealDownUrl probes first.
        bool probes(const QString& url) const;
    };
    JumpRules jumpRules() const;

    // Where the redirect probe sends a fetch: the target, or why there is none, in the words of any fetch (the
    // probe's own failure, or an answer that named no target). No address the program made up is in them.
    struct Jump
    {
        QString target;
        FetchResult failure; // set when there is no target
        bool ok() const { return !target.isEmpty(); }
    };
    // Reads the probe's answer (PageRequest::probe): the target of a redirect or of a 200's Location, made absolute;
    // for the site that answers with a script, the address its script sets.
    static Jump jumpOf(const FetchResult& answer, const QString& url, const JumpRules& rules);
    // The failure of a probe whose answer named no target.
    static QString noJumpTargetText();
    // Asks the probe of the address and waits for its answer, the fetch's time-out or Stop. Never follows it.
    Jump probeJump(const QString& url);

    // The target of a redirect (probeJump's), or empty.
    QString GetJumpUrl(const QString& url);

    // GetJumpUrl(url) for the addresses of the redirecting sites (all seven patterns), else the address itself.
    QString GetRealDownUrl(const QString& url);
    // GetRealDownUrl as a Jump: the address itself when it is no redirecting site's.
    Jump realDownJump(const QString& url);

    // Every "&amp;" (any case) becomes "&"; the address is cut before its first "#".
    static QString CleanDownloadUrl(const QString& url);

    // Sets the stop flag and ends every wait in progress now (a flag set directly is seen at the next turn).
    void requestStop();

    // The folder of a local contents page: local paths are read only inside it (none set: no local reads), so an
    // address taken from a page or a feed never reads other files of the machine.
    void setLocalFolder(const QString& folder);
    QString localFolder() const { return localFolder_; }

    // The message of an answer cut off at its cap.
    static QString sizeCapMessage(qint64 maxBytes);
    // The User-Agent every fetch sends.
    static const char* userAgent();
    // True for an http or https address.
    static bool isWebAddress(const QString& url);
    // True for a contents address that names a local file: an absolute path or a file: address.
    static bool isLocalPath(const QString& url);
    // The file a local contents address names.
    static QString localFilePath(const QString& url);
    // The bytes of a local address, read only inside `folder` (an empty folder reads nothing); a failed read says
    // why (missing, outside the folder, over `maxBytes`).
    static FetchResult readLocalFile(const QString& url, const QString& folder, qint64 maxBytes = SizeCap::Page);
    // The charset a Content-Type names (text after the last "charset=", quotes and blanks dropped).
    static QString charsetOfContentType(const QString& contentType);

    // How often the wait looks at the stop flag and calls the yield hook.
    void setTurnMilliseconds(int ms) { turnMs_ = ms; }
    int timeoutMilliseconds() const;

private:
    enum class WaitEnd { Finished, Stopped, TimedOut };
    // Turns the loop until done() (quitWhenDone connects what ends it), the time-out or Stop.
    WaitEnd waitUntil(const std::function<bool()>& done, const std::function<void(core::TaskLoop&)>& quitWhenDone,
                      int timeoutMs);
    bool matchesRedirectPattern(const QString& url, bool includeFeed) const;
    FetchResult readLocal(const QString& url, qint64 maxBytes);

    // The answer of a request started with `answer` connected to its end: waits for it, the time-out or Stop.
    FetchResult awaitAnswer(PageRequest& request, const std::optional<FetchResult>& answer, int timeoutMs);

    core::ProgramContext& ctx_;
    FetchState& state_;
    QNetworkAccessManager& nam_;
    const SiteHosts& hosts_;
    int turnMs_ = 50;
    QList<core::TaskLoop*> loops_;
    QString localFolder_;
};

} // namespace update
