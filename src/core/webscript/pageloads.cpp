#include "core/webscript/pageloads.h"

#include <QFileInfo>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>

#include <algorithm>

namespace core {

namespace {
constexpr qsizetype kAsksKept = 8;
} // namespace

PageLoads::PageLoads(QWebEnginePage* page) : QObject(page), page_(page)
{
    connect(page, &QWebEnginePage::loadingChanged, this, &PageLoads::onLoadingChanged);
}

PageLoads* PageLoads::of(QWebEnginePage* page)
{
    return page ? page->findChild<PageLoads*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void PageLoads::load(QWebEnginePage* page, const QUrl& url)
{
    if (PageLoads* loads = of(page))
        loads->ask(url);
    else if (page)
        page->load(url);
}

bool PageLoads::samePage(const QUrl& a, const QUrl& b)
{
    if (a.isLocalFile() && b.isLocalFile())
        return a.query() == b.query() && QFileInfo(a.toLocalFile()) == QFileInfo(b.toLocalFile());
    return a.adjusted(QUrl::RemoveFragment) == b.adjusted(QUrl::RemoveFragment);
}

void PageLoads::ask(const QUrl& url)
{
    askedBefore_.append(url);
    if (askedBefore_.size() > kAsksKept)
        askedBefore_.removeFirst();
    asked_ = url;
    taken_ = QUrl();
    again_ = 0;
    page_->load(url);
}

void PageLoads::checked(const QUrl& url, bool pageAsked)
{
    if (pageAsked || samePage(url, asked_)) {
        taken_ = samePage(url, asked_) ? asked_ : QUrl();
        asked_ = QUrl();
    }
}

void PageLoads::onLoadingChanged(const QWebEngineLoadingInfo& info)
{
    const QUrl ended = info.url();
    const auto askedEarlier = [this, &ended](const QUrl& now) {
        return !samePage(ended, now) && std::any_of(askedBefore_.cbegin(), askedBefore_.cend(),
                                                    [&ended](const QUrl& asked) { return samePage(ended, asked); });
    };
    if (!taken_.isEmpty() && asked_.isEmpty()) {
        if (samePage(ended, taken_)) {
            taken_ = QUrl();
        } else if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus && askedEarlier(taken_)) {
            // An earlier page came in whole after the engine had taken the page asked since, which it would have
            // broken off had the page asked gone on: under load the engine lets such a page go without a word.
            const QUrl again = taken_;
            taken_ = QUrl();
            if (again_ < kMostAsks) {
                ++again_;
                asked_ = again;
                page_->load(again);
            }
        }
        return;
    }
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus || asked_.isEmpty())
        return;
    // An earlier load of the window's ended while the engine has not checked the page asked since: that page was let
    // go. The end of the page asked, or of a page the window did not ask for, ends the following.
    const bool earlier = askedEarlier(asked_);
    if (!earlier || again_ >= kMostAsks) {
        asked_ = QUrl();
        return;
    }
    ++again_;
    page_->load(asked_);
}

} // namespace core
