#include "mainwindow/missingpage.h"

#include <QDir>

namespace mainwindow {

namespace {

const QString kDataPrefix = QStringLiteral("data:text/html;charset=utf-8;base64,");
const QString kContentsHeading = QStringLiteral("目录页文件不存在");

QString page(const QString& heading, const QString& path, const QString& remedy)
{
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>") + heading +
           QStringLiteral("</title><style>body{font-family:sans-serif;margin:2em;line-height:1.6}"
                          "h1{font-size:1.4em}.pv-path{color:#555;word-break:break-all}</style></head>"
                          "<body class=\"pv-missing\"><h1>") +
           heading + QStringLiteral("</h1><p class=\"pv-path\">") + QDir::toNativeSeparators(path).toHtmlEscaped() +
           QStringLiteral("</p><p>") + remedy + QStringLiteral("</p></body></html>");
}

} // namespace

QString MissingPage::chapterPage(const QString& path)
{
    return page(QStringLiteral("章节文件不存在"), path,
                QStringLiteral("该章节的页面文件已被删除或移走。请在章节列表中选中该章节，在右键菜单中选择"
                               "“重新下载”→“章节内容”，重新下载该章节。"));
}

QString MissingPage::contentsPage(const QString& path)
{
    return page(kContentsHeading, path,
                QStringLiteral("该小说的目录页文件已被删除或移走。请在章节列表的右键菜单中选择“重新生成目录页”重新生成"
                               "目录页；章节页面也缺失时，可用“重新下载”重新下载这些章节。"));
}

QUrl MissingPage::address(const QString& html)
{
    return QUrl(kDataPrefix + QString::fromLatin1(html.toUtf8().toBase64()));
}

bool MissingPage::isContentsNotice(const QUrl& url)
{
    return pageTitle(url) == kContentsHeading;
}

QString MissingPage::pageTitle(const QUrl& url)
{
    const QString text = url.toString();
    if (!text.startsWith(kDataPrefix))
        return QString();
    const QString html = QString::fromUtf8(QByteArray::fromBase64(text.mid(kDataPrefix.size()).toLatin1()));
    const qsizetype open = html.indexOf(QStringLiteral("<title>"), 0, Qt::CaseInsensitive);
    const qsizetype close = open < 0 ? -1 : html.indexOf(QStringLiteral("</title>"), open, Qt::CaseInsensitive);
    return close < 0 ? QString() : html.mid(open + 7, close - open - 7);
}

} // namespace mainwindow
