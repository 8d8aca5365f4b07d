// The online rule update: fetches the rule file from the rule-update server (the program's request, answering by
// a signal) and reads it from memory, so a downloaded file is only ever data that must parse as rule sets before
// anything is merged.
#pragma once

#include "core/net/fetchresult.h"
#include "core/data/sitesignrecord.h"

#include <QList>
#include <QObject>

class QNetworkAccessManager;
namespace update {
class PageRequest;
}

namespace core {
class ProgramContext;
}

namespace sites {

class RuleUpdate : public QObject
{
    Q_OBJECT
public:
    enum class Outcome {
        Failed,    // no answer, time-out, error status: "更新失败：" and why, in the words of every other fetch
        Stopped,   // the window closed during the fetch: nothing more
        Malformed, // an answer that is no rule file: "更新失败：文件为空或文件格式不对"
        Read,      // rules read: "在线信息下载完毕", then the merge
        TooLarge,  // the answer passed MaxBytes and was cut off while it arrived
        NotText,   // an answer that is no text at all (a picture, compressed or binary bytes)
    };
    // The largest rule file accepted.
    static constexpr qsizetype MaxBytes = 2 * 1024 * 1024;

    RuleUpdate(core::ProgramContext& ctx, QNetworkAccessManager& nam, QObject* parent = nullptr);
    // Starts fetching the rule file; finished() follows once, after this returns.
    void Fetch();
    bool isFetching() const;
    // Ends a fetch in progress now: finished() with Stopped follows before this returns.
    void requestStop();
    // What an answer of the rule-update server holds: the rules read from it (by its byte-order mark or XML
    // declaration, else as GB), or why none.
    // `why`: the reason of a failed fetch, as every other fetch gives it ("代理服务器需要登录（HTTP 407）").
    static Outcome Read(const update::FetchResult& answer, QList<core::SiteSignRecord>& rules, QString* why = nullptr);

signals:
    void finished(sites::RuleUpdate::Outcome outcome, const QList<core::SiteSignRecord>& rules, const QString& why);

private:
    core::ProgramContext& ctx_;
    update::PageRequest* request_;
};

} // namespace sites
