// Finding a chapter's address with a web search engine: the query from the novel's name and the chapter's title,
// one fetch with a 12-second time-out that the dialog can stop (the program's request, answering by a signal), the
// result blocks cut out of the result page and the results that are evidently not chapters dropped. Also the check
// of a typed chapter address.
#pragma once

#include "core/net/fetchresult.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

class QNetworkAccessManager;

namespace update {
class PageRequest;
}

namespace chapters {

class ChapterSearch : public QObject
{
    Q_OBJECT
public:
    explicit ChapterSearch(QNetworkAccessManager& nam, QObject* parent = nullptr);

    // The search engine's address (scheme and host; the setting SearchEngineUrl, as for the novel search); the
    // request is this + "/s?wd=" + the GBK-escaped query.
    QString engineAddress;
    int timeOutMs = 12000;

    static QString emptyTitleText() { return QStringLiteral("章节标题不能为空"); }
    static QString notFoundText() { return QStringLiteral("搜索不到该章节"); }
    static QString invalidAddressText() { return QStringLiteral("无效的章节网址"); }
    static QString failedText(const QString& title)
    {
        return QStringLiteral("搜索\"") + title + QStringLiteral("\"失败，请查看网络连接");
    }
    // The shipped engine address is a placeholder that nothing answers: said instead of a request.
    static QString noEngineText()
    {
        return QStringLiteral("没有设置搜索引擎的地址（book.ini 中 Main 节的 SearchEngineUrl），无法搜索章节");
    }

    static QString query(const QString& novelName, const QString& title);
    QString requestAddress(const QString& novelName, const QString& title) const;
    // The result title, or empty when it holds one of 百度, 博客, 娱乐 that the searched title does not.
    static QString getValidContentTitle(const QString& resultTitle, const QString& searchedTitle);
    // One address and title per result block (an empty title for a rejected or empty block). False when the page
    // has no result block.
    static bool parseResults(const QString& page, const QString& searchedTitle, QStringList& urls, QStringList& titles);
    // A chapter address the program can fetch: an absolute http or https address with a host.
    static bool CheckContentUrl(const QString& address);
    // The page text, read as every fetched page is (core::DecodePage, with the response's charset); `charset`
    // receives the name used, *refusal why the answer is not read as text ("网页内容不是文本" …; empty when it is).
    static QString DecodeHtml(const QByteArray& bytes, QString& charset, QString* refusal = nullptr);
    // The search failed for a reason other than the network.
    static QString failedText(const QString& title, const QString& why)
    {
        return QStringLiteral("搜索\"") + title + QStringLiteral("\"失败：") + why;
    }

    // Starts fetching the address; finished() follows once, after this returns (also when stopped or refused).
    void start(const QString& address);
    bool isSearching() const;

public slots:
    // Ends a running fetch now; finished() with `stopped` set follows before this returns.
    void stop();

signals:
    void finished(const update::FetchResult& result);

private:
    update::PageRequest* request_;
};

} // namespace chapters
