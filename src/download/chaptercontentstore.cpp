#include "download/chaptercontentstore.h"

#include "core/activecontent.h"
#include "core/dbaccess.h"
#include "core/fileroutines.h"
#include "core/htmlcleanup.h"
#include "core/novelqueries.h"
#include "core/platform/regex.h"
#include "core/programcontext.h"
#include "core/stringroutines.h"
#include "core/webroutines.h"
#include "core/platform/httpfetcher.h"
#include "update/linkharvester.h"
#include "update/pagedecoder.h"
#include "update/updatestate.h"

#include <QDateTime>
#include <QDir>

namespace download {

namespace {

const QString kSep = QStringLiteral("||");

bool containsCi(const QString& text, const QString& part)
{
    return text.contains(part, Qt::CaseInsensitive);
}

QString withoutQuotes(QString text)
{
    text.remove(QLatin1Char('"'));
    text.remove(QLatin1Char('\''));
    return text;
}

bool isAllDigits(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

bool startsWithWebScheme(const QString& address)
{
    return address.startsWith(QStringLiteral("http:"), Qt::CaseInsensitive) ||
           address.startsWith(QStringLiteral("https:"), Qt::CaseInsensitive);
}

} // namespace

ChapterContentStore::ChapterContentStore(core::ProgramContext& ctx, update::UpdateState& state,
                                         update::HttpFetcher& http, QNetworkAccessManager& nam)
    : ctx_(ctx), state_(state), http_(http), pages_(ctx), novelPages_(ctx, pages_), pictures_(ctx, state, http, nam)
{}

void ChapterContentStore::setStatusText(std::function<void(const QString&)> show)
{
    statusText_ = show;
    pictures_.statusText = std::move(show);
}

bool ChapterContentStore::stopRequested()
{
    return state_.bIsStop;
}

QString ChapterContentStore::CutContent(const QString& page, const QString& contentStart, const QString& contentEnd)
{
    QString cut;
    if (!contentStart.isEmpty() && !contentEnd.isEmpty())
        cut = core::GetBetween(page, contentStart, contentEnd);
    else if (!contentStart.isEmpty())
        cut = core::AfterLast(page, contentStart);
    else if (!contentEnd.isEmpty())
        cut = core::BeforeFirst(page, contentEnd);
    else
        cut = page;
    return cut.isEmpty() ? page : cut;
}

QString ChapterContentStore::DeleteTexts(const QString& text, const QString& needDelStr)
{
    QString result = text;
    const QStringList entries = needDelStr.split(kSep);
    for (const QString& entry : entries) {
        if (entry.isEmpty())
            continue;
        if (entry.startsWith(QStringLiteral("[[")) && entry.endsWith(QStringLiteral("]]")) && entry.size() >= 4) {
            const core::Regex pattern(entry.mid(2, entry.size() - 4));
            if (pattern.isValid())
                result = pattern.replace(result, QString());
        } else {
            result.remove(entry, Qt::CaseSensitive);
        }
    }
    return result;
}

QString ChapterContentStore::fetchScriptText(const QString& address, const QString& open, const QString& close,
                                             bool altQuotes)
{
    const QByteArray bytes = http_.HttpGetBytes(address);
    if (bytes.isEmpty() || state_.bIsGetFail)
        return QString();
    const QString script = update::DecodeHtml(bytes, state_.CurCharset, ctx_.settings.charset);
    QString text = core::GetBetween(script, open, close);
    if (altQuotes) {
        if (text.isEmpty())
            text = core::GetBetween(script, QStringLiteral("(\""), QStringLiteral("\")"));
        if (text.endsWith(QLatin1Char(';')))
            text.chop(1);
    }
    return text;
}

QString ChapterContentStore::completeScriptText(const QString& html, const QString& url, const QString& siteRoot,
                                                const QString& pageFolder)
{
    QString page = html;
    const bool hasScript = containsCi(page, QStringLiteral("<script"));

    // Text written by a script file (".txt", or ".hl" on one site).
    if (hasScript && (containsCi(page, QStringLiteral(".hl")) || containsCi(page, QStringLiteral(".txt")))) {
        const bool siteA = containsCi(url, hosts.ScriptHlHost + QStringLiteral("/readbook.asp?"));
        if (!siteA) {
            const QStringList scripts = core::RegExpMatchList(page, QStringLiteral("<script [\\s\\S]+?.>")).split(kSep);
            for (const QString& script : scripts) {
                if (!script.toLower().contains(QStringLiteral(".txt")))
                    continue;
                QString address = core::GetBetween(script, QStringLiteral("<script src="), QStringLiteral(">"));
                if (address.isEmpty())
                    address = core::GetBetween(script, QStringLiteral("src="), QStringLiteral(">"));
                address = withoutQuotes(address);
                if (!address.isEmpty()) {
                    if (address.startsWith(QLatin1Char('/')))
                        address = address.contains(hosts.SlashScriptHost) ? QStringLiteral("http:/") + address
                                                                          : core::ResolveUrl(siteRoot, address);
                    if (!startsWithWebScheme(address))
                        address = core::ResolveUrl(pageFolder + QLatin1Char('/'), address);
                    page = fetchScriptText(address, QStringLiteral("('"), QStringLiteral("')"), true);
                }
                break;
            }
        } else {
            const QStringList scripts =
                core::RegExpMatchList(page, QStringLiteral("<script src=[\\s\\S]+?.>")).split(kSep);
            for (const QString& script : scripts) {
                if (!script.contains(QStringLiteral(".hl")))
                    continue;
                QString address =
                    withoutQuotes(core::GetBetween(script, QStringLiteral("<script src="), QStringLiteral(">")));
                if (!address.isEmpty()) {
                    if (address.startsWith(QLatin1Char('/')))
                        address = core::ResolveUrl(siteRoot, address);
                    page = fetchScriptText(address, QStringLiteral("document.write('"), QStringLiteral("')"), false);
                }
                break;
            }
        }
    }

    // Text in a script whose file name is a number (two sites).
    const bool numberScriptSite = containsCi(url, hosts.NumberScriptHost) ||
                                  containsCi(url, hosts.BookPageScriptHost + QStringLiteral("/bookPage/"));
    if (numberScriptSite && page.contains(QStringLiteral("text/javascript"), Qt::CaseInsensitive) &&
        containsCi(page, QStringLiteral("<script"))) {
        const QStringList scripts = core::RegExpMatchList(page, QStringLiteral("<script[\\s\\S]+?.>")).split(kSep);
        for (const QString& script : scripts) {
            if (!script.contains(QStringLiteral("type=\"text/javascript\""), Qt::CaseInsensitive) ||
                !script.contains(QStringLiteral(".js"), Qt::CaseInsensitive))
                continue;
            const QString name = withoutQuotes(core::GetBetween(script, QStringLiteral("src="), QStringLiteral(".js")));
            if (!isAllDigits(name.mid(name.lastIndexOf(QLatin1Char('/')) + 1)))
                continue;
            const QString address = core::ResolveUrl(pageFolder + QLatin1Char('/'), name + QStringLiteral(".js"));
            page = fetchScriptText(address, QStringLiteral("('"), QStringLiteral("')"), true);
            break;
        }
    }

    // Text behind a meta refresh (one site).
    if (containsCi(url, hosts.RefreshHost + QStringLiteral("/htm/")) &&
        containsCi(page, QStringLiteral("meta http-equiv=refresh"))) {
        const QByteArray bytes =
            http_.HttpGetBytes(url + core::GetBetween(page, QStringLiteral(";url="), QStringLiteral(">")));
        page = (bytes.isEmpty() || state_.bIsGetFail)
                   ? QString()
                   : update::DecodeHtml(bytes, state_.CurCharset, ctx_.settings.charset);
    }
    return page;
}

void ChapterContentStore::collectSubLinks(const QString& html, const QString& url)
{
    QString list = core::RegExpMatchList(html, QStringLiteral("<a [\\s\\S]+?</a>"));
    if (!list.isEmpty()) {
        list = core::RegExpReplace(QStringLiteral("<img[\\s\\S]+?>"), list, QString());
        list = core::RegExpReplace(QStringLiteral("<a name[\\s\\S]+?<a"), list, QStringLiteral("<a"));
        list = core::RegExpReplace(QStringLiteral("<a href=\"#[\\s\\S]+?</a>"), list, QString());
        list.replace(kSep, QStringLiteral("<br>\r\n"));
    }
    state_.bIsHaveSubLinks =
        update::LinkHarvester::GetLinks2(ctx_, state_.CurNovel.NovelID, state_.CurNovel.NeedDelUrl, list, url,
                                         state_.SubLinks, state_.bIsStop, [this] { ctx_.yieldEvents(); });
}

QString ChapterContentStore::fixPageAddresses(const QString& text) const
{
    // The site's scripts are not kept (nothing of a site runs in the reading pane), so only the style sheet's address
    // needs fixing. The site's style sheet is kept as css.css in the novel folder.
    QString page = text;
    const QString css = core::GetBetweenStrict(page, QStringLiteral("href="), QStringLiteral(".css"));
    if (!css.isEmpty())
        page.replace(withoutQuotes(css) + QStringLiteral(".css"), QStringLiteral("css.css"));
    return page;
}

void ChapterContentStore::pictureStep(QString& text, qint64 id, const QString& siteRoot, const QString& pageFolder,
                                      qint64& pictureId)
{
    const QString imgPattern = QStringLiteral("<IMG[\\s\\S]+?>");
    auto backgrounds = [&text] {
        QString list = core::RegExpMatchList(text, QStringLiteral("background=\"[\\s\\S]+?\""));
        list.remove(QLatin1Char('"'));
        list.remove(QStringLiteral("background="), Qt::CaseInsensitive);
        return list;
    };

    if (ctx_.settings.bIsNovelPicDown != QStringLiteral("1")) {
        // Pictures stay on the web: their addresses are made absolute.
        QStringList handled;
        QVector<std::pair<QString, QString>> changes;
        const QStringList sources = (core::ExtractAllImageSources(text, imgPattern) + backgrounds()).split(kSep);
        for (const QString& source : sources) {
            if (source.isEmpty() || handled.contains(source) ||
                source.left(4).compare(QStringLiteral("http"), Qt::CaseInsensitive) == 0)
                continue;
            changes.push_back({source, core::ResolveUrl(pageFolder + QLatin1Char('/'), source)});
            handled << source;
        }
        text = ChapterPictures::replaceAttributeValues(text, changes);
        return;
    }

    pictureId = 0;
    const QString sources = core::ExtractAllImageSources(text, imgPattern);
    if (!sources.isEmpty()) {
        pictureId = id != 0 ? id : pages_.NextContentId();
        pictures_.DownloadChapterPictures(text, sources, pictureId, siteRoot, pageFolder, false);
    }
    if (ctx_.settings.bIsCenterPic == QStringLiteral("1"))
        text = core::RegExpReplace(QStringLiteral("<img[\\s\\S]+?>"), text, QStringLiteral("<center>$&</center>"));
    if (stopRequested())
        return;
    const QString background = backgrounds();
    if (!background.isEmpty()) {
        if (pictureId == 0)
            pictureId = id != 0 ? id : pages_.NextContentId();
        pictures_.DownloadChapterPictures(text, background, pictureId, siteRoot, pageFolder, true);
    }
}

bool ChapterContentStore::StoreChapterContent(QString& html, QString& contentStart, QString& contentEnd, QString& url,
                                              QString& title, qint64& id, const QString& volume, qint64& length)
{
    error_.clear();
    const ChapterCleaner cleaner(ctx_.settings.charset, [this] {
        ctx_.yieldEvents();
        return state_.bIsStop;
    });
    pages_.CurNovelID = state_.CurNovel.NovelID;
    if (stopRequested())
        return false;

    // 1-5. Addresses, and the page completed where a script or a refresh loads its text.
    QString siteRoot, pageFolder;
    core::SplitPageUrl(url, siteRoot, pageFolder);
    html = cleaner.NormalizeText(html);
    html = completeScriptText(html, url, siteRoot, pageFolder);

    // 6. Further pages of a top-level chapter.
    if (ctx_.settings.LinkDepth == QStringLiteral("2") && state_.bIsFollowLinks)
        collectSubLinks(html, url);

    // 7-10. Cut, normalise, delete the novel's unwanted texts.
    QString text = cleaner.NormalizeText(CutContent(html, contentStart, contentEnd));
    text = DeleteTexts(text, state_.CurNovel.NeedDelStr);
    title = cleaner.NormalizeText(title);
    if (stopRequested())
        return false;

    // 12. Clean text, or the page with its addresses fixed.
    const QString setGood = ctx_.settings.bIsNovelSetGood;
    text =
        (setGood != QStringLiteral("0") && !setGood.isEmpty()) ? cleaner.HtmlToCleanText(text) : fixPageAddresses(text);
    // A stored chapter never carries anything from the site that could run in the reading pane.
    text = core::RemoveActiveContent(text);
    if (stopRequested())
        return false;

    // 14-15. Pictures.
    qint64 pictureId = 0;
    pictureStep(text, id, siteRoot, pageFolder, pictureId);
    if (stopRequested())
        return false;

    // 16-20. Row, file and announcement.
    return writeRowAndFile(text, url, title, id, volume, pictureId, length);
}

bool ChapterContentStore::writeRowAndFile(QString& text, QString& url, const QString& title, qint64& id,
                                          const QString& volume, qint64 pictureId, qint64& length)
{
    const QString novelId = state_.CurNovel.NovelID;
    if (text.isEmpty()) {
        error_ = QStringLiteral("章节内容为空");
        length = 0;
        return false; // an empty text never replaces a stored chapter nor makes a row
    }
    const qint64 textLength = text.size();
    QString page = ctx_.settings.bIsAutoType == QStringLiteral("1") ? core::ReformatChapterText(text) : text;
    const QDateTime now = QDateTime::currentDateTime();
    const QString date = now.toString(QStringLiteral("yyyy-MM-dd"));
    const QString time = now.toString(QStringLiteral("HH:mm:ss"));
    core::Database& db = ctx_.DBConnection;

    auto fail = [&](const QString& why) {
        db.rollback();
        error_ = why;
        length = 0;
        return false;
    };
    auto writeFile = [&](qint64 chapterId) {
        QString nid = novelId;
        QString charset;
        return pages_.WriteNovelFile(chapterId, page, title, nid, charset);
    };

    if (!db.beginTransaction()) {
        error_ = db.error();
        length = 0;
        return false;
    }

    if (id != 0) {
        // Re-download: only the download date, time and length change, and only together with the file.
        if (!core::ExecuteSQL(
                db, QStringLiteral("update book_novelcontent set DownDate=?,DownTime=?,WordNums=? where id=?"),
                {date, time, textLength, id}))
            return fail(QStringLiteral("章节记录更新失败"));
        if (!writeFile(id))
            return fail(pages_.error());
        if (!db.commit())
            return fail(db.error());
        length = textLength;
        return true;
    }

    // New chapter: its place among the chapters.
    qint64 previousOrder = -1;
    if (ctx_.settings.bIsAutoDisplayorder == QStringLiteral("1")) {
        state_.PrevLinkUrl.clear();
        state_.PrevDisplayorder = -1;
        const qsizetype at = state_.AllLinkUrls.indexOf(url);
        if (at > 0) {
            state_.PrevLinkUrl = state_.AllLinkUrls[at - 1];
            const qint64 order = core::ChapterOrderByComeFrom(ctx_, state_.PrevLinkUrl, novelId);
            if (order > 0) {
                previousOrder = order;
                state_.PrevDisplayorder = order;
                if (!core::ExecuteSQL(db,
                                      QStringLiteral("update book_novelcontent set Displayorder=Displayorder+1 "
                                                     "where NovelID=? and Displayorder>?"),
                                      {novelId, order}))
                    return fail(QStringLiteral("章节顺序更新失败"));
            }
        }
    }
    if (url.size() > 250)
        url.truncate(250);
    const qint64 order = core::NextChapterDisplayOrder(ctx_, novelId);
    const core::SqlStatus inserted = core::ExecuteSQL(
        db,
        QStringLiteral("insert into book_novelcontent(Title,NovelID,ComeFrom,DownDate,DownTime,bIsRead,Displayorder,"
                       "Volume,WordNums) values(?,?,?,?,?,'0',?,?,?)"),
        {title.left(250), novelId, url, date, time, order, volume.isEmpty() ? QVariant() : QVariant(volume),
         textLength});
    if (!inserted || inserted.insertId <= 0)
        return fail(QStringLiteral("章节记录添加失败"));
    const qint64 newId = inserted.insertId;
    if (previousOrder >= 1 &&
        !core::ExecuteSQL(db, QStringLiteral("update book_novelcontent set Displayorder=? where ID=?"),
                          {previousOrder + 1, newId}))
        return fail(QStringLiteral("章节顺序更新失败"));

    // Pictures were named with the id the row was expected to get; follow the id it really got.
    if (pictureId != 0 && pictureId != newId)
        ChapterPictures::renamePictureId(pages_.novelFolder(novelId), novelId, pictureId, newId, page);

    if (!writeFile(newId))
        return fail(pages_.error());
    if (!db.commit()) {
        core::DeleteFileIfExists(pages_.chapterFilePath(novelId, newId));
        return fail(db.error());
    }
    id = newId;
    length = textLength;

    ctx_.MessageTitle = QStringLiteral("《") + state_.CurNovel.NovelName + QStringLiteral("》出新章节\"") + title +
                        QStringLiteral("\"了，点此看看。");
    ctx_.MessageText = pages_.chapterFilePath(novelId, newId);
    if (ctx_.settings.bIsNewMessageView == QStringLiteral("1") && !ctx_.bIsMessageVisible && showNewChapterMessage)
        showNewChapterMessage();
    return true;
}

} // namespace download
