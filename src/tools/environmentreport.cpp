/*
 * Builds an HTML report on the machine: system, Qt, regular expressions, libxml2, other libraries
 * and network. start() stores the local lines in local_ and then launches the page fetch; when the
 * fetch finishes, the constructor's lambda appends the network verdict and emits finished(). Until
 * then interim() shows the same local_ with a waiting line, so local_ has to be filled before
 * either of them reads it. The line builders are static and can be called without a running check.
 */
#include "tools/environmentreport.h"

#include "core/net/fetchfailure.h"
#include "core/net/pagerequest.h"
#include "core/programcontext.h"
#include "core/library/settingsstore.h"
#include "core/text/stringroutines.h"
#include "core/system/osinfo.h"

#include <QStringList>

#include <gnu/libc-version.h>
#include <libxml/xmlversion.h>
#include <pcre2.h>
#include <sqlite3.h>

#ifndef PELVORA_GUMBO_VERSION
#define PELVORA_GUMBO_VERSION ""
#endif

namespace tools {

namespace {
const QString kBr = QStringLiteral("<br>");
const QString kDefaultTestUrl = QStringLiteral("https://www.baidu.com/");
} // namespace

EnvironmentReport::EnvironmentReport(core::ProgramContext& ctx, QNetworkAccessManager& nam, QObject* parent)
    : QObject(parent), ctx_(ctx), request_(new update::PageRequest(nam, this))
{
    // Passing this as the context ends the connection together with the report, so the lambda
    // cannot run on a destroyed object.
    connect(request_, &update::PageRequest::finished, this, [this](const update::FetchResult& result) {
        emit finished(local_ + QStringLiteral("网络情况：") + networkVerdict(result));
    });
}

QString EnvironmentReport::osLine(const core::OsInfo& info)
{
    return QStringLiteral("操作系统: ") + info.OSName + QLatin1Char(' ') + info.ProductType + QLatin1Char(' ') +
           info.OSVersion + QLatin1Char('.') + info.OSBuild + QLatin1Char(' ') + info.ServicePack;
}

// Parts are compared as numbers, not text, so "6.10" is newer than "6.9". The shorter version is
// padded with zeros, which makes "6.2" equal to "6.2.0". A part that is not a whole number counts
// as 0.
int EnvironmentReport::compareVersions(const QString& a, const QString& b)
{
    const QStringList pa = a.split(QLatin1Char('.'));
    const QStringList pb = b.split(QLatin1Char('.'));
    for (qsizetype i = 0; i < qMax(pa.size(), pb.size()); ++i) {
        const long long x = i < pa.size() ? pa[i].trimmed().toLongLong() : 0;
        const long long y = i < pb.size() ? pb[i].trimmed().toLongLong() : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

QString EnvironmentReport::toolkitLine(const QString& version, const QString& minimum)
{
    // An empty version takes the red branch as well, because it would otherwise be compared as 0.
    if (!version.isEmpty() && compareVersions(version, minimum) >= 0)
        return QStringLiteral("Qt版本号：") + version;
    return QStringLiteral("Qt版本号：<font color=red>") + version.toHtmlEscaped() +
           QStringLiteral("</font>，版本过低，请使用Qt") + minimum + QStringLiteral("以上");
}

QString EnvironmentReport::regexLine()
{
    // Runs a real match instead of reading a version: the expected result is the one matched cell
    // followed by "||", and anything else is reported as a broken engine.
    const QString result = core::RegExpMatchList(QStringLiteral("<td>aa</td>"), QStringLiteral("<td>[\\s\\S]+?</td>"));
    QString line = QStringLiteral("正则表达式：");
    if (result == QLatin1String("<td>aa</td>||"))
        return line + QStringLiteral("正常");
    return line +
           QStringLiteral("您电脑上的<font color=red>正则表达式库(PCRE2)工作不正常</font>，请重新安装libpcre2。");
}

QString EnvironmentReport::xmlLine()
{
    // The version of the headers used for the build, unlike SQLite's and glibc's below, which are
    // asked of the library at run time.
    return QStringLiteral("libxml2版本号：") + QStringLiteral(LIBXML_DOTTED_VERSION);
}

QString EnvironmentReport::librariesLine()
{
    QStringList parts;
    parts << QStringLiteral("SQLite ") + QString::fromLatin1(sqlite3_libversion());
    parts << QStringLiteral("PCRE2 %1.%2").arg(PCRE2_MAJOR).arg(PCRE2_MINOR);
    // The gumbo part is left out when its version text is empty.
    if (QByteArray(PELVORA_GUMBO_VERSION).size() > 0)
        parts << QStringLiteral("gumbo ") + QStringLiteral(PELVORA_GUMBO_VERSION);
    parts << QStringLiteral("iconv (glibc ") + QString::fromLatin1(gnu_get_libc_version()) + QLatin1Char(')');
    return QStringLiteral("组件版本：") + parts.join(QStringLiteral("，"));
}

QString EnvironmentReport::testUrl() const
{
    const QString url = core::GetIniString(ctx_, QStringLiteral("Main"), QStringLiteral("NetCheckUrl")).trimmed();
    return url.isEmpty() ? kDefaultTestUrl : url;
}

QString EnvironmentReport::networkVerdict(const update::FetchResult& result)
{
    // A fetch that succeeds but brings no bytes still counts as no connection.
    if (result.ok() && !result.bytes.isEmpty())
        return QStringLiteral("网络连接正常");
    QString line = QStringLiteral("<font color=red>网络连接不上，请连接网络或查看防火墙问题</font>");
    // A time-out is no error of its own: the red line alone.
    // The reason in the words every other fetch gives it.
    const QString why = update::FetchFailure::of(result).text();
    if (!result.timedOut && !why.isEmpty())
        line += kBr + QStringLiteral("错误说明:") + why.toHtmlEscaped();
    return line;
}

QString EnvironmentReport::localLines() const
{
    // osLine() returns plain text and is escaped here; the other lines may carry their own markup
    // and must not be escaped again.
    QString report = osLine(core::OsInfo()).toHtmlEscaped() + kBr;
    report += toolkitLine(QString::fromLatin1(qVersion())) + kBr;
    report += regexLine() + kBr;
    report += xmlLine() + kBr;
    report += librariesLine() + kBr;
    return report;
}

QString EnvironmentReport::interim() const
{
    return local_ + QStringLiteral("网络情况：<font color=blue>检测中，请稍候...</font>");
}

void EnvironmentReport::start()
{
    // Filled before the request starts, since the finished handler puts these lines in front of
    // the verdict.
    local_ = localLines();
    request_->start(testUrl(), update::PageRequest::timeoutOf(ctx_.settings.NovelConnTimeOut));
}

void EnvironmentReport::stop()
{
    request_->stop();
}

bool EnvironmentReport::isChecking() const
{
    return request_->isRunning();
}

} // namespace tools
