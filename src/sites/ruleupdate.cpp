/*
 * Fetches the rule file from the server and turns the answer into rules. Fetch starts the single
 * request, and its finished signal passes through Read, which sorts the answer into one outcome;
 * that outcome, the rules and a reason are then emitted together. Nothing is merged here: the
 * receiver of the signal gets the rules and decides.
 */
#include "sites/ruleupdate.h"

#include "core/net/fetchfailure.h"
#include "core/net/pagerequest.h"
#include "core/programcontext.h"
#include "sites/siteaddresses.h"
#include "sites/sitesignlist.h"

namespace sites {

namespace {

// What the server is asked for, as a failure names it.
const QString kFile = QStringLiteral("正文标志文件");

} // namespace

RuleUpdate::RuleUpdate(core::ProgramContext& ctx, QNetworkAccessManager& nam, QObject* parent)
    : QObject(parent), ctx_(ctx), request_(new update::PageRequest(nam, this))
{
    request_->setSendsReferer(false);
    // Emitted for each answer, a stopped one included, so the receiver must look at the outcome
    // before using the rules.
    connect(request_, &update::PageRequest::finished, this, [this](const update::FetchResult& answer) {
        QList<core::SiteSignRecord> rules;
        QString why;
        const Outcome outcome = Read(answer, rules, &why);
        emit finished(outcome, rules, why);
    });
}

void RuleUpdate::Fetch()
{
    request_->start(SiteAddresses::ruleUpdateAddress(ctx_),
                    update::PageRequest::timeoutOf(ctx_.settings.NovelConnTimeOut), MaxBytes);
}

bool RuleUpdate::isFetching() const
{
    return request_->isRunning();
}

void RuleUpdate::requestStop()
{
    request_->stop();
}

RuleUpdate::Outcome RuleUpdate::Read(const update::FetchResult& answer, QList<core::SiteSignRecord>& rules,
                                     QString* why)
{
    rules.clear();
    if (why)
        why->clear();
    if (answer.stopped)
        return Outcome::Stopped;
    // Has to stand before the general failure test. The size limit is known only by its error
    // text, and would otherwise be reported as a plain failure.
    if (answer.failed && answer.errorText == update::HttpFetcher::sizeCapMessage(MaxBytes))
        return Outcome::TooLarge;
    if (!answer.ok() || answer.bytes.isEmpty()) {
        // An answer that succeeded but holds no bytes gets its own wording. The reason is filled
        // only for Failed and stays empty for the other outcomes.
        if (why)
            *why = answer.ok() ? update::FetchFailure::emptyText(kFile) : update::FetchFailure::of(answer).text(kFile);
        return Outcome::Failed;
    }
    if (answer.bytes.size() > MaxBytes)
        return Outcome::Malformed;
    // Read as the import reads a rule file: a file that cannot be read is no rule file, and nothing is merged.
    bool notText = false;
    const QString text = SiteSignList::DecodeRuleFile(answer.bytes, answer.charset, &notText);
    if (notText)
        return Outcome::NotText;
    return SiteSignList::ReadRuleText(text, rules) ? Outcome::Read : Outcome::Malformed;
}

} // namespace sites
