/*
 * Looks for a chapter through a web search: it builds the query address, runs the request, and
 * turns the result page into parallel lists of links and titles. Requests go through one
 * PageRequest owned by the object, whose finished signal is passed on as this class's own.
 * Decoding and parsing are separate steps that the caller applies to the received bytes.
 */
#include "chapters/chaptersearch.h"

#include "core/html/markuptext.h"
#include "core/net/pagerequest.h"
#include "core/text/stringroutines.h"
#include "core/text/webroutines.h"

#include <QUrl>

namespace chapters {

ChapterSearch::ChapterSearch(QNetworkAccessManager& nam, QObject* parent)
    : QObject(parent), request_(new update::PageRequest(nam, this))
{
    connect(request_, &update::PageRequest::finished, this, &ChapterSearch::finished);
}

QString ChapterSearch::query(const QString& novelName, const QString& title)
{
    // A title such as "第3章" is searched as it stands after the novel's name; one such as "序章" gets
    // the name in 《》 and a trailing 第.
    if (title.startsWith(u'第'))
        return QStringLiteral("title: (") + novelName + QLatin1Char(' ') + title + QLatin1Char(')');
    return QStringLiteral("title: (《") + novelName + QStringLiteral("》 ") + title + QStringLiteral(" 第)");
}

QString ChapterSearch::requestAddress(const QString& novelName, const QString& title) const
{
    return engineAddress + QStringLiteral("/s?wd=") + core::UrlEncodeAnsi(query(novelName, title));
}

QString ChapterSearch::getValidContentTitle(const QString& resultTitle, const QString& searchedTitle)
{
    // A listed word counts against a result only when the searched title lacks it; the result's
    // title then becomes empty.
    for (const QString& word : QStringLiteral("百度,博客,娱乐").split(QLatin1Char(',')))
        if (!searchedTitle.contains(word) && resultTitle.contains(word))
            return QString();
    return resultTitle;
}

bool ChapterSearch::parseResults(const QString& page, const QString& searchedTitle, QStringList& urls,
                                 QStringList& titles)
{
    const QList<core::EngineHit> hits = core::SearchEngineHits(page);
    // With no hits the caller's lists keep their former contents.
    if (hits.isEmpty())
        return false;
    urls.clear();
    titles.clear();
    for (const core::EngineHit& hit : hits) {
        urls << hit.href;
        // A rejected title is added as an empty string, so titles[i] still belongs to urls[i].
        titles << getValidContentTitle(hit.title, searchedTitle);
    }
    return true;
}

bool ChapterSearch::CheckContentUrl(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Relative addresses fail for want of a scheme, and other schemes such as "ftp" are refused.
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

QString ChapterSearch::DecodeHtml(const QByteArray& bytes, QString& charset, QString* refusal)
{
    // charset goes in as the caller's value and comes back as the one DecodePage reports.
    core::PageText page = core::DecodePage(bytes, charset);
    charset = page.charset;
    if (refusal)
        *refusal = page.refusal;
    return std::move(page.text);
}

void ChapterSearch::start(const QString& address)
{
    request_->start(address, timeOutMs);
}

bool ChapterSearch::isSearching() const
{
    return request_->isRunning();
}

void ChapterSearch::stop()
{
    request_->stop();
}

} // namespace chapters
