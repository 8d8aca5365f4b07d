// Learns how to search a novel site from its own pages: the search form of its home page gives the search address,
// a test search gives the markers of the result list, and one result's page gives the way from a result address to
// the contents page. At most three fetches, one after the other, each answering by a signal; Stop ends the one
// running. The learnt markers are kept only when the site's own search parser reads results with them from the test
// page; where the result list's layout is neither the table nor the fallback, the markers are learnt from the
// repeated element that holds each result's link.
#pragma once

#include "core/net/fetchresult.h"
#include "core/data/siterecord.h"

#include <QObject>
#include <QString>

#include <functional>

class QNetworkAccessManager;

namespace core {
class ProgramContext;
}
namespace update {
class PageRequest;
}

namespace sites {

class SearchRuleLearner : public QObject
{
    Q_OBJECT
public:
    enum class Outcome {
        Learnt,    // the record holds a search address and markers that read the test page
        Failed,    // not learnt; the warning was shown
        NoMarkers, // the search address is known, the result markers are not; the warning was shown
        Stopped,   // ended by a stop; nothing shown
    };

    // The search form of a home page (what its form, select and keyword box give).
    struct SearchForm
    {
        bool found = false;
        QString action, selectName, optionValue, inputName, extra;
    };

    SearchRuleLearner(core::ProgramContext& ctx, QNetworkAccessManager& nam, QObject* parent = nullptr);
    ~SearchRuleLearner() override;

    // Starts learning into `record`, from `start` (the template site for a new site, the edited site otherwise)
    // with the given name and home address; finished() follows once, after this returns.
    void LearnSearchRule(const core::SiteRecord& start, const QString& name, const QString& url);
    bool isLearning() const { return learning_; }
    // What a new site is learnt from: the template site without its second address rewrite, which serves that
    // site's own addresses and no step of the learning sets.
    static core::SiteRecord newSiteStart(const core::SiteRecord& templateSite);
    // Ends the fetch in progress now; finished() follows before this returns.
    void requestStop();

    // The address before its variable part: cut at the first digit or "?" after the host.
    static QString GetHtmlUrlLeftStr(const QString& address);
    // The site's search form: the first form showing a search picture or "搜", else the first form with a text
    // box and no password box, whatever its button looks like.
    static SearchForm findSearchForm(const QString& home);
    // The search address for [[Name]] from the form and the home address.
    static QString searchTemplate(const SearchForm& form, const QString& url);
    // Results the site's search parser reads from a page with the record's markers (a name and an address each);
    // `pageAddress` is the address that answered.
    static int readableResults(const QString& page, const QString& pageAddress, const core::SiteRecord& record);
    // Learns the markers of a result list from the element repeated around each result's link (a table cell, a
    // list item's span, a div): title, address and newest chapter, and the region start when a header row uses the
    // same element. word: the searched word, which the result names hold when the site found something. False when
    // no such element is found.
    static bool learnRepeatedLayout(const QString& page, const QString& word, core::SiteRecord& record);

    core::SiteRecord record;
    // Shows the learnt search address as soon as it is known.
    std::function<void(const QString&)> showSearchStr;

signals:
    void finished(sites::SearchRuleLearner::Outcome outcome);

private:
    enum class Step { Home, TestSearch, ResultPage };
    void fetch(Step step, const QString& url);
    void onAnswer(const update::FetchResult& result);
    void onHome(const update::FetchResult& result);
    void onTestSearch(const update::FetchResult& result);
    void onResultPage(const update::FetchResult& result);
    void end(Outcome outcome, const QString& warning = QString());
    bool analyseTable(QString page);
    // Markers of their own for the name and the newest-chapter columns of the table analysis where the address
    // markers would take one link for the other; none for the newest chapter when nothing tells them apart.
    void keepColumnsApart(const QString& page, const QString& row, const QStringList& cells, int nameCol, int newCol);
    // The newest-chapter markers are dropped when they read a result's name on the test page.
    void dropNewestThatReadsNames();
    bool fallback(const QString& page);
    QString decoded(const update::FetchResult& result, QString* charset = nullptr, bool* readable = nullptr,
                    QString* refusal = nullptr) const;
    // The text of a step's answer, or empty with *why saying why there is none in the words the search gives (the
    // fetch's failure, an empty answer, "网页内容不是文本").
    QString pageOf(const update::FetchResult& result, QString* why, QString* charset = nullptr) const;
    // The step's warning with the reason on a line of its own.
    static QString failedWith(const QString& warning, const QString& why);

    core::ProgramContext& ctx_;
    update::PageRequest* request_;
    Step step_ = Step::Home;
    bool learning_ = false;
    bool stopping_ = false;
    QString testPage_;
    QString testPageAddress_; // the address that answered the test search
    QString asked_; // the address of the step under way
    // Carried from the table analysis to the result page's step.
    QString leftPlain_, nameHref_, newHref_;
    bool newest_ = false;
};

} // namespace sites
