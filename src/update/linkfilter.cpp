#include "update/linkfilter.h"

#include "core/stringroutines.h"
#include "update/textutil.h"

#include <QFile>

namespace update {

namespace {

bool containsAny(const QString& text, std::initializer_list<const char16_t*> words)
{
    for (const char16_t* w : words)
        if (text.contains(QString::fromUtf16(w)))
            return true;
    return false;
}

// A form the Part writes with "http://" also matches the https address of that host.
bool containsWebForm(const QString& lowerAddress, const QString& hostAndPath)
{
    return lowerAddress.contains(QStringLiteral("http://") + hostAndPath) ||
           lowerAddress.contains(QStringLiteral("https://") + hostAndPath);
}

} // namespace

const QSet<QString>& LinkFilter::shippedStopTitles()
{
    static const QSet<QString> titles = [] {
        QSet<QString> set;
        QFile f(QStringLiteral(":/update/titlestoplist.txt"));
        if (f.open(QIODevice::ReadOnly)) {
            const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
            for (const QString& line : lines) {
                QString entry = line;
                if (entry.endsWith(QLatin1Char('\r')))
                    entry.chop(1);
                if (!entry.isEmpty())
                    set.insert(entry.toUpper());
            }
        }
        return set;
    }();
    return titles;
}

LinkFilter::LinkFilter(const SiteHosts& hosts) : hosts_(hosts), stopTitles_(shippedStopTitles())
{
    if (!hosts_.ReadBookDomain.isEmpty())
        stopTitles_.insert(hosts_.ReadBookDomain.toUpper());
}

bool LinkFilter::isStopTitle(const QString& title) const
{
    return stopTitles_.contains(title.toUpper());
}

bool LinkFilter::DropFileLink(const QString& address)
{
    static const QSet<QString> four{
        QStringLiteral(".rar"), QStringLiteral(".zip"), QStringLiteral(".chm"), QStringLiteral(".txt"),
        QStringLiteral(".exe"), QStringLiteral(".wmv"), QStringLiteral(".mid"), QStringLiteral(".com"),
        QStringLiteral(".mp3"), QStringLiteral(".mp4"), QStringLiteral(".wav"), QStringLiteral(".mpg"),
        QStringLiteral(".pdf"), QStringLiteral(".doc"), QStringLiteral(".xls"), QStringLiteral(".mdb"),
        QStringLiteral(".bin"), QStringLiteral(".dll"), QStringLiteral(".ppt"), QStringLiteral(".mp2"),
        QStringLiteral(".ram"), QStringLiteral(".m3u"), QStringLiteral(".aif"), QStringLiteral(".swf")};
    static const QSet<QString> three{QStringLiteral(".rm"), QStringLiteral(".ra"), QStringLiteral(".cn")};
    const QString t = trimSpaces(address).toLower();
    return four.contains(t.right(4)) || three.contains(t.right(3));
}

QString LinkFilter::ResolveLinkAddress(const QString& address, const LinkContext& ctx) const
{
    const QString& a = address;
    if (!a.toLower().startsWith(QLatin1String("http"))) {
        if (a.startsWith(QLatin1Char('/')))
            return ctx.SiteRoot + a.mid(1);
        if (a.startsWith(QLatin1String("../")))
            return resolveParentRelative(ctx.BaseUrl, a);
        if (a.contains(QLatin1String("javascript:")) || a.contains(QLatin1Char('(')))
            return DecodeScriptLink(a, ctx);
        return ctx.BaseUrl + QLatin1Char('/') + a;
    }
    if (trimSpaces(a).endsWith(QLatin1Char('/')) &&
        !a.toLower().contains(QLatin1Char('.') + hosts_.SlashChapterLabelA.toLower() + QLatin1Char('.')))
        return QString();
    return a;
}

QString LinkFilter::DecodeScriptLink(const QString& address, const LinkContext& ctx) const
{
    QString a = address;
    a.remove(QStringLiteral("javascript:"), Qt::CaseInsensitive);
    const QString args = core::GetBetween(a, QStringLiteral("("), QStringLiteral(")"));
    if (args.isEmpty())
        return QString();
    const QString name = core::BeforeFirst(a, QStringLiteral("("));
    const QString call = name + QLatin1Char('(');
    const QString readBookForm =
        QStringLiteral("://www.") + hosts_.ReadBookDomain + QStringLiteral("/main/readbook.do?");
    const bool readBookSite = !hosts_.ReadBookDomain.isEmpty() && ctx.ListUrl.contains(readBookForm);

    bool decoded = false;
    for (const QString& block : ctx.scripts) {
        if (!block.contains(call))
            continue;
        if (readBookSite) {
            QString body = core::GetBetween(block, call, QStringLiteral("function"));
            const QStringList parts = args.split(QLatin1Char(','));
            const QString first = parts.value(0);
            const QString second = parts.value(1);
            const bool zero = second == QLatin1String("'0'");
            body = zero ? core::GetBetween(body, QStringLiteral("else{"), QStringLiteral(";"))
                        : core::GetBetween(body, QStringLiteral("if("), QStringLiteral(";"));
            const QString target =
                core::GetBetween(body, QStringLiteral("document.location.href=\""), QStringLiteral("\""));
            a = ctx.SiteRoot + target + first + (zero ? QStringLiteral(".shtml") : QString());
            decoded = true;
            continue;
        }
        QString body = core::GetBetween(block, call, QStringLiteral("}"));
        const QString params = core::BeforeFirst(body, QStringLiteral(")"));
        body = core::AfterLast(body, QStringLiteral("{"));
        // The function's lines are joined, whatever line ends the page uses.
        body.remove(QLatin1Char('\r'));
        body.remove(QLatin1Char('\n'));
        if (!body.contains(QLatin1String("location")))
            continue;
        QString expr = trimSpaces(core::GetBetween(body, QStringLiteral("location"), QStringLiteral("location")));
        if (expr.startsWith(QLatin1Char('=')))
            expr = trimSpaces(expr.mid(1));
        QStringList pieces = expr.split(QLatin1Char('"'));
        const QStringList forms{QLatin1Char('+') + params + QLatin1Char('+'),
                                QLatin1Char('&') + params + QLatin1Char('&'),
                                QLatin1Char('+') + params + QLatin1Char('&'),
                                QLatin1Char('&') + params + QLatin1Char('+'), params + QLatin1Char('+')};
        for (QString& piece : pieces) {
            QString bare = piece;
            bare.remove(QLatin1Char(' '));
            if (forms.contains(bare))
                piece = args;
        }
        const QString target = trimSpaces(pieces.join(QString()));
        a = target.startsWith(QLatin1String("http")) ? target : ctx.BaseUrl + QLatin1Char('/') + target;
        decoded = true;
    }
    return decoded ? a : QString();
}

bool LinkFilter::MatchesUserFilter(const QString& text, const QString& filterList)
{
    const QStringList entries = filterList.split(QStringLiteral("||"));
    const QString lowerText = text.toLower();
    for (const QString& entry : entries) {
        if (entry.size() >= 4 && entry.startsWith(QLatin1String("[[")) && entry.endsWith(QLatin1String("]]"))) {
            const QString pattern = entry.mid(2, entry.size() - 4);
            if (!pattern.isEmpty() && !core::RegExpMatchList(text, pattern).isEmpty())
                return true;
        } else if (!entry.isEmpty() && entry.toLower() == lowerText) {
            return true;
        }
    }
    return false;
}

void LinkFilter::ApplyLinkFilters(QString& url, const QString& title, const LinkContext& ctx) const
{
    const QString& t = title;
    const QString lt = t.toLower();
    const QString lu = url.toLower();
    auto drop = [&url] { url.clear(); };

    if (t.size() > 6 && t.startsWith(u"搜索") && (t.endsWith(u"最新章节") || t.endsWith(u"最新更新")))
        return drop();
    if (lt.contains(QLatin1String("http://")) || lt.contains(QLatin1String("https://")))
        return drop();
    if (url.contains(QLatin1String("aboutus")) || lu.contains(QLatin1String("mailto:")) ||
        lu.contains(QLatin1String("viewcomment.")) || lu.contains(QLatin1String("userinfo.")))
        return drop();
    if (containsAny(t, {u"收藏到书签", u"客服qq号码", u"快捷阅读", u"立即下载", u"电子书下载", u"点击下载", u"点击阅读",
                        u"注意事项", u"读书搜", u"全文下载", u"分卷阅读"}))
        return drop();
    if (lt.contains(QLatin1String("about")) || t.contains(u"加入我的藏书架") ||
        (t.contains(u"查看") && t.contains(u"评论")))
        return drop();
    if (containsAny(t, {u"留言板", u"全文阅读", u"所有的书评", u"评论版", u"一本起印", u"退出登录"}))
        return drop();
    if ((t.contains(u"退出") || t.contains(u"注销")) && url.contains(QLatin1String("log")) &&
        url.contains(QLatin1String("out")))
        return drop();

    const auto host = [](const QString& h) { return h.toLower(); };
    if ((!hosts_.RssPathHost.isEmpty() &&
         lu.contains(QLatin1Char('.') + host(hosts_.RssPathHost) + QStringLiteral("/rss/"))) ||
        (!hosts_.ReadMuluHost.isEmpty() &&
         lu.contains(QLatin1Char('.') + host(hosts_.ReadMuluHost) + QStringLiteral("/readbook/readmulu.asp"))) ||
        lu.contains(QLatin1String("/comment.")) || lu.contains(QLatin1String("/booklist.")) ||
        (!hosts_.CommentSkinHost.isEmpty() &&
         lu.contains(QLatin1Char('.') + host(hosts_.CommentSkinHost) + QStringLiteral("/comment/skin/default"))) ||
        (!hosts_.SeriesHost.isEmpty() && containsWebForm(lu, host(hosts_.SeriesHost) + QStringLiteral("/series"))) ||
        (!hosts_.SerializeHost.isEmpty() && lu.contains(host(hosts_.SerializeHost) + QStringLiteral("/serialize"))) ||
        (!hosts_.ShowAuthorHost.isEmpty() &&
         lu.contains(host(hosts_.ShowAuthorHost) + QStringLiteral("/showauthor.asp"))) ||
        (!hosts_.ChatForumHost.isEmpty() &&
         lu.contains(host(hosts_.ChatForumHost) + QStringLiteral("/novel/?ch=chat"))) ||
        (!hosts_.NotebookHost.isEmpty() &&
         containsWebForm(lu, host(hosts_.NotebookHost) + QStringLiteral("/modules/article/notebook.php?name="))) ||
        (!hosts_.PlayPageHost.isEmpty() && containsWebForm(lu, host(hosts_.PlayPageHost) + QStringLiteral("/play/{"))))
        return drop();
    if (!hosts_.ArticlePathHost.isEmpty()) {
        const QString form = host(hosts_.ArticlePathHost) + QStringLiteral("/article/");
        if (containsWebForm(ctx.ListUrl.toLower(), form) && !containsWebForm(lu, form))
            return drop();
    }
    if (lu.contains(QLatin1String("search.php?")))
        return drop();
    static const QSet<QString> indexPages{
        QStringLiteral("index.php"),   QStringLiteral("index.html"),  QStringLiteral("index.asp"),
        QStringLiteral("index.htm"),   QStringLiteral("index.aspx"),  QStringLiteral("index.cgi"),
        QStringLiteral("bbs"),         QStringLiteral("job.htm"),     QStringLiteral("default.asp"),
        QStringLiteral("default.htm"), QStringLiteral("default1.htm")};
    if (indexPages.contains(core::AfterLast(lu, QStringLiteral("/"))))
        return drop();
    if (t == ctx.NovelName + QStringLiteral("目录"))
        return drop();
    if (url.endsWith(QLatin1Char('/')) &&
        !lu.contains(QLatin1Char('.') + host(hosts_.SlashChapterLabelA) + QLatin1Char('.')) &&
        !lu.contains(QLatin1Char('.') + host(hosts_.SlashChapterLabelB) + QLatin1Char('.')))
        return drop();
    if (!url.isEmpty() && !t.isEmpty()) {
        if (!ctx.FilterTitles.isEmpty() && MatchesUserFilter(t, ctx.FilterTitles))
            return drop();
        if (!ctx.FilterUrls.isEmpty() && MatchesUserFilter(url, ctx.FilterUrls))
            return drop();
    }
}

void LinkFilter::RunLinkLoop(QStringList& urls, QStringList& titles, const LinkContext& ctx,
                             const std::function<void()>& yield) const
{
    if (titles.size() < urls.size())
        titles.resize(urls.size());
    for (qsizetype i = 0; i < urls.size(); ++i) {
        if (yield)
            yield();
        QString url = ResolveLinkAddress(urls[i], ctx);
        if (DropFileLink(url))
            url.clear();
        QString title = titles[i];
        title.remove(QStringLiteral("\r\n"));
        title = trimSpaces(title);
        url = trimSpaces(url);
        if (isStopTitle(title))
            url.clear();
        if (!url.isEmpty())
            ApplyLinkFilters(url, title, ctx);
        urls[i] = url;
        titles[i] = title;
    }
}

} // namespace update
