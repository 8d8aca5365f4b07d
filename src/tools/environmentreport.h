// The environment check without its window: one line each for the system, the toolkit, the regular-expression
// engine, the XML library and the other libraries, and a fetch of a test page to tell whether the network works.
#pragma once

#include <QString>

#include <functional>

namespace core {
class ProgramContext;
class OsInfo;
} // namespace core

namespace tools {

class EnvironmentReport
{
public:
    explicit EnvironmentReport(core::ProgramContext& ctx);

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
    // The network line's verdict: fetched within NovelConnTimeOut seconds, or the red failure text.
    QString CheckNetwork();

    // The whole report (lines joined by "<br>"); showInterim receives the report so far while the network is
    // tested.
    QString build(const std::function<void(const QString&)>& showInterim = nullptr);

private:
    core::ProgramContext& ctx_;
};

} // namespace tools
