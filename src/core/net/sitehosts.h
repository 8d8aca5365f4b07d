// The host values of the outside sites the update engine treats specially, in one table. The shipped values are
// neutral example hosts; an installation (or a test) sets the real ones. Each value is tested in the form its
// user describes (a domain followed by "/", "." + label + ".", a host followed by a path, ...).
#pragma once

#include <QString>
#include <QStringList>

namespace update {

struct SiteHosts
{
    // Contents pages fetched without the cache-busting parameter (host suffixes, letter case respected).
    QStringList NoCacheHostSuffixes{QStringLiteral("nocache-one.example"), QStringLiteral("nocache-two.example")};

    // Addresses that only redirect to the real page: the fetch asks the redirect probe first. Each is searched
    // anywhere in an address, letter case respected. The first six are followed by every fetch, the last only by
    // the parallel download slots.
    QStringList RedirectPatterns{
        QStringLiteral("http://lit.portal-one.example/chapter.php?"),
        QStringLiteral("http://lit.portal-one.example/volume.php?"),
        QStringLiteral("fiction.portal-two.example/chapter.php?"),
        QStringLiteral("pics.novels-one.example/upimage"),
        QStringLiteral("www.novels-two.example/files/article/"),
        QStringLiteral("img.novels-three.example/image/"),
    };
    QString FeedRedirectPattern = QStringLiteral("http://feeds.news-agency.example/newsc/");
    // Site whose chapter pages answer the probe with a script instead of a Location header (pattern 3 above).
    int ScriptRedirectPatternIndex = 2;

    // Contents-page pre-fetch.
    QString TxtListHost = QStringLiteral("txtlist.example");         // domain + "/" in the list address
    QString OwnScriptListHost = QStringLiteral("ownscript.example"); // "." + domain + "/"
    QString PrintListHost = QStringLiteral("printlist.example");     // "." + domain + "/"
    QString SlashScriptHost = QStringLiteral("slashscript.example"); // "." + domain + "/" in a script address

    // Link loop.
    QString ReadBookDomain = QStringLiteral("readbook.example"); // "http://www." + domain + "/main/readbook.do?"
    QString SlashChapterLabelA = QStringLiteral("slasha");       // "." + label + "."
    QString SlashChapterLabelB = QStringLiteral("slashb");       // "." + label + "."

    // Address filters.
    QString RssPathHost = QStringLiteral("rsspath.example");           // "." + domain + "/rss/"
    QString ReadMuluHost = QStringLiteral("readmulu.example");         // "." + domain + "/readbook/readmulu.asp"
    QString CommentSkinHost = QStringLiteral("commentskin.example");   // "." + domain + "/comment/skin/default"
    QString SeriesHost = QStringLiteral("www.series.example");         // "http://" + host + "/series"
    QString SerializeHost = QStringLiteral("www.serialize.example");   // host + "/serialize"
    QString ShowAuthorHost = QStringLiteral("www.showauthor.example"); // host + "/showauthor.asp"
    QString ChatForumHost = QStringLiteral("forum.chat.example");      // host + "/novel/?ch=chat"
    QString NotebookHost =
        QStringLiteral("www.notebook.example"); // "http://" + host + "/modules/article/notebook.php?name="
    QString PlayPageHost = QStringLiteral("www.playpage.example");       // "http://" + host + "/play/{"
    QString ArticlePathHost = QStringLiteral("www.articlepath.example"); // "http://" + host + "/Article/"

    // Script list decoders.
    QString CgiListDomain = QStringLiteral("cgilist.example");           // "." + domain + "/cgi-bin/"
    QString OpenNewChannelHost = QStringLiteral("book.opennew.example"); // host
    QString ShowChapterDomain = QStringLiteral("showchapter.example");   // "." + domain

    // Every value above as one text: a contents page's list read under equal texts is read alike (a value added
    // above belongs here too).
    QString text() const
    {
        const QChar sep(0);
        return QStringList{NoCacheHostSuffixes.join(sep), RedirectPatterns.join(sep), FeedRedirectPattern,
                           QString::number(ScriptRedirectPatternIndex), TxtListHost, OwnScriptListHost,
                           PrintListHost, SlashScriptHost, ReadBookDomain, SlashChapterLabelA, SlashChapterLabelB,
                           RssPathHost, ReadMuluHost, CommentSkinHost, SeriesHost, SerializeHost, ShowAuthorHost,
                           ChatForumHost, NotebookHost, PlayPageHost, ArticlePathHost, CgiListDomain,
                           OpenNewChannelHost, ShowChapterDomain}
            .join(QChar(1));
    }
};

} // namespace update
