// The online rule update: fetches the rule file from the rule-update server and reads it from memory, so a
// downloaded file is only ever data that must parse as rule sets before anything is merged.
#pragma once

#include "core/sitesignrecord.h"
#include "core/platform/fetchstate.h"

#include <QList>

class QNetworkAccessManager;

namespace core {
class ProgramContext;
}

namespace sites {

class RuleUpdate
{
public:
    enum class Outcome {
        Failed,    // no answer, time-out, error status: "更新失败，请查看网络连接"
        Stopped,   // the window closed during the fetch: nothing more
        Malformed, // an answer that is no rule file: "在线信息下载完毕", then "文件为空或文件格式不对"
        Read,      // rules read: "在线信息下载完毕", then the merge
        TooLarge,  // the answer passed MaxBytes and was cut off while it arrived
    };
    // The largest rule file accepted.
    static constexpr qsizetype MaxBytes = 2 * 1024 * 1024;

    RuleUpdate(core::ProgramContext& ctx, QNetworkAccessManager& nam) : ctx_(ctx), nam_(nam) {}
    Outcome Fetch(QList<core::SiteSignRecord>& rules);
    // Ends a fetch in progress at its next turn.
    void requestStop() { state.bIsStop = true; }
    update::FetchState state;

private:
    core::ProgramContext& ctx_;
    QNetworkAccessManager& nam_;
};

} // namespace sites
