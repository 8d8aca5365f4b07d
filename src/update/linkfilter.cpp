/*
 * Decides for each harvested link whether it stays in a chapter list, and rewrites its address and
 * caption in place. Both loops build one Forms, the prepared search words and user filters, and
 * hand it to runLink for every link. There the address is resolved or decoded from a script call,
 * tested for a file ending, the caption cleaned and checked against the stop-list, and
 * applyFilters does the rest. An empty address is the common sign for "dropped" between these
 * steps. The methods that work on links are const and share only what the constructor prepared.
 */
#include "update/linkfilter.h"

#include "core/text/stringroutines.h"
#include "core/text/webroutines.h"
#include "update/textutil.h"

#include <QFile>

namespace update {

// The set is built on the first call and shared from then on; C++ runs the initialisation of a
// local static once even when threads meet here. If the resource cannot be opened the set is empty
// and drops nothing.
const QSet<QString>& LinkFilter::shippedStopTitles()
{
    static const QSet<QString> titles = [] {
        QSet<QString> set;
        QFile f(QStringLiteral(":/update/titlestoplist.txt"));
        if (f.open(QIODevice::ReadOnly)) {
            const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
            for (const QString& line : lines) {
                QString entry = line;
                // Lines are split at the line feed, so a file with Windows line ends leaves a
                // carriage return that would keep the entry from ever matching.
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

// hosts_ is kept as a reference, so the SiteHosts object must outlive the filter. The stop-list is
// copied, which lets the configured name be added without changing the shared set.
LinkFilter::LinkFilter(const SiteHosts& hosts) : hosts_(hosts), stopTitles_(shippedStopTitles())
{
    if (!hosts_.ReadBookDomain.isEmpty())
        stopTitles_.insert(hosts_.ReadBookDomain.toUpper());
    // A QSet has no fixed order, so the entries are sorted to make equal sets give equal text. The
    // zero characters keep neighbouring entries from running together.
    QStringList stop(stopTitles_.cbegin(), stopTitles_.cend());
    stop.sort();
    configuration_ = hosts_.text() + QChar(0) + stop.join(QChar(0));
}

// The whole title is compared, so blanks around it must already be gone; runLink trims before it
// asks.
bool LinkFilter::isStopTitle(const QString& title) const
{
    return stopTitles_.contains(core::UpperCase(title));
}

// Only the end of the address counts: "b.ZIP" followed by blanks is dropped, "b.zip?x=1" is not.
// As "com" and "cn" are among the endings, a bare host name ending in one of them is dropped too.
bool LinkFilter::DropFileLink(const QString& address)
{
    // The endings after their ".", each letter lower case, as the address's last characters are read below.
    static constexpr const char* four[] = {"rar", "zip", "chm", "txt", "exe", "wmv", "mid", "com",
                                           "mp3", "mp4", "wav", "mpg", "pdf", "doc", "xls", "mdb",
                                           "bin", "dll", "ppt", "mp2", "ram", "m3u", "aif", "swf"};
    static constexpr const char* three[] = {"rm", "ra", "cn"};
    // Trailing blanks are no part of the address. Every ending starts with ".": looking there first spares reading
    // any more of nearly every address.
    QStringView t(address);
    while (!t.isEmpty() && t.back() == u' ')
        t.chop(1);
    const auto endsWithOneOf = [&t](const auto& endings, qsizetype letters) {
        const qsizetype n = t.size();
        // The length test must come first, as it keeps the index from going below zero. For
        // "b.zip", n is 5 and the character at 5 - 3 - 1 = 1 is the dot.
        if (n < letters + 1 || t[n - letters - 1] != u'.')
            return false;
        // Four zeroed places for at most three letters leave the terminating zero that qstrcmp
        // needs.
        char lower[4] = {};
        for (qsizetype i = 0; i < letters; ++i) {
            char16_t c = t[n - letters + i].unicode();
            if (c >= u'A' && c <= u'Z')
                c = char16_t(c + ('a' - 'A'));
            if (c >= 0x80) // no ending holds a letter that folds from outside ASCII
                return false;
            lower[i] = char(c);
        }
        for (const char* e : endings)
            if (qstrcmp(e, lower) == 0)
                return true;
        return false;
    };
    return endsWithOneOf(four, 3) || endsWithOneOf(three, 2);
}

namespace {

// The address a context's links resolve against: the page's own, else (a context built without one) its folder.
QString linkBase(const LinkContext& ctx)
{
    // The final "/" matters: without it a relative link would replace the folder's last segment
    // instead of being added below it.
    return ctx.PageUrl.isEmpty() ? ctx.BaseUrl + QLatin1Char('/') : ctx.PageUrl;
}

bool startsWithWebScheme(QStringView a)
{
    // Most links of a long list are relative: one look at the first letter tells.
    if (a.isEmpty() || (a.front().unicode() | 0x20) != u'h')
        return false;
    return a.startsWith(u"http:", Qt::CaseInsensitive) || a.startsWith(u"https:", Qt::CaseInsensitive);
}

} // namespace

// Parentheses also occur in ordinary paths, so addresses that begin like a path or with a web
// scheme are ruled out first. After that any "(" makes a script call, as in "show(12)"; without
// one, "javascript:" must occur.
bool LinkFilter::isScriptCall(const QString& address)
{
    // Every link of a long list comes here: a view of it, read once for both marks.
    const QStringView a = QStringView(address).trimmed();
    if (a.isEmpty())
        return false;
    const QChar first = a.front();
    const bool pathLike = first == u'/' || first == u'\\' ||
                          (first == u'.' && (a.startsWith(u"./") || a.startsWith(u"../")));
    if (pathLike || startsWithWebScheme(a))
        return false;
    bool colon = false;
    for (const QChar c : a) {
        if (c == u'(')
            return true;
        colon = colon || c == u':';
    }
    // The search ignoring letter case costs more than the loop, so it runs only when a colon was
    // seen.
    return colon && core::IndexOfNoCase(a, u"javascript:") >= 0;
}

QString LinkFilter::ResolveLinkAddress(const QString& address, const LinkContext& ctx) const
{
    const QString a = address.trimmed();
    if (a.isEmpty())
        return ctx.BaseUrl + QLatin1Char('/'); // the folder itself, which the filters drop
    if (isScriptCall(a))
        return DecodeScriptLink(a, ctx);
    const QString resolved = core::ResolveUrl(linkBase(ctx), a);
    // This tests the address as written, not as resolved: a full web address ending in "/" is
    // dropped unless it holds the first label between dots. A relative one ending in "/" passes
    // here and meets the slash rule of applyFilters.
    if (startsWithWebScheme(a) && a.endsWith(QLatin1Char('/')) &&
        !a.toLower().contains(QLatin1Char('.') + hosts_.SlashChapterLabelA.toLower() + QLatin1Char('.')))
        return QString();
    return resolved;
}

// Looks for the called function in the page's scripts and rebuilds the address it assigns to
// location, with the call's arguments in place of the parameter. A call without arguments yields
// an empty address.
QString LinkFilter::DecodeScriptLink(const QString& address, const LinkContext& ctx) const
{
    QString a = address;
    a.remove(QStringLiteral("javascript:"), Qt::CaseInsensitive);
    const QString args = core::GetBetween(a, QStringLiteral("("), QStringLiteral(")"));
    if (args.isEmpty())
        return QString();
    const QString name = core::BeforeFirst(a, QStringLiteral("("));
    // The parenthesis belongs to the search text, so that a call of "open" is not found in
    // "opened(".
    const QString call = name + QLatin1Char('(');
    const QString readBookForm =
        QStringLiteral("://www.") + hosts_.ReadBookDomain + QStringLiteral("/main/readbook.do?");
    const bool readBookSite = !hosts_.ReadBookDomain.isEmpty() && ctx.ListUrl.contains(readBookForm);

    bool decoded = false;
    // The loop does not stop at the first hit: when several blocks yield an address, the last one
    // stands.
    for (const QString& block : ctx.scripts) {
        if (!block.contains(call))
            continue;
        if (readBookSite) {
            QString body = core::GetBetween(block, call, QStringLiteral("function"));
            const QStringList parts = args.split(QLatin1Char(','));
            const QString first = parts.value(0);
            const QString second = parts.value(1);
            // The second argument picks the branch of the script's function: '0', quotes included,
            // takes the address from the "else{" part and adds ".shtml", anything else takes it
            // from the "if(" part. The first argument is appended as written.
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
        // The parameter list has to be read before the next statement cuts the body down to what
        // follows the brace.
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
        // Splitting at the quotes separates literals from code. For show(12) with parameter id,
        // the expression "/b/"+id+".html" gives the pieces /b/, +id+ and .html between two empty
        // ones; +id+ is one of the forms and becomes 12, so the join is /b/12.html.
        QStringList pieces = expr.split(QLatin1Char('"'));
        const QStringList forms{QLatin1Char('+') + params + QLatin1Char('+'),
                                QLatin1Char('&') + params + QLatin1Char('&'),
                                QLatin1Char('+') + params + QLatin1Char('&'),
                                QLatin1Char('&') + params + QLatin1Char('+'), params + QLatin1Char('+')};
        for (QString& piece : pieces) {
            // Blanks are removed from a copy for the comparison only, so those inside literals
            // survive.
            QString bare = piece;
            bare.remove(QLatin1Char(' '));
            if (forms.contains(bare))
                piece = args;
        }
        const QString target = trimSpaces(pieces.join(QString()));
        a = target.startsWith(QLatin1String("http")) ? target : core::ResolveUrl(linkBase(ctx), target);
        decoded = true;
    }
    return decoded ? a : QString();
}

// "[[ad.*]]||Index" yields the pattern "ad.*" and the plain entry "index". The list is split
// first, so a pattern cannot contain "||" itself.
LinkFilter::UserFilter::UserFilter(const QString& filterList)
{
    for (const QString& entry : filterList.split(QStringLiteral("||"))) {
        // The length of at least 4 keeps the opening and closing brackets from overlapping, as
        // they would in "[[]".
        if (entry.size() >= 4 && entry.startsWith(QLatin1String("[[")) && entry.endsWith(QLatin1String("]]"))) {
            const QString pattern = entry.mid(2, entry.size() - 4);
            // An empty expression would match every text and drop the whole list.
            if (!pattern.isEmpty())
                patterns.append(pattern);
        } else if (!entry.isEmpty()) {
            lowerEntries.insert(entry.toLower());
        }
    }
}

bool LinkFilter::UserFilter::matches(const QString& text) const
{
    // Entries are tried as the list gives them; patterns first changes nothing, as any hit drops the link.
    for (const QString& pattern : patterns)
        if (!core::RegExpMatchList(text, pattern).isEmpty())
            return true;
    return !lowerEntries.isEmpty() && lowerEntries.contains(text.toLower());
}

// Parses the list anew on each call; the loops use the copies parsed once in Forms.
bool LinkFilter::MatchesUserFilter(const QString& text, const QString& filterList)
{
    return UserFilter(filterList).matches(text);
}

// Each set is searched once per text, and the bits returned by add tell afterwards which words
// were found. Words that drop a link on their own share one mask; those that count only in
// combination keep masks of their own.
LinkFilter::Forms::Forms(const SiteHosts& hosts, const LinkContext& ctx)
{
    for (const char16_t* w : {u"收藏到书签", u"客服qq号码", u"快捷阅读", u"立即下载", u"电子书下载", u"点击下载",
                              u"点击阅读", u"注意事项", u"读书搜", u"全文下载", u"分卷阅读", u"加入我的藏书架",
                              u"留言板", u"全文阅读", u"所有的书评", u"评论版", u"一本起印", u"退出登录"})
        titleDrop |= titleWords.add(QString::fromUtf16(w));
    // Neither word drops a title alone; applyFilters asks for both.
    look = titleWords.add(QStringLiteral("查看"));
    comment = titleWords.add(QStringLiteral("评论"));
    quit = titleWords.add(QStringLiteral("退出")) | titleWords.add(QStringLiteral("注销"));
    // The bits are not kept, because any hit in this set drops the link.
    for (const char* w : {"http://", "https://", "about"})
        lowerTitleWords.add(QString::fromLatin1(w));
    aboutUs = urlWords.add(QStringLiteral("aboutus"));
    log = urlWords.add(QStringLiteral("log"));
    out = urlWords.add(QStringLiteral("out"));

    // Hosts are lower-cased because these forms are looked up in the lower-cased address; a
    // capital letter would never match.
    const auto host = [](const QString& h) { return h.toLower(); };
    const auto dropIn = [this](const QString& form) { lowerUrlDrop |= lowerUrlWords.add(form); };
    for (const char* w : {"mailto:", "viewcomment.", "userinfo.", "/comment.", "/booklist.", "search.php?"})
        dropIn(QString::fromLatin1(w));
    // The addresses of particular sites' pages that are no chapters; a host not set drops nothing.
    const struct
    {
        const QString SiteHosts::*host;
        const char* before;
        const char* after;
        bool eitherScheme; // a form the list writes with "http://" also matches the https address of that host
    } siteForms[] = {
        {&SiteHosts::RssPathHost, ".", "/rss/", false},
        {&SiteHosts::ReadMuluHost, ".", "/readbook/readmulu.asp", false},
        {&SiteHosts::CommentSkinHost, ".", "/comment/skin/default", false},
        {&SiteHosts::SeriesHost, "", "/series", true},
        {&SiteHosts::SerializeHost, "", "/serialize", false},
        {&SiteHosts::ShowAuthorHost, "", "/showauthor.asp", false},
        {&SiteHosts::ChatForumHost, "", "/novel/?ch=chat", false},
        {&SiteHosts::NotebookHost, "", "/modules/article/notebook.php?name=", true},
        {&SiteHosts::PlayPageHost, "", "/play/{", true},
    };
    for (const auto& f : siteForms) {
        const QString& h = hosts.*(f.host);
        if (h.isEmpty())
            continue;
        // With the host "Books", the first row gives ".books/rss/": the leading dot demands
        // something before the host name.
        const QString form = QLatin1String(f.before) + host(h) + QLatin1String(f.after);
        if (f.eitherScheme) {
            dropIn(QStringLiteral("http://") + form);
            dropIn(QStringLiteral("https://") + form);
        } else {
            dropIn(form);
        }
    }
    // article stays 0 unless the list itself lies on that site, and 0 switches the test in
    // applyFilters off.
    if (!hosts.ArticlePathHost.isEmpty()) {
        const QString form = host(hosts.ArticlePathHost) + QStringLiteral("/article/");
        const QString http = QStringLiteral("http://") + form;
        const QString https = QStringLiteral("https://") + form;
        const QString lowerList = ctx.ListUrl.toLower();
        // On a list of the article site, only its article pages are chapters.
        if (lowerList.contains(http) || lowerList.contains(https))
            article = lowerUrlWords.add(http) | lowerUrlWords.add(https);
    }
    // The dots on both sides make a label match whole: "read" is found in "a.read.b" but not in
    // "a.reader.b".
    slashLabelA = QLatin1Char('.') + host(hosts.SlashChapterLabelA) + QLatin1Char('.');
    slashLabelB = QLatin1Char('.') + host(hosts.SlashChapterLabelB) + QLatin1Char('.');
    // Nearly every link of a long list lies in the page's folder: its words are found once, not in each address.
    const QString probe = core::ResolveUrl(linkBase(ctx), QStringLiteral("_"));
    // The name "_" resolved as a relative link shows where such links land; without its last
    // character it is the folder. The prefixes are taken after the last add to either set, and
    // words added later belong above this point.
    if (probe.size() > 1 && probe.endsWith(QLatin1Char('_'))) {
        const QString folder = probe.chopped(1);
        urlPrefix = urlWords.prefix(folder);
        lowerUrlPrefix = lowerUrlWords.prefix(core::LowerCase(folder));
    }
    novelListTitle = ctx.NovelName + QStringLiteral("目录");
    // An empty filter text leaves the optional unset, so applyFilters skips it.
    if (!ctx.FilterTitles.isEmpty())
        filterTitles = UserFilter(ctx.FilterTitles);
    if (!ctx.FilterUrls.isEmpty())
        filterUrls = UserFilter(ctx.FilterUrls);
}

// Builds the forms for a single link, which is costly for a long list; the loops prepare them once
// instead.
void LinkFilter::ApplyLinkFilters(QString& url, const QString& title, const LinkContext& ctx) const
{
    applyFilters(url, title, Forms(hosts_, ctx));
}

void LinkFilter::applyFilters(QString& url, const QString& title, const Forms& f) const
{
    // Every test below only drops the link, so they may run in any order: the words of one text are found together.
    const QString& t = title;
    // The two marks take 2 + 4 = 6 characters, so a longer title has a search term between them.
    if (t.size() > 6 && t.startsWith(u"搜索") && (t.endsWith(u"最新章节") || t.endsWith(u"最新更新")))
        return url.clear();
    const quint64 inTitle = f.titleWords.find(t);
    if ((inTitle & f.titleDrop) || ((inTitle & f.look) && (inTitle & f.comment)))
        return url.clear();
    // When the address lies in the page's folder, the prepared prefix stands in for that part of
    // the search.
    const quint64 inUrl = f.urlPrefix.begins(url) ? f.urlWords.find(url, f.urlPrefix) : f.urlWords.find(url);
    if ((inUrl & f.aboutUs) || ((inTitle & f.quit) && (inUrl & f.log) && (inUrl & f.out)))
        return url.clear();
    if (f.lowerTitleWords.find(core::LowerCase(t)))
        return url.clear();
    const QString lu = core::LowerCase(url);
    const quint64 inLowerUrl =
        f.lowerUrlPrefix.begins(lu) ? f.lowerUrlWords.find(lu, f.lowerUrlPrefix) : f.lowerUrlWords.find(lu);
    if ((inLowerUrl & f.lowerUrlDrop) || (f.article && !(inLowerUrl & f.article)))
        return url.clear();
    // The address was lower-cased above, so these must be written in lower case. Comparing the
    // last character first spares most full comparisons.
    static const QString indexPages[] = {
        QStringLiteral("/index.php"),   QStringLiteral("/index.html"),  QStringLiteral("/index.asp"),
        QStringLiteral("/index.htm"),   QStringLiteral("/index.aspx"),  QStringLiteral("/index.cgi"),
        QStringLiteral("/bbs"),         QStringLiteral("/job.htm"),     QStringLiteral("/default.asp"),
        QStringLiteral("/default.htm"), QStringLiteral("/default1.htm")};
    // The text after the last "/" is one of the site's index pages.
    for (const QString& page : indexPages)
        if (!lu.isEmpty() && lu.back() == page.back() && lu.endsWith(page))
            return url.clear();
    if (t == f.novelListTitle)
        return url.clear();
    // An address ending in "/" is a folder rather than a page, except on hosts carrying one of the
    // two labels.
    if (url.endsWith(QLatin1Char('/')) && !lu.contains(f.slashLabelA) && !lu.contains(f.slashLabelB))
        return url.clear();
    // The user's filters run last, on links that survived the rest. Neither is asked when the
    // title is empty.
    if (!url.isEmpty() && !t.isEmpty()) {
        if (f.filterTitles && f.filterTitles->matches(t))
            return url.clear();
        if (f.filterUrls && f.filterUrls->matches(url))
            return url.clear();
    }
}

void LinkFilter::RunLinkLoop(QStringList& urls, QStringList& titles, const LinkContext& ctx,
                             const std::function<void()>& yield) const
{
    // Missing titles are filled with empty ones so that titles[i] exists for each address; surplus
    // titles are left alone.
    if (titles.size() < urls.size())
        titles.resize(urls.size());
    const Forms forms(hosts_, ctx);
    for (qsizetype i = 0; i < urls.size(); ++i) {
        if (yield)
            yield();
        runLink(urls[i], titles[i], ctx, forms);
    }
}

// The range is not checked: from must not be negative and to must not exceed either list. The
// non-const index operator detaches a shared list, hence the demand that both be detached before
// threads start. Each call makes its own Forms.
void LinkFilter::RunLinkRange(QStringList& urls, QStringList& titles, const LinkContext& ctx, qsizetype from,
                              qsizetype to) const
{
    const Forms forms(hosts_, ctx);
    for (qsizetype i = from; i < to; ++i)
        runLink(urls[i], titles[i], ctx, forms);
}

// Works on copies and writes both texts back at the end, also for a dropped link, so the two lists
// stay parallel and the cleaned caption is kept.
void LinkFilter::runLink(QString& address, QString& caption, const LinkContext& ctx, const Forms& forms) const
{
    QString url = ResolveLinkAddress(address, ctx);
    if (DropFileLink(url))
        url.clear();
    QString title = caption;
    // Captions broken over lines lose their line ends before trimming; the look for a carriage
    // return spares the others the removal.
    if (title.contains(QLatin1Char('\r')))
        title.remove(QStringLiteral("\r\n"));
    title = trimSpaces(title);
    url = trimSpaces(url);
    // Has to follow the trimming, as the stop-list compares whole captions.
    if (isStopTitle(title))
        url.clear();
    if (!url.isEmpty())
        applyFilters(url, title, forms);
    address = url;
    caption = title;
}

} // namespace update
