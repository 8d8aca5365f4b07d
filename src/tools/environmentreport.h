// The environment check without its window: one line each for the system, the toolkit, the regular-expression
// engine, the XML library and the other libraries, and a fetch of a test page to tell whether the network works.
// The fetch is the program's request and answers by a signal, so the window stays live while it runs.
#pragma once

#include "core/net/fetchresult.h"

#include <QObject>
#include <QString>

class QNetworkAccessManager;
namespace update {
class PageRequest;
}

namespace core {
class ProgramContext;
class OsInfo;
} // namespace core

namespace tools {

class EnvironmentReport : public QObject
{
    Q_OBJECT
public:
    EnvironmentReport(core::ProgramContext& ctx, QNetworkAccessManager& nam, QObject* parent = nullptr);

    static QString osLine(const core::OsInfo& info);
    // The toolkit's version, red with a hint when it is older than minimum (compared number by number).
    static QString toolkitLine(const QString& version, const QString& minimum = QStringLiteral("6.2"));
    static QString regexLine();
    static QString xmlLine();
    static QString librariesLine();
    // -1, 0 or 1 as a is older than, equal to or newer than b, part by part as numbers.
    static int compareVersions(const QString& a, const QString& b);

    // The test page: the setting NetCheckUrl of section Main, else a search portal's home page.
    QString testUrl() const;
    // The network line's verdict for the test page's fetch: fetched, or the red failure text with the reason.
    static QString networkVerdict(const update::FetchResult& result);

    // The lines that need no network, each followed by "<br>".
    QString localLines() const;
    // The report while the network is tested (the lines of the running check and the waiting network line).
    QString interim() const;
    // Starts the check: the whole report (lines joined by "<br>", the network line last) follows in finished(),
    // after the test page answered, failed or timed out (NovelConnTimeOut seconds), or at stop().
    void start();
    void stop();
    bool isChecking() const;

signals:
    void finished(const QString& report);

private:
    core::ProgramContext& ctx_;
    update::PageRequest* request_;
    QString local_;
};

} // namespace tools
