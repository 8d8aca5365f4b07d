// Finding a chapter's address with a web search engine: the query from the novel's name and the chapter's title,
// one fetch with a 12-second time-out that the dialog can stop, the result blocks cut out of the result page and
// the results that are evidently not chapters dropped. Also the check of a typed chapter address.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

class QNetworkAccessManager;

namespace chapters {

class ChapterSearch : public QObject
{
    Q_OBJECT
public:
    explicit ChapterSearch(QNetworkAccessManager& nam, QObject* parent = nullptr) : QObject(parent), nam_(nam) {}

    // The search engine's address (scheme and host); the request is this + "/s?wd=" + the GBK-escaped query.
    QString engineAddress = QStringLiteral("https://www.baidu.com");
    int timeOutMs = 12000;

    static QString emptyTitleText() { return QStringLiteral("章节标题不能为空"); }
    static QString notFoundText() { return QStringLiteral("搜索不到该章节"); }
    static QString invalidAddressText() { return QStringLiteral("无效的章节网址"); }
    static QString failedText(const QString& title)
    {
        return QStringLiteral("搜索\"") + title + QStringLiteral("\"失败，请查看网络连接");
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
    // The page text: in the response's charset, else in the one the page declares, else gb2312.
    static QString DecodeHtml(const QByteArray& bytes, QString& charset);

    // Fetches the address; returns when the answer is complete, after the time-out or when stop() was called.
    // Empty bytes on failure (then timedOut() or stopped() tells why; an error status counts as a failure).
    QByteArray HttpGetBytes(const QString& address, QString& charset);
    bool timedOut() const { return timedOut_; }
    bool stopped() const { return stopped_; }
    bool isSearching() const { return searching_; }

public slots:
    void stop();

signals:
    void stopRequested();

private:
    QNetworkAccessManager& nam_;
    bool timedOut_ = false;
    bool stopped_ = false;
    bool searching_ = false;
};

} // namespace chapters
