/*
 * Runs one novel search at a time as a chain of signals. StartNovelSearch checks the name,
 * SearchNovel resets the shared state and decides whether the engine takes part, and
 * SearchNovelSites starts the site fetches. onSiteAnswer collects hits or failure reasons until
 * the last site is done; afterSites then either concludes or asks the engine, whose answer goes
 * through SearchNovelByEngine. All paths of a started search end in finish, which frees the object
 * for the next one. Results gather in the slots and are copied to the program context after the
 * sites and again after the engine.
 */
#include "sites/novelsearch.h"

#include "core/html/htmlcleanup.h"
#include "core/net/httpfetcher.h"
#include "core/html/markuptext.h"
#include "core/net/pagerequest.h"
#include "core/programcontext.h"
#include "core/text/stringroutines.h"
#include "core/text/webroutines.h"
#include "sites/searchresultparser.h"
#include "sites/siteaddresses.h"
#include "update/pagedecoder.h"

#include <QUrl>

#include <limits>

namespace sites {

namespace {

const QString kNoSiteChosen = QStringLiteral(
    "没有选择可以搜索的小说网站（内置网站和搜索引擎只带示例地址），请进入“辅助”-“更多小说网站设置”添加并勾选网站，"
    "是否进行设置？");
const QString kNotFound =
    QStringLiteral("搜索不到该小说，请进入“辅助”-“更多小说网站设置”进行设置，将有更多的搜索结果,是否进行设置？");

// Words that mark an engine hit as something other than a novel's contents page.
const QStringList& junkWords()
{
    static const QStringList words = {
        QStringLiteral("搜索引擎"),   QStringLiteral("供应商"),   QStringLiteral("交响乐团"),
        QStringLiteral("公司"),       QStringLiteral("企业"),     QStringLiteral("产品目录"),
        QStringLiteral("批发"),       QStringLiteral("供应"),     QStringLiteral("商业目录"),
        QStringLiteral("活动俱乐部"), QStringLiteral("征订目录"), QStringLiteral("安装目录"),
        QStringLiteral("根目录"),     QStringLiteral("论坛目录"), QStringLiteral("分类目录"),
        QStringLiteral("简易目录"),   QStringLiteral("增刊目录"), QStringLiteral("图书目录"),
        QStringLiteral("参考目录"),   QStringLiteral("目录专案"), QStringLiteral("贴吧目录"),
        QStringLiteral("收集目录"),   QStringLiteral("搜索目录"), QStringLiteral("医保目录"),
        QStringLiteral("定价目录"),   QStringLiteral("网站目录"), QStringLiteral("总目录"),
        QStringLiteral("推荐目录"),   QStringLiteral("目录如下"), QStringLiteral("blog目录"),
        QStringLiteral("手机门户"),   QStringLiteral("默认目录"), QStringLiteral("全目录"),
        QStringLiteral("软件目录"),   QStringLiteral("商品目录"), QStringLiteral("音乐目录"),
        QStringLiteral("配备目录"),   QStringLiteral("CD目录"),   QStringLiteral("专业目录"),
        QStringLiteral("论著目录"),   QStringLiteral("一个目录"), QStringLiteral("生成目录"),
        QStringLiteral("综合目录"),   QStringLiteral("考生目录"), QStringLiteral("字体目录"),
        QStringLiteral("相册目录"),   QStringLiteral("的目录"),   QStringLiteral("物品目录"),
        QStringLiteral("类目录"),     QStringLiteral("高毒目录"), QStringLiteral("引进目录"),
        QStringLiteral("目录树"),     QStringLiteral("币目录"),   QStringLiteral("招生目录"),
        QStringLiteral("博客"),       QStringLiteral("建设目录"), QStringLiteral("销售目录"),
        QStringLiteral("信息目录"),   QStringLiteral("作品目录"), QStringLiteral("目录简介")};
    return words;
}

} // namespace

// One site's fetch in the current search. Its place in requests_ is what the signal handler knows
// it by, while index points into the site table; the two differ as soon as a site is skipped.
struct NovelSearch::SiteRequest
{
    QString name;
    int index = 0;   // in the site table
    QString address; // what was asked: its answer's links resolve against it (or where it was sent)
    std::unique_ptr<update::PageRequest> request;
    // Set once the answer is taken or no longer wanted. The search moves on when it is true for
    // every request.
    bool done = false;
};

NovelSearch::NovelSearch(core::ProgramContext& ctx, QNetworkAccessManager& nam)
    : ctx_(ctx), nam_(nam), engine_(std::make_unique<update::PageRequest>(nam))
{
    // Connected once for the object's lifetime, as the same engine request serves each search. The
    // paths of SearchNovelByEngine that return false have already called restore, so only finish
    // is left to do; otherwise concludeSearch does both.
    QObject::connect(engine_.get(), &update::PageRequest::finished, [this](const update::FetchResult& answer) {
        const bool goOn = SearchNovelByEngine(engineAddress_, answer);
        publish();
        if (!goOn)
            return finish(false);
        concludeSearch();
    });
}

NovelSearch::~NovelSearch()
{
    // Nothing answers into a search that is gone.
    engine_->disconnect();
    for (const auto& r : std::as_const(requests_))
        r->request->disconnect();
}

void NovelSearch::status(const QString& text)
{
    if (showStatus)
        showStatus(text);
}

// Gives the dialog its controls back but leaves running_ set, so no new search can start until
// finish has run.
void NovelSearch::restore()
{
    bIsSearching = false;
    if (setBusy)
        setBusy(false);
}

void NovelSearch::publish()
{
    ctx_.SearchListUrls = results.SearchListUrls;
    ctx_.SearchNovelNames = results.SearchNovelNames;
    ctx_.SearchNewestChapters = results.SearchNewestChapters;
}

// Names the failed sites ahead of the question, so the user can tell a missing novel from a site
// that did not answer. The site list opens only on a yes.
void NovelSearch::askForMoreSites()
{
    const QString failed = failedSitesText();
    const QString question = failed.isEmpty() ? kNotFound : failed + QStringLiteral("\n\n") + kNotFound;
    if (ctx_.messageSink && ctx_.messageSink->ask(question, core::MessageIcon::Question) && showSiteList)
        showSiteList();
}

QString NovelSearch::failedSitesText() const
{
    if (failedSites_.isEmpty())
        return QString();
    return QString::number(failedSites_.size()) + QStringLiteral("个网站搜索失败：") +
           core::NamedLines(failedSites_.values(), 20);
}

void NovelSearch::requestStop(bool byUser)
{
    // Only ever set here, not cleared: concludeSearch needs it to tell a Stop that shows the hits
    // from a closing that shows nothing.
    if (byUser)
        bIsUserStop = true;
    state.bIsStop = true;
    stopAll();
}

void NovelSearch::stopAll()
{
    // Each stopped fetch answers at once; the last one moves the search on.
    const QList<std::shared_ptr<SiteRequest>> running = requests_;
    // Walks a copy, because the last stopped fetch can carry the search to its end inside this
    // loop, and requests_ must not change or free its entries underneath it.
    for (const auto& r : running)
        r->request->stop();
    // Matters when the sites are done and the engine is being asked. During the site step the flag
    // set in requestStop already keeps afterSites from starting it.
    engine_->stop();
}

QString NovelSearch::getValidBookTitle(const QString& title, const QString& typed)
{
    // A junk word counts only if the user did not type it. The title 某某公司-主页 is dropped for the
    // typed name 某某 because of 公司, but kept for 某某公司.
    for (const QString& word : junkWords())
        if (!typed.contains(word) && title.contains(word))
            return QString();
    // A surviving title must still carry a hyphen, an underscore or 小说, the same marks that the
    // engine query asks for.
    if (title.contains(QLatin1Char('-')) || title.contains(QLatin1Char('_')) || title.contains(QStringLiteral("小说")))
        return title;
    return QString();
}

QString NovelSearch::siteSearchAddress(const QString& pattern, const QString& name, const QString& nameCode)
{
    QString inserted;
    // For the name a中, utf-8 escapes the bytes E4 B8 AD for the second character, while the other
    // branch leaves the a as it is and escapes the GBK bytes D6 D0.
    if (nameCode == QLatin1String("utf-8")) {
        inserted = core::UrlEncodeUtf8(name);
    } else {
        // Sent as the site's own default charset would send it.
        for (const QChar c : name)
            inserted += c.unicode() < 128 ? QString(c) : core::UrlEncodeAnsi(QString(c));
    }
    // Works on a copy since replace changes the string in place; every [[Name]] in the pattern is
    // filled.
    QString address = pattern;
    return address.replace(QStringLiteral("[[Name]]"), inserted, Qt::CaseSensitive);
}

void NovelSearch::StartNovelSearch(int kind, const QString& nameBox, const QString& authorBox)
{
    if (running_)
        return;
    // Reset after the running check, so that a second start during a search cannot wipe the mark
    // of a Stop.
    bIsUserStop = false;
    const QString name = nameBox.trimmed();
    // A bare pair of quotes, straight or Chinese, is refused like an empty name.
    if (name.isEmpty() || name == QLatin1String("\"\"") || name == QStringLiteral("“”")) {
        ctx_.message(QStringLiteral("名称不能为空"), core::MessageIcon::Exclamation);
        if (focusName)
            focusName();
        return;
    }
    core::SetDialogCancel(ctx_, true); // bIsCancel hand-off: a chooser answered before counts no more
    // Must be set before SearchNovel, which can reach finish before it returns when no fetch is
    // started. Set afterwards, it would stay true and block each later search.
    running_ = true;
    if (!SearchNovel(kind, nameBox, authorBox))
        finish(false);
}

void NovelSearch::finish(bool found)
{
    if (found) {
        status(QString());
        ctx_.bIsSearchResultEmpty = false;
        if (showChooser)
            showChooser();
    } else {
        ctx_.bIsSearchResultEmpty = true;
        status(QString());
    }
    // Cleared last: while the modal chooser is open the search still counts as running, and
    // another start is ignored.
    running_ = false;
}

bool NovelSearch::SearchNovel(int kind, const QString& nameBox, const QString& authorBox)
{
    nameBox_ = nameBox;
    authorBox_ = authorBox;
    kind_ = kind;
    // From here on the dialog is busy, and each way out of the search has to pass through restore.
    if (setBusy)
        setBusy(true);
    bIsSearching = true;
    state.bIsGetFail = false;
    state.bIsStop = false;
    results.clear();
    failedSites_.clear();
    // Has to come before the engine decision, which reads bIsExactName, and before the site
    // addresses, which are built from SearchName.
    terms = SearchTerms::fromTyped(nameBox);

    // The shipped site table and engine carry placeholder addresses only: with no real site chosen and no real
    // engine there is nothing to ask, which is not a network failure.
    engineStep_ = ctx_.settings.bIsSearchSelSite != QLatin1String("1") && !terms.bIsExactName &&
                  !SiteAddresses::isPlaceholder(SiteAddresses::searchEngine(ctx_));
    // With the engine taking part the search goes on even if no site is chosen. Otherwise the
    // dialog is released before the question, and false makes StartNovelSearch finish.
    if (!engineStep_ && !hasRealSite(kind)) {
        restore();
        if (ctx_.messageSink && ctx_.messageSink->ask(kNoSiteChosen, core::MessageIcon::Question) && showSiteList)
            showSiteList();
        return false;
    }
    // May already have ended the whole search by the time it returns, when no address proves
    // usable. True is returned all the same, so that finish is not called a second time.
    SearchNovelSites(kind);
    return true;
}

void NovelSearch::afterSites()
{
    // Hands over the sites' hits before the engine is asked, so they are in the context even if
    // that step fails or is skipped.
    publish();
    if (!engineStep_)
        return concludeSearch();
    if (state.bIsStop) {
        // A stop before the engine's answer ends the search without results.
        state.bIsGetFail = true;
        restore();
        return finish(false);
    }
    status(QStringLiteral("正在搜索相应小说网站,请稍候..."));
    // For the name 甲 and author 乙 the query is "甲 乙" 目录 (- | _ | 小说). The closing group matches
    // the marks that getValidBookTitle requires of a title.
    const QString query = QLatin1Char('"') + nameBox_.trimmed() + QLatin1Char(' ') + authorBox_.trimmed() +
                          QStringLiteral("\" 目录 (- | _ | 小说)");
    // Kept in a member because the answer arrives later, and its handler names the engine's host
    // in failure messages.
    engineAddress_ = SiteAddresses::searchEngine(ctx_) + QStringLiteral("/s?wd=") + core::UrlEncodeAnsi(query);
    engine_->start(engineAddress_, update::PageRequest::timeoutOf(ctx_.settings.NovelConnTimeOut));
}

void NovelSearch::concludeSearch()
{
    const bool found = results.hasResult();
    ctx_.SearchResultKind = 1;
    restore();
    if (found) {
        // What the other sites found is shown; the ones that failed are named first.
        if (!state.bIsStop && !failedSites_.isEmpty())
            ctx_.message(failedSitesText(), core::MessageIcon::Exclamation);
        core::SetDialogCancel(ctx_, true); // bIsCancel hand-off
        // A search that ran out shows its hits, and so does one stopped by the user. After
        // requestStop(false) the chooser stays closed although there are hits.
        return finish(state.bIsStop ? bIsUserStop : true);
    }
    // A stopped search without hits ends silently. Otherwise the message depends on the cause:
    // when 3 sites were asked and 3 failed, a failure is reported instead of a missing novel. An
    // author search only reports, while a title search offers the site list.
    if (!state.bIsStop) {
        if (!failedSites_.isEmpty() && failedSites_.size() == requests_.size() && !engineStep_)
            // Not one site answered: nothing says the novel is not there.
            ctx_.message(QStringLiteral("搜索小说\"") + nameBox_.trimmed() + QStringLiteral("\"失败，") +
                             failedSitesText(),
                         core::MessageIcon::Exclamation);
        else if (kind_ == 1)
            ctx_.message(QStringLiteral("搜索不到该作者的小说") +
                             (failedSites_.isEmpty() ? QString() : QStringLiteral("\n\n") + failedSitesText()),
                         core::MessageIcon::Exclamation);
        else
            askForMoreSites();
    }
    finish(false);
}

bool NovelSearch::hasRealSite(int kind) const
{
    for (const core::SiteRecord& site : ctx_.arrays.Sites) {
        // Looks at the bare pattern, before a name is filled in. SearchNovelSites checks the
        // finished address again and may still skip the site.
        const QString& pattern = kind == 0 ? site.SearchStr : site.SearchAuthorStr;
        if (site.bIsSelect && !pattern.isEmpty() && !SiteAddresses::isPlaceholder(pattern))
            return true;
    }
    return false;
}

void NovelSearch::SearchNovelSites(int kind)
{
    status(QStringLiteral("正在处理搜索中,请稍候..."));
    requests_.clear();
    const int timeout = update::PageRequest::timeoutOf(ctx_.settings.NovelConnTimeOut);
    // Every request is created and listed before the first one starts. If an answer came during
    // start with the list half filled, onSiteAnswer would find all known sites done and move on
    // too early.
    QList<std::pair<std::shared_ptr<SiteRequest>, QString>> starts;
    for (int i = 0; i < ctx_.arrays.Sites.size(); ++i) {
        const core::SiteRecord& site = ctx_.arrays.Sites.at(i);
        if (!site.bIsSelect)
            continue;
        const QString pattern = kind == 0 ? site.SearchStr : site.SearchAuthorStr;
        const QString address =
            pattern.isEmpty() ? QString() : siteSearchAddress(pattern, terms.SearchName, site.NameCode);
        // A request the client refuses never answers; placeholders are not asked.
        if (address.isEmpty() || !update::HttpFetcher::isWebAddress(address) ||
            !QUrl(address, QUrl::TolerantMode).isValid() || SiteAddresses::isPlaceholder(address))
            continue;
        auto r = std::make_shared<SiteRequest>();
        r->name = site.name;
        r->index = i;
        r->address = address;
        r->request = std::make_unique<update::PageRequest>(nam_);
        // The handler gets the position in requests_, not the shared pointer: a pointer held by
        // the request's own connection would keep the request alive for good. If sites 0, 4 and 7
        // are asked, site 7 has n equal to 2.
        const int n = int(requests_.size());
        QObject::connect(r->request.get(), &update::PageRequest::finished,
                         [this, n](const update::FetchResult& answer) { onSiteAnswer(n, answer); });
        requests_.append(r);
        starts.append({r, address});
    }
    // With no fetch there will be no answer to move the search on, so the next step is called
    // directly.
    if (requests_.isEmpty())
        return afterSites();
    for (const auto& [r, address] : starts)
        r->request->start(address, timeout);
}

void NovelSearch::onSiteAnswer(int n, const update::FetchResult& answer)
{
    // Lets each request count once, and ignores answers to requests that were already given up.
    if (n < 0 || n >= requests_.size() || requests_.at(n)->done)
        return;
    // A copy of the pointer, so the request stays alive to the end of this method even if
    // requests_ changes.
    const std::shared_ptr<SiteRequest> r = requests_.at(n);
    r->done = true;
    // The site table is looked up by index again, and may have become shorter since the fetch
    // began. A stopped fetch is neither a hit nor a failure and leaves no entry.
    if (answer.ok() && r->index < ctx_.arrays.Sites.size()) {
        // Each answer is decoded by its own charset (a page without one names it itself).
        QString charset = answer.charset;
        bool readable = true;
        QString why;
        const QString page = update::DecodeHtml(answer.bytes, charset, ctx_.settings.charset, &readable, &why);
        if (readable)
            SearchResultParser::ParseSiteSearchResult(page, answer.finalUrl.isEmpty() ? r->address : answer.finalUrl,
                                                      ctx_.arrays.Sites.at(r->index), kind_, terms, results);
        else
            failedSites_.insert(r->index, r->name + QStringLiteral("：") + why);
    } else if (!answer.ok() && !answer.stopped) {
        // A site that failed is named with its reason, never passed over in silence.
        failedSites_.insert(r->index, r->name + QStringLiteral("：") + update::HttpFetcher::failureText(answer));
    }
    if (!answer.stopped)
        status(QStringLiteral("已搜索完") + r->name + QStringLiteral(",进行下一个搜索中..."));
    // The limit needs at least one hit in the slots; a site that answers with nothing does not end
    // the wait. It cuts short only the sites, and afterSites still asks the engine if it takes
    // part.
    if (answer.ok() && ctx_.settings.bIsEndSearchOnce == QLatin1String("1") && results.SearchCount > 0) {
        // Enough: the sites still asked are not waited for.
        for (const auto& other : std::as_const(requests_)) {
            if (!other->done) {
                other->done = true;
                // Disconnected before the stop, because a stopped fetch answers at once and would
                // come back into this method.
                other->request->disconnect();
                other->request->stop();
            }
        }
    }
    for (const auto& other : std::as_const(requests_))
        if (!other->done)
            return;
    afterSites();
}

bool NovelSearch::SearchNovelByEngine(const QString& address, const update::FetchResult& answer)
{
    // Covers a stop that arrives together with a good answer: the flag wins and the answer is not
    // read.
    if (answer.stopped || state.bIsStop) {
        state.bIsGetFail = true;
        restore();
        return false;
    }
    const QByteArray& bytes = answer.bytes;
    if (bytes.isEmpty() || !answer.ok()) {
        state.bIsGetFail = true;
        // The sites' own results stay: say that only the engine's fetch failed, and show them.
        if (results.hasResult()) {
            ctx_.message(QStringLiteral("搜索引擎") + QUrl(address).host() +
                             QStringLiteral("的搜索失败，请查看网络连接；下面列出各小说网站的搜索结果"),
                         core::MessageIcon::Exclamation);
            return true;
        }
        ctx_.message(QStringLiteral("搜索小说\"") + nameBox_ + QStringLiteral("\"失败，请查看网络连接") +
                         (failedSites_.isEmpty() ? QString() : QStringLiteral("\n\n") + failedSitesText()),
                     core::MessageIcon::Exclamation);
        restore();
        return false;
    }
    QString charset = answer.charset;
    bool readable = true;
    QString why;
    const QString text = update::DecodeHtml(bytes, charset, ctx_.settings.charset, &readable, &why);
    // The largest int as key sorts the engine behind all sites. The search is not broken off here:
    // the reason shows up in whichever failure text follows.
    if (!readable)
        failedSites_.insert(std::numeric_limits<int>::max(),
                            QStringLiteral("搜索引擎") + QUrl(address).host() + QStringLiteral("：") + why);
    const QList<core::EngineHit> hits = core::SearchEngineHits(text);
    // Without engine hits, the sites' results are enough to go on to the chooser. Only when both
    // are empty is the user asked about more sites.
    if (hits.isEmpty()) {
        if (results.SearchCount > 0)
            return true;
        restore();
        askForMoreSites();
        return false;
    }
    const int n = int(hits.size());
    results.grow(n);
    const QString typed = nameBox_.trimmed();
    for (int i = 0; i < n; ++i) {
        // SearchCount is the fixed base during the loop and is raised only after it. With 4 slots
        // filled and 3 hits, slots 4 to 6 are written and the count becomes 7.
        const int s = results.SearchCount + i;
        const QString& address = hits.at(i).href;
        results.SearchListUrls[s] = address;
        QString title = hits.at(i).title;
        // A rejected hit keeps its slot and address and only loses its name, so names and
        // addresses stay in step by index.
        if (!title.contains(typed))
            title.clear();
        title = getValidBookTitle(title, typed);
        if (address.contains(SiteAddresses::bookShopHost()))
            title.clear();
        results.SearchNovelNames[s] = title;
    }
    results.SearchCount += n;
    return true;
}

} // namespace sites
