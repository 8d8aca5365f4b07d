// Small novel sites for the search-site learner, in the layouts today's sites answer a search with: a GBK mobile
// site whose form button is a picture (search.png) and that gives one table per result, a UTF-8 site whose results
// are list items of spans under a header item, and GBK sites of one table row per result.
#pragma once

#include "core/text/charset.h"
#include "core/data/siterecord.h"
#include "support/fixtureserver.h"

#include <QString>

namespace testsupport {

// A search site already set up, chosen for the search: it is asked at "/s" with the name in "k" (UTF-8), and reads
// its results from links beginning "/book/".
inline core::SiteRecord chosenSearchSite(const FixtureServer& server, const QString& name = QStringLiteral("甲"))
{
    core::SiteRecord site;
    site.name = name;
    site.url = server.root();
    site.bIsSelect = true;
    site.NameCode = "utf-8";
    site.SearchStr = server.url("/s") + "?k=[[Name]]";
    site.GetTitleLeftStr = "<a href=\"/book/";
    return site;
}

struct LearnerSite
{
    // Serves the home page at "/" and the search page at searchPath on the server.
    virtual ~LearnerSite() = default;
    virtual void serve(FixtureServer& server) const = 0;
    // The search address the learner should find.
    virtual QString searchAddress(const FixtureServer& server) const = 0;
    // The novels a search finds (name, address relative to the server's root) and their newest chapters (empty
    // where the list gives none).
    LearnerSite(QStringList names, QStringList addresses, QStringList newest = {QString(), QString(), QString()})
        : names(std::move(names)), addresses(std::move(addresses)), newest(std::move(newest))
    {}
    QStringList names, addresses, newest;
};

// What a search of the GBK sites finds.
inline const QStringList kGbkNames = {QStringLiteral("我的剑仙师父"), QStringLiteral("我的山海经"),
                                      QStringLiteral("仙路上的我的")};
inline const QStringList kGbkAddresses = {QStringLiteral("/book/11/"), QStringLiteral("/book/207/"),
                                          QStringLiteral("/book/3090/")};

// GBK, charset in the meta tag only; the search form's button is a picture and the form holds no "搜".
struct TablePerResultSite : LearnerSite
{
    TablePerResultSite() : LearnerSite(kGbkNames, kGbkAddresses) {}
    static QString form()
    {
        return QStringLiteral(
            "<form id=\"f\" name=\"frm\" method=\"get\" action=\"/modules/article/search.php\">\r\n"
            "<table><tr><td><div class=\"type\">书名</div><select name=searchtype style=\"display:none\">"
            "<option value=\"articlename\"></option><option value=\"author\"></option></select></td>\r\n"
            "<td><input id=\"key\" name=\"searchkey\" type=\"text\" class=\"key\"></td>\r\n"
            "<td style=\"background-image:url('/static/search.png')\"><input name=\"go\" type=\"submit\" "
            "value=\"\" class=\"go\"></td></tr></table></form>\r\n");
    }
    QString page(const FixtureServer& server, bool results) const
    {
        QString html =
            QStringLiteral("<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" "
                           "content=\"text/html;charset=gbk\"/>\r\n<title>笔墨阁</title>\r\n</head>\r\n"
                           "<body>\r\n<div class=\"head\"><a href=\"/\">首页</a><h1>搜索小说</h1></div>\r\n") +
            form();
        if (results) {
            html += QStringLiteral("<h1 class=\"t\">搜索<span class=\"red\">我的</span>的结果</h1>\r\n");
            for (int i = 0; i < names.size(); ++i) {
                const QString a = server.root() + addresses.at(i);
                html += QStringLiteral("<table class=\"list-item\">\r\n<tr>\r\n<td width=\"80\"><a href=\"%1\"><img "
                                       "src=\"/cover/%2.jpg\"/></a></td>\r\n<td>\r\n<div class=\"article\">"
                                       "<a href=\"%1\">%3</a><br/>\r\n<p><span class=\"mr15\">作者:某%2</span> "
                                       "阅读:<span class=\"count\">4%2</span></p><a href=\"%1\"><span class=\"gray\">"
                                       " 简介%2……</span></a>\r\n</div>\r\n</td>\r\n</tr>\r\n</table>\r\n")
                            .arg(a)
                            .arg(i)
                            .arg(names.at(i));
            }
        }
        return html + QStringLiteral("</body>\r\n</html>\r\n");
    }
    void serve(FixtureServer& server) const override
    {
        // The server names no charset: the page does.
        server.addBytes(QStringLiteral("/"), core::charset::toGbk(page(server, false)), "text/html");
        server.addBytes(QStringLiteral("/modules/article/search.php"), core::charset::toGbk(page(server, true)),
                        "text/html");
    }
    QString searchAddress(const FixtureServer& server) const override
    {
        return server.root() + QStringLiteral("/modules/article/search.php?searchkey=[[Name]]");
    }
};

// UTF-8 in an HTML5 meta tag; "搜索结果" only in the title; a header item of spans, then one item per result with
// the name link and the newest chapter's link in spans of their own.
struct SpanListSite : LearnerSite
{
    SpanListSite()
        : LearnerSite({QStringLiteral("我的师兄"), QStringLiteral("我的狐仙老婆"), QStringLiteral("重生之我的时代")},
                      {QStringLiteral("/b101/"), QStringLiteral("/b2002/"), QStringLiteral("/b30003/")},
                      {QStringLiteral("第10章 下山"), QStringLiteral("第11章 下山"), QStringLiteral("第12章 下山")})
    {}
    QString page(bool results) const
    {
        QString html = QStringLiteral(
            "<html>\n<head>\n    <meta charset=\"UTF-8\">\n    <title>搜索结果_某某小说</title>\n</head>\n<body>\n"
            "    <div class=\"header\">\n        <form name=\"s\" method=\"post\" action=\"/search\" "
            "class=\"search\">\n"
            "            <input autocomplete=\"off\" type=\"text\" name=\"searchkey\" class=\"key\"\n"
            "                placeholder=\"可搜书名和作者\">\n"
            "            <button type=\"submit\" value=\"搜索\">搜索</button>\n        </form>\n    </div>\n"
            "    <ul class=\"nav\">\n        <li><a href=\"/\">首页</a></li>\n        <li><a "
            "href=\"/list1/\">玄幻</a></li>\n"
            "        <li><a href=\"/list2/\">武侠</a></li>\n        <li><a href=\"/list3/\">都市</a></li>\n"
            "        <li><a href=\"/list4/\">历史</a></li>\n    </ul>\n");
        if (results) {
            html += QStringLiteral("    <h2>搜索\"我的\" 共有 \"3\" 个结果</h2>\n    <ul class=\"txt-list\">\n"
                                   "        <li><span class=\"s1\"><b>作品分类</b></span>\n"
                                   "            <span class=\"s2\"><b>作品名称</b></span>\n"
                                   "            <span class=\"s3\"><b>最新章节</b></span>\n"
                                   "            <span class=\"s4\"><b>作者</b></span>\n"
                                   "            <span class=\"s5\"><b>更新时间</b></span>\n        </li>\n");
            for (int i = 0; i < names.size(); ++i)
                html += QStringLiteral("        <li>\n            <span class=\"s1\">[玄幻]</span>\n"
                                       "            <span class=\"s2\">\n                <a href=\"%1\">%2</a>\n"
                                       "            </span>\n            <span class=\"s3\"><a href=\"%1%3.html\">"
                                       "第%3章 下山</a></span>\n            <span class=\"s4\">某人</span>\n"
                                       "            <span class=\"s5\">2024-01-0%4</span>\n        </li>\n")
                            .arg(addresses.at(i))
                            .arg(names.at(i))
                            .arg(10 + i)
                            .arg(i + 1);
            html += QStringLiteral("    </ul>\n");
        }
        return html + QStringLiteral("</body>\n</html>\n");
    }
    void serve(FixtureServer& server) const override
    {
        server.addBytes(QStringLiteral("/"), page(false).toUtf8(), "text/html; charset=utf-8");
        server.addBytes(QStringLiteral("/search"), page(true).toUtf8(), "text/html; charset=utf-8");
    }
    QString searchAddress(const FixtureServer& server) const override
    {
        return server.root() + QStringLiteral("/search?searchkey=[[Name]]");
    }
};

// GBK; a table of one row per result under the header 书名 | 最新章节 | 作者, the name's and the newest chapter's
// addresses in one folder, so both begin alike. Each column's cells have a class of their own, or none at all.
struct ColumnTableSite : LearnerSite
{
    explicit ColumnTableSite(bool classes)
        : LearnerSite(kGbkNames, kGbkAddresses,
                      {QStringLiteral("第50章 下山"), QStringLiteral("第51章 出海"), QStringLiteral("第52章 归来")}),
          classes(classes)
    {}
    QString page(bool results) const
    {
        QString html = QStringLiteral(
            "<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">\r\n"
            "<title>书海</title>\r\n</head>\r\n<body>\r\n<form name=\"articlesearch\" method=\"post\" "
            "action=\"/modules/article/search.php\">\r\n<input name=\"searchkey\" type=\"text\" class=\"text\">"
            "<input type=\"submit\" value=\"搜索\"></form>\r\n");
        if (results) {
            const QString odd = classes ? QStringLiteral("<td class=\"odd\">") : QStringLiteral("<td>");
            const QString even = classes ? QStringLiteral("<td class=\"even\">") : QStringLiteral("<td>");
            html += QStringLiteral("<div class=\"title\">搜索结果</div>\r\n<table class=\"grid\">\r\n<tr>\r\n") +
                    (classes ? QStringLiteral("<th>书名</th><th>最新章节</th><th>作者</th><th>更新</th>")
                             : QStringLiteral("<td>书名</td><td>最新章节</td><td>作者</td><td>更新</td>")) +
                    QStringLiteral("\r\n</tr>\r\n");
            for (int i = 0; i < names.size(); ++i)
                html += QStringLiteral("<tr>\r\n") + odd +
                        QStringLiteral("<a href=\"%1\">%2</a></td>\r\n").arg(addresses.at(i), names.at(i)) + even +
                        QStringLiteral("<a href=\"%1%2.html\" target=\"_blank\">%3</a></td>\r\n")
                            .arg(addresses.at(i))
                            .arg(5001 + i)
                            .arg(newest.at(i)) +
                        odd + QStringLiteral("某%1</td>\r\n").arg(i) + even +
                        QStringLiteral("2024-01-0%1</td>\r\n</tr>\r\n").arg(i + 1);
            html += QStringLiteral("</table>\r\n");
        }
        return html + QStringLiteral("</body>\r\n</html>\r\n");
    }
    void serve(FixtureServer& server) const override
    {
        server.addBytes(QStringLiteral("/"), core::charset::toGbk(page(false)), "text/html");
        server.addBytes(QStringLiteral("/modules/article/search.php"), core::charset::toGbk(page(true)), "text/html");
        // The newest chapters' pages, which the learner reads for the way to a result's contents page.
        for (int i = 0; i < names.size(); ++i)
            server.addBytes(addresses.at(i) + QString::number(5001 + i) + QStringLiteral(".html"),
                            core::charset::toGbk(QStringLiteral("<html><body>") + newest.at(i) +
                                                 QStringLiteral("</body></html>")),
                            "text/html");
    }
    QString searchAddress(const FixtureServer& server) const override
    {
        return server.root() + QStringLiteral("/modules/article/search.php?searchkey=[[Name]]");
    }
    bool classes;
};

} // namespace testsupport
