// The pages a window loads into a web page, followed until the engine has begun each. Asked while an earlier load
// of the window's is still coming in, a load may be let go without a word (no check, no start, no end, the page
// before it staying), before its check or after it, when the earlier load then comes in whole: the end of that
// earlier load asks for it again, a few times at most. What the page itself asks for (a link, the history) and what
// the reader does with the browser keys take the place of a page asked.
#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

class QWebEngineLoadingInfo;
class QWebEnginePage;

namespace core {

class PageLoads : public QObject
{
    Q_OBJECT
public:
    explicit PageLoads(QWebEnginePage* page);

    // The follower of a page, when it has one.
    static PageLoads* of(QWebEnginePage* page);
    // Loads `url` into the page, followed when the page has a follower.
    static void load(QWebEnginePage* page, const QUrl& url);
    // Whether two addresses name the same page (the engine may spell a file's path otherwise).
    static bool samePage(const QUrl& a, const QUrl& b);

    void ask(const QUrl& url);
    // The engine checked a navigation of the main frame and lets it go on; `pageAsked`: the page asked for it.
    void checked(const QUrl& url, bool pageAsked);
    // The reader stopped, reloaded or went back or forward: the page asked is not asked for again.
    void forget()
    {
        asked_ = QUrl();
        taken_ = QUrl();
    }

    static constexpr int kMostAsks = 3;

private:
    void onLoadingChanged(const QWebEngineLoadingInfo& info);

    QWebEnginePage* page_;
    QUrl asked_;              // the last page asked, until the engine checks it
    QUrl taken_;              // the page asked once checked, until the engine reports it begun or ended
    int again_ = 0;           // times it was asked for again
    QList<QUrl> askedBefore_; // the pages asked, the latest last: their ends tell an earlier load
};

} // namespace core
