#include "update/novelupdater.h"

#include "core/text/charactercount.h"
#include "core/text/charsetdecision.h"
#include "core/storage/dbaccess.h"
#include "core/storage/fileroutines.h"
#include "core/html/htmlcleanup.h"
#include "core/html/htmlelement.h"
#include "core/html/markuptext.h"
#include "core/library/novelqueries.h"
#include "core/text/regex.h"
#include "core/programcontext.h"
#include "core/data/recordarrays.h"
#include "core/tasks/runaside.h"
#include "core/data/sitesigns.h"
#include "core/text/stringroutines.h"
#include "core/text/webroutines.h"
#include "update/contentslist.h"
#include "update/failurereport.h"
#include "update/linkharvester.h"
#include "update/listdigest.h"
#include "update/pagedecoder.h"
#include "update/textutil.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <tuple>

namespace update {

namespace {

constexpr int kMaxAuthor = 80;
const QString kIdeographicSpaces = QStringLiteral("\u3000\u3000");

bool startsWithWebScheme(const QString& text)
{
    return text.startsWith(QLatin1String("http:"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("https:"), Qt::CaseInsensitive);
}

// Every match of a pattern as a list (match texts may themselves hold "||").
QStringList allMatches(const QString& text, const QString& pattern)
{
    QStringList out;
    const core::Regex re(pattern);
    for (const core::Regex::Match& m : re.matchAll(text))
        out.append(m.captured());
    return out;
}

// A cover file name from a page: no query, no separators, not too long, and never the name of a page the novel's
// folder holds (chapters, List.htm, css.css).
QString safeCoverName(const QString& raw)
{
    QString name = raw;
    for (QChar cut : {QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = name.indexOf(cut);
        if (at >= 0)
            name.truncate(at);
    }
    name = core::SafeFileName(name);
    name.remove(QChar(0));
    if (name.size() > 100)
        name = name.right(100);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("cover.jpg");
    const QString lower = name.toLower();
    if (lower.endsWith(QLatin1String(".htm")) || lower.endsWith(QLatin1String(".html")) ||
        lower.endsWith(QLatin1String(".css")))
        return QStringLiteral("cover_") + name;
    return name;
}

// The address without the parameter AppendNoCacheParam added, should a redirect have kept it.
QString withoutNoCacheParam(QString url)
{
    static const QString param = QStringLiteral("tempafd=");
    for (qsizetype at = url.indexOf(param); at > 0; at = url.indexOf(param, at + 1)) {
        const QChar before = url.at(at - 1);
        if (before != QLatin1Char('?') && before != QLatin1Char('&'))
            continue;
        qsizetype end = at + param.size();
        while (end < url.size() && url.at(end).isDigit())
            ++end;
        if (end == at + param.size() || (end < url.size() && url.at(end) != QLatin1Char('&')))
            continue;
        // "?tempafd=5&x" keeps "?x"; "?tempafd=5" and "&tempafd=5" at the end go with their separator.
        return end < url.size() ? url.remove(at, end + 1 - at) : url.remove(at - 1, end - at + 1);
    }
    return url;
}

} // namespace

NovelUpdater::NovelUpdater(core::ProgramContext& ctx, const core::RecordArrays& arrays, UpdateState& state,
                           QNetworkAccessManager& nam, MainWindowView& view, ChapterListEditor& editor,
                           const SiteHosts& hosts)
    : ctx_(ctx), arrays_(arrays), state_(state), view_(view), editor_(editor), hosts_(hosts),
      fetcher_(ctx, state, nam, hosts_), linkFilter_(hosts_), scriptDecoder_(hosts_)
{}

void NovelUpdater::yield()
{
    ctx_.yieldEvents();
}

QString NovelUpdater::DecodeHtml(const QByteArray& bytes, bool* ok, QString* refusal)
{
    // A long contents page takes longer to decode than a window may freeze: it is decoded aside, on copies.
    QString text;
    QString charset = state_.CurCharset;
    bool clean = true;
    QString why;
    core::runAside([&text, &charset, &clean, &why, bytes, setting = ctx_.settings.charset] {
        text = update::DecodeHtml(bytes, charset, setting, &clean, &why);
    }, [this] { yield(); }, bytes.size());
    state_.CurCharset = charset;
    if (ok)
        *ok = clean;
    if (refusal)
        *refusal = why;
    return text;
}

bool NovelUpdater::DecodeListPage(const QByteArray& bytes, QString& text)
{
    bool ok = true;
    QString why;
    text = DecodeHtml(bytes, &ok, &why);
    if (ok)
        return true;
    // Garbled text, or bytes that are no text, are never taken for chapter titles.
    text.clear();
    state_.bIsGetFail = true;
    state_.failReason = why;
    state_.failText = why;
    return false;
}

bool NovelUpdater::LoadNovelRule(const QString& novelId)
{
    core::NovelRecord& n = state_.CurNovel;
    n.NovelID = novelId;
    listPageAddress_.clear();
    listMovedFrom_.clear();
    // The id names the novel's folder: one that is not well formed (a damaged or foreign database) is never updated.
    if (!core::IsWellFormedNovelID(novelId))
        return false;
    core::Recordset rs;
    if (!core::OpenRecordset(rs, QStringLiteral("select * from book_novel where NovelID=?"), ctx_.DBConnection,
                             {novelId}) ||
        rs.atEnd())
        return false;
    auto text = [&rs](const char* name) { return core::FieldText(rs.field(QString::fromLatin1(name))); };
    n.NovelName = text("NovelName");
    n.Author = text("Author");
    n.Brief = text("Brief");
    n.BookImg = text("BookImg");
    const QString end = text("bIsEnd").trimmed().toLower();
    n.bIsEnd = !end.isEmpty() && end != QLatin1String("0") && end != QLatin1String("false");
    n.ListUrl = text("ListUrl");
    n.ListStart = text("ListStart");
    n.ListEnd = text("ListEnd");
    n.VolumeStart = text("VolumeStart");
    n.VolumeEnd = text("VolumeEnd");
    if (n.VolumeStart.isEmpty()) {
        for (const core::SiteRecord& site : arrays_.Sites) {
            if (site.VolumeStart.isEmpty() || core::siteAddressCore(site.url).isEmpty())
                continue;
            QString host = site.url;
            for (const char* prefix : {"http://www", "https://www", "http://", "https://"})
                host.remove(QString::fromLatin1(prefix));
            if (n.ListUrl.contains(host)) {
                n.VolumeStart = site.VolumeStart;
                n.VolumeEnd = site.VolumeEnd;
                break;
            }
        }
    }
    n.ContentStart = text("ContentStart");
    n.ContentEnd = text("ContentEnd");
    n.NeedDelStr = text("NeedDelStr");
    n.NeedDelUrl = text("NeedDelUrl");
    n.BaseUrl = core::NovelBaseUrl(n.ListUrl);
    n.SiteRoot = core::NovelSiteRoot(n.ListUrl);
    // A novel kept on disk may read the files beside its contents page, and no other.
    fetcher_.setLocalFolder(HttpFetcher::isLocalPath(n.ListUrl)
                                ? QFileInfo(HttpFetcher::localFilePath(n.ListUrl)).absolutePath()
                                : QString());
    return true;
}

QByteArray NovelUpdater::FetchListPage()
{
    core::NovelRecord& n = state_.CurNovel;
    listPageAddress_.clear();
    listMovedFrom_.clear();
    if (n.ListUrl.trimmed().isEmpty()) {
        // Nothing to ask: not an address made up of the no-cache parameter alone.
        state_.bIsGetFail = true;
        state_.failure = {FetchFailure::Kind::Refused, 0, noContentsAddressText()};
        state_.failText = state_.failure.detail;
        return {};
    }
    const QByteArray bytes = fetcher_.HttpGetBytes(AppendNoCacheParam(n.ListUrl));
    if (bytes.isEmpty() || state_.bIsGetFail || state_.bIsStop || !HttpFetcher::isWebAddress(n.ListUrl))
        return bytes;
    const QString answered = withoutNoCacheParam(state_.finalUrl);
    if (answered.isEmpty() || core::AddressKey(answered) == core::AddressKey(n.ListUrl))
        return bytes;
    listPageAddress_ = answered;
    const QString moved = withoutNoCacheParam(state_.movedTo);
    if (moved.isEmpty() || core::AddressKey(moved) == core::AddressKey(n.ListUrl))
        return bytes;
    // Moved for good: the novel's contents address follows, so that the next update asks the new one at once.
    if (!core::ExecuteSQL(ctx_.DBConnection, QStringLiteral("update book_novel set ListUrl=? where NovelID=?"),
                          {moved, n.NovelID}))
        return bytes;
    listMovedFrom_ = n.ListUrl;
    n.ListUrl = moved;
    n.BaseUrl = core::NovelBaseUrl(moved);
    n.SiteRoot = core::NovelSiteRoot(moved);
    status(QStringLiteral("《") + n.NovelName + QStringLiteral("》") + movedText(moved));
    return bytes;
}

QString NovelUpdater::AppendNoCacheParam(const QString& url) const
{
    // Only a web address is asked with it: any other is read from disk or refused, and named as the user wrote it.
    if (url.endsWith(QLatin1Char('/')) || !HttpFetcher::isWebAddress(url))
        return url;
    for (const QString& suffix : hosts_.NoCacheHostSuffixes)
        if (!suffix.isEmpty() && url.contains(suffix))
            return url;
    const int n = int(QRandomGenerator::global()->bounded(100));
    return url + (url.contains(QLatin1Char('?')) ? QStringLiteral("&tempafd=") : QStringLiteral("?tempafd=")) +
           QString::number(n);
}

void NovelUpdater::beginStoredRead(int UpdateMode)
{
    // The stored chapters do not depend on the page: a long novel's are read and indexed while the site answers
    // and the page is cut, by one indexed query on a connection of their own (the window's may be used meanwhile).
    endStoredRead();
    const QString databasePath = ctx_.DBConnection.path();
    if (UpdateMode != FullUpdate || databasePath.isEmpty())
        return;
    auto read = std::make_shared<StoredAddresses>();
    storedRead_ = std::make_unique<core::AsideWork>([read, databasePath, id = state_.CurNovel.NovelID] {
        // Not indexed: a page that links the chapters in their stored order is compared without the index.
        *read = LinkHarvester::ReadStoredAddressesAt(databasePath, id, false);
    });
    storedAside_ = read;
    storedReadFor_ = state_.CurNovel.NovelID;
}

void NovelUpdater::endStoredRead()
{
    if (storedRead_)
        storedRead_->finish([this] { yield(); });
    storedRead_.reset();
    storedAside_.reset();
    storedReadFor_.clear();
}

UpdateResult NovelUpdater::UpdateNovel(QString& ListHtml, const QString& ListStart, const QString& ListEnd,
                                       int UpdateMode)
{
    FailureReport::beginNovel(state_);
    // A read begun before the fetch is taken up when it is this novel's and this mode's; else one begins now.
    if (!storedRead_ || storedReadFor_ != state_.CurNovel.NovelID || UpdateMode != FullUpdate)
        beginStoredRead(UpdateMode);
    const UpdateResult result = runPhases(ListHtml, ListStart, ListEnd, UpdateMode);
    // An update that ended early still lets the read end before the next one, turning the window meanwhile.
    endStoredRead();
    return result;
}

UpdateResult NovelUpdater::runPhases(QString& ListHtml, const QString& ListStart, const QString& ListEnd,
                                     int UpdateMode)
{
    scripts_.clear();
    hadScripts_ = false;
    readFeed_ = false;
    // The last page's text goes back for this page's copy: the same megabytes, already the process's.
    ctx_.buffers.keep(std::move(pageText_));
    pageUrl_ = pageAddress();
    state_.CutListText.clear();
    if (!listPageAddress_.isEmpty() && pageUrl_ != state_.CurNovel.ListUrl) {
        // Read from elsewhere for now: the links, and addresses built from the page's folder, go by where it was.
        state_.CurNovel.BaseUrl = core::NovelBaseUrl(pageUrl_);
        state_.CurNovel.SiteRoot = core::NovelSiteRoot(pageUrl_);
    }
    if (!listMovedFrom_.isEmpty())
        FailureReport::note(state_, view_, NovelFailure::Kind::Moved, QStringLiteral("目录页"),
                            movedText(state_.CurNovel.ListUrl));

    PrefetchScriptList(ListHtml);
    status(QStringLiteral("《") + state_.CurNovel.NovelName + QStringLiteral("》目录下载完毕，正在取出目录内容..."));
    ApplyBaseHref(ListHtml);
    if (ctx_.bIsGetOtherInfo || UpdateMode == OtherInfo) {
        if (!FetchNovelInfo(ListHtml, UpdateMode))
            return state_.bIsStop && UpdateMode != OtherInfo ? UpdateResult::Stopped : UpdateResult::InfoDone;
    }

    // From here the list is a function of the page, the novel and its stored chapters: read beside the window in
    // one piece, the window only applies what it gives.
    ContentsListInput in;
    in.ListHtml = ListHtml;
    in.ListStart = ListStart;
    in.ListEnd = ListEnd;
    in.charsetSetting = ctx_.settings.charset;
    in.big5 = state_.CurCharset.toLower() == QLatin1String("big5");
    in.VolumeStart = state_.CurNovel.VolumeStart;
    in.VolumeEnd = state_.CurNovel.VolumeEnd;
    in.NeedDelUrl = state_.CurNovel.NeedDelUrl;
    in.links = linkContext();
    in.newChapters = UpdateMode == FullUpdate;
    in.useDigest = ctx_.settings.bIsManualSelect != QLatin1String("1");
    in.buffers = &ctx_.buffers;
    // The stored chapters' read began with the update; the reading waits for it once it needs them (its digest
    // first, where one may be kept; else once its links are ready).
    const std::shared_ptr<core::AsideWork> storedRead(std::move(storedRead_));
    std::shared_ptr<StoredAddresses> storedAside = std::exchange(storedAside_, nullptr);
    in.storedAddresses = [storedRead, storedAside, moved = movedFolders()] {
        if (storedRead)
            storedRead->wait();
        StoredAddresses stored;
        stored.ok = false;
        if (storedAside)
            stored = *storedAside;
        std::tie(stored.movedFrom, stored.movedTo) = moved;
        return stored;
    };
    ContentsList list;
    const ContentsListReader reader(linkFilter_, scriptDecoder_);
    // Even a short list is read aside: read here in one piece, a list of a few thousand links would freeze the
    // window for tens of milliseconds.
    core::runAside([&list, &reader, &in] { list = reader.read(in); }, [this] { yield(); });
    // A list that ended early did not wait for the stored read: it ends here, the window turning meanwhile. The
    // window turns once more before the list is applied, so a stop or another choice made meanwhile is seen.
    if (storedRead)
        storedRead->finish([this] { yield(); });
    yield();

    ListHtml = list.pageText;
    pageText_ = list.pageText;
    scripts_ = list.scripts;
    hadScripts_ = !scripts_.isEmpty();
    state_.CutListText = list.CutListText;
    state_.DownListRows.clear();
    // A marker that matched nothing lets the page's other links in (they fail at every update): said once.
    if (list.listStartMissed)
        FailureReport::note(state_, view_, NovelFailure::Kind::Markers, QStringLiteral("目录页"),
                            FailureReport::listStartMissed());
    if (list.listEndMissed)
        FailureReport::note(state_, view_, NovelFailure::Kind::Markers, QStringLiteral("目录页"),
                            FailureReport::listEndMissed());
    readFeed_ = list.feed;
    if (list.feed)
        state_.FeedItems = list.FeedItems;
    if (list.failure == ContentsListFailure::NoChapters) {
        status(noChaptersText());
        return list.feed || !state_.bIsStop ? UpdateResult::NoChapters : UpdateResult::Stopped;
    }
    if (list.failure == ContentsListFailure::NoLinks) {
        if (!state_.bIsStop)
            status(QStringLiteral("无目录内容"));
        return state_.bIsStop ? UpdateResult::Stopped : UpdateResult::NoChapters;
    }
    if (list.feed)
        applyFeedTitle(list.feedTitle);
    else if (state_.bIsStop)
        return UpdateResult::Stopped; // a stop while the links were read
    state_.CurNovel.VolumeStart = list.VolumeStart;
    state_.CurNovel.VolumeEnd = list.VolumeEnd;
    state_.LinkUrls = list.LinkUrls;
    state_.LinkTitles = list.LinkTitles;
    state_.LinkVolumes = list.LinkVolumes;
    if (UpdateMode == VolumeNames) {
        UpdateStoredVolumes();
        return UpdateResult::VolumesUpdated;
    }
    state_.AllLinkUrls = list.AllLinkUrls;
    if (UpdateMode == ListOnly)
        return UpdateResult::ListReady;
    if (!list.storedRead) {
        // The file could not be read beside the window (a database kept in memory): the window's connection reads
        // it, and the new chapters are chosen from the links as they were before the stored ones were dropped.
        list.LinkUrls = list.AllLinkUrls;
        StoredAddresses stored = LinkHarvester::ReadStoredAddresses(ctx_, state_.CurNovel.NovelID, [this] { yield(); });
        std::tie(stored.movedFrom, stored.movedTo) = movedFolders();
        ContentsListReader::selectNew(list, stored, state_.CurNovel.NeedDelUrl);
        state_.LinkUrls = list.LinkUrls;
        state_.LinkTitles = list.LinkTitles;
    }
    if (!list.storedRead) {
        status(QStringLiteral("更新小说《") + state_.CurNovel.NovelName + QStringLiteral("》失败，无法读取已存章节"));
        return UpdateResult::Failed;
    }
    state_.StoredAddressList = list.StoredAddressList;
    renameStoredAddresses(list.renamed);
    // The stored read has ended here: what it found is what the reading compared.
    if (storedAside && storedAside->ok)
        ListDigests::keep(ctx_.DBConnection, state_.CurNovel.NovelID, storedAside->digest, list.digest);
    SelectChaptersManually();
    if (downloadPhase_)
        downloadPhase_();
    return UpdateResult::Selected;
}

void NovelUpdater::PrefetchScriptList(QString& ListHtml)
{
    const core::NovelRecord& n = state_.CurNovel;
    const QString lowerList = n.ListUrl.toLower();
    const bool siteA = !hosts_.TxtListHost.isEmpty() && lowerList.contains(hosts_.TxtListHost.toLower() + u'/');
    const QString ownForm = QLatin1Char('.') + hosts_.OwnScriptListHost + QLatin1Char('/');
    const bool siteB = !hosts_.OwnScriptListHost.isEmpty() && lowerList.contains(ownForm.toLower());
    const bool siteC = !hosts_.PrintListHost.isEmpty() &&
                       lowerList.contains(QLatin1Char('.') + hosts_.PrintListHost.toLower() + QLatin1Char('/'));

    if (siteA || siteB) {
        // The page's script elements as the parser reads them (none in a comment), by their src.
        for (const core::ScriptElement& script : core::ScriptElements(ListHtml)) {
            QString src = script.attribute(QLatin1StringView("src")).trimmed();
            const bool ownScript = !hosts_.OwnScriptListHost.isEmpty() && src.contains(ownForm);
            if (!ownScript && !src.contains(QLatin1String(".txt")))
                continue;
            const QString slashForm = QLatin1Char('.') + hosts_.SlashScriptHost + QLatin1Char('/');
            if (src.startsWith(QLatin1Char('/')) && !hosts_.SlashScriptHost.isEmpty() && src.contains(slashForm))
                src = QStringLiteral("http:/") + src;
            else
                src = core::ResolveUrl(pageUrl_, src);
            state_.bIsGetFail = false;
            const QByteArray bytes = fetcher_.HttpGetBytes(src, SizeCap::Picture);
            if (bytes.isEmpty() || state_.bIsGetFail) {
                ListHtml.clear();
                return;
            }
            ListHtml = DecodeHtml(bytes);
            if (!siteB) {
                QString list = core::GetBetween(ListHtml, QStringLiteral("('"), QStringLiteral("')"));
                if (list.isEmpty())
                    list = core::GetBetween(ListHtml, QStringLiteral("(\""), QStringLiteral("\")"));
                ListHtml = list;
            }
            if (ListHtml.endsWith(QLatin1Char(';')))
                ListHtml.chop(1);
            ListHtml.replace(QStringLiteral("<\\/a>"), QStringLiteral("</a>"));
            return;
        }
        return;
    }
    if (!siteC)
        return;
    QString acc;
    for (const core::ScriptElement& script : core::ScriptElements(ListHtml)) {
        const QString path = script.attribute(QLatin1StringView("src")).trimmed();
        if (!path.startsWith(QLatin1String("/list/")))
            continue;
        const QString src = core::ResolveUrl(pageUrl_, path);
        state_.bIsGetFail = false;
        const QByteArray bytes = fetcher_.HttpGetBytes(src);
        if (bytes.isEmpty() || state_.bIsGetFail) {
            ListHtml.clear();
            continue;
        }
        ListHtml = DecodeHtml(bytes);
        const QStringList calls = allMatches(ListHtml, QStringLiteral("printlist_m\\([\\s\\S]+?\\);"));
        if (calls.isEmpty())
            continue;
        // The first call of each script is the list's own header, not a chapter.
        for (qsizetype i = 1; i < calls.size(); ++i) {
            const QStringList f = calls[i].split(QLatin1Char(','));
            if (f.size() < 8)
                continue;
            QString file = f[5], title = f[7];
            file.remove(QLatin1Char('\''));
            title.remove(QLatin1Char('\''));
            acc += QStringLiteral("<a href=") + n.BaseUrl + QLatin1Char('/') + file + QStringLiteral(".html>") + title +
                   QStringLiteral("</a>\r\n");
        }
        ListHtml = acc;
    }
}

void NovelUpdater::ApplyBaseHref(const QString& ListHtml)
{
    // A pass over a long page: aside, on a copy. The base element the parser reads (none in a comment).
    QString base;
    core::runAside([&base, ListHtml] { base = core::HtmlElement::hrefAddress(core::FirstBaseHref(ListHtml)); },
                   [this] { yield(); }, ListHtml.size());
    if (base.isEmpty())
        return;
    // A relative base address is read against the page's own, as a browser reads it.
    base = core::ResolveUrl(pageUrl_, base);
    if (!startsWithWebScheme(base))
        return;
    QString root, dir;
    core::SplitPageUrl(base, root, dir);
    if (root.isEmpty())
        return;
    state_.CurNovel.SiteRoot = root;
    state_.CurNovel.BaseUrl = dir;
    pageUrl_ = base;
}

QString NovelUpdater::saveCover(const QString& coverAddress, const QString& infoUrl)
{
    const QString address = core::ResolveUrl(infoUrl, coverAddress);
    if (address.isEmpty())
        return QString();
    const QString chm = ctx_.ProgramFolder + QStringLiteral("/chm");
    const QString folder = chm + QLatin1Char('/') + state_.CurNovel.NovelID;
    if (!core::EnsureFolder(chm) || !core::EnsureFolder(folder))
        return QString();
    QString path = folder + QLatin1Char('/') + safeCoverName(core::AfterLast(address, QStringLiteral("/")));
    state_.bIsGetFail = false;
    const QString url = HttpFetcher::CleanDownloadUrl(address);
    const QByteArray bytes = fetcher_.HttpGetBytes(url);
    // Bytes that are no picture (an error page, whatever type it claims) are no cover.
    if (bytes.isEmpty() || state_.bIsGetFail || core::CharsetDecision::pictureExtension(bytes, url).isEmpty() ||
        !core::SaveBytesToFile(bytes, path))
        return QString();
    if (ctx_.settings.bIsJudgePicExt == QLatin1String("1")) {
        const QString type = core::ImageTypeOfBytes(bytes);
        const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        const QString ext = dot > slash ? path.mid(dot).toLower().trimmed() : QString();
        if (!type.isEmpty() && QLatin1Char('.') + type != ext) {
            const QString moved = (dot > slash ? path.left(dot) : path) + QLatin1Char('.') + type;
            if (core::MoveFile(path, moved))
                path = moved;
        }
    }
    return path;
}

bool NovelUpdater::FetchNovelInfo(const QString& ListHtml, int UpdateMode)
{
    ctx_.bIsGetOtherInfo = false;
    core::NovelRecord& n = state_.CurNovel;
    core::SiteSignRecord rule;
    core::FindSiteSignForUrl(arrays_, rule, n.ListUrl);

    QString infoUrl;
    if (!rule.BriefUrlStart.isEmpty() && !rule.BriefUrlEnd.isEmpty()) {
        if (rule.BriefUrlStart == QLatin1String("#") && rule.BriefUrlEnd == QLatin1String("#")) {
            infoUrl = n.ListUrl;
        } else {
            QString a = core::GetBetweenLast(ListHtml, rule.BriefUrlStart, rule.BriefUrlEnd);
            if (!a.isEmpty()) {
                a = core::CleanAttributeValue(core::AfterLast(a, QStringLiteral("href=")), true);
                const qsizetype blank = a.indexOf(QLatin1Char(' '));
                if (blank >= 0)
                    a.truncate(blank);
                infoUrl = a.isEmpty() ? QString() : core::ResolveUrl(pageUrl_, a);
            }
        }
    }
    if (infoUrl.isEmpty()) {
        if (UpdateMode == OtherInfo) {
            status(QStringLiteral("无相关信息"));
            return false;
        }
        return true;
    }

    // The list page's charset stays for the phases that follow.
    const QString listCharset = state_.CurCharset;
    state_.bIsGetFail = false;
    const QByteArray bytes = fetcher_.HttpGetBytes(infoUrl);
    if (state_.bIsStop)
        return false;
    bool decoded = false;
    QString page = (bytes.isEmpty() || state_.bIsGetFail) ? QString() : DecodeHtml(bytes, &decoded);
    if (!decoded)
        page.clear(); // nothing garbled becomes an author or a synopsis

    // The author and the synopsis as the page shows them: its markup read by the parser (a comment, a script or a
    // quoted ">" leaves nothing in them; references are their characters).
    QString author;
    if (!rule.AuthorStart.isEmpty() && !rule.AuthorEnd.isEmpty()) {
        author = core::MarkupText(core::GetBetweenLast(page, rule.AuthorStart, rule.AuthorEnd));
        for (QChar c : {QChar(0xA0), QChar(u'|'), QChar(u'\r'), QChar(u'\n'), QChar(u'\t')})
            author.remove(c);
        author = trimSpaces(author);
    }

    QString brief;
    if (!rule.BriefStart.isEmpty() && !rule.BriefEnd.isEmpty()) {
        core::MarkupTextOptions breaks;
        breaks.lineBreaks = true;
        brief = core::MarkupText(core::GetBetweenLast(page, rule.BriefStart, rule.BriefEnd), breaks);
        brief.remove(QChar(0xA0));
        brief.remove(QLatin1Char(' '));
        brief.remove(QLatin1Char('\t'));
        brief.remove(QChar(0x3000));
        for (int i = 0; i < 5; ++i)
            brief.replace(QStringLiteral("\r\n\r\n"), QStringLiteral("\r\n"));
        if (brief.size() > 2 && brief.startsWith(QLatin1String("\r\n")))
            brief.remove(0, 2);
        if (brief.size() > 1) {
            while (brief.startsWith(QLatin1Char('\n')))
                brief.remove(0, 1);
            if (brief.size() > 1)
                while (brief.startsWith(QLatin1Char('\r')))
                    brief.remove(0, 1);
        }
        brief.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
        brief.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        brief.replace(QStringLiteral("<br>"), QStringLiteral("\r\n") + kIdeographicSpaces);
        brief = kIdeographicSpaces + brief;
        brief = core::NormalizeText(brief, ctx_.settings.charset);
        brief.remove(QStringLiteral("???"));
        brief.remove(QStringLiteral("??"));
    }

    QString coverPath;
    if (!rule.BookImgUrlStart.isEmpty() && !rule.BookImgUrlEnd.isEmpty()) {
        QString a = core::GetBetweenLast(page, rule.BookImgUrlStart, rule.BookImgUrlEnd);
        if (a.toLower().contains(QLatin1String("src=")))
            a = core::GetBetweenLast(a, QStringLiteral("src="), QStringLiteral(">"));
        const qsizetype blank = a.indexOf(QLatin1Char(' '));
        if (blank >= 0)
            a.truncate(blank);
        a.remove(QLatin1Char('"'));
        a.remove(QLatin1Char('\''));
        a = trimSpaces(a);
        if (!a.isEmpty())
            coverPath = saveCover(a, infoUrl);
    }
    state_.CurCharset = listCharset;

    if (!author.isEmpty() || !brief.isEmpty() || !coverPath.isEmpty()) {
        core::Recordset rs;
        if (core::OpenRecordset(rs, QStringLiteral("select NovelID from book_novel where NovelID=?"), ctx_.DBConnection,
                                {n.NovelID}) &&
            !rs.atEnd()) {
            QStringList sets;
            QVariantList params;
            if (!author.isEmpty() && author.size() <= kMaxAuthor) {
                sets << QStringLiteral("Author=?");
                params << author;
            }
            if (!brief.isEmpty()) {
                sets << QStringLiteral("Brief=?");
                params << brief;
            }
            if (!coverPath.isEmpty() && coverPath.size() < 251) {
                sets << QStringLiteral("BookImg=?");
                params << core::AfterLast(coverPath, QStringLiteral("/"));
            }
            if (!sets.isEmpty()) {
                params << n.NovelID;
                if (core::ExecuteSQL(ctx_.DBConnection,
                                     QStringLiteral("update book_novel set ") + sets.join(u',') +
                                         QStringLiteral(" where NovelID=?"),
                                     params)) {
                    if (!author.isEmpty() && author.size() <= kMaxAuthor)
                        n.Author = author;
                    if (!brief.isEmpty())
                        n.Brief = brief;
                    if (!coverPath.isEmpty() && coverPath.size() < 251)
                        n.BookImg = coverPath;
                }
            }
        }
    }
    if (!author.isEmpty()) {
        core::ExecuteSQL(ctx_.DBConnection, QStringLiteral("update pri_mynovel set ZZ=? where WJLJ=?"),
                         {n.Author.left(core::WholeCut(n.Author, kMaxAuthor)), core::BookcasePath(ctx_, n.NovelID)});
    }
    status(QStringLiteral("作者等信息已取得"));
    return UpdateMode != OtherInfo;
}

QString NovelUpdater::CutListText(const QString& ListHtml, const QString& ListStart, const QString& ListEnd)
{
    QString cut;
    if (!ListStart.isEmpty() && !ListEnd.isEmpty())
        cut = core::GetBetween(ListHtml, ListStart, ListEnd);
    else if (!ListStart.isEmpty())
        cut = core::AfterLast(ListHtml, ListStart);
    else if (!ListEnd.isEmpty())
        cut = core::BeforeFirst(ListHtml, ListEnd);
    else
        cut = ListHtml;
    return cut.isEmpty() ? ListHtml : cut;
}

bool NovelUpdater::IsFeedText(const QString& cutText)
{
    return cutText.startsWith(QLatin1String("<?xml version=")) || cutText.startsWith(QLatin1String("<rss version"));
}

void NovelUpdater::applyFeedTitle(const QString& feedTitle)
{
    // A novel added without a name ("新小说" + number) takes the feed's title.
    const QString& id = state_.CurNovel.NovelID;
    if (!feedTitle.isEmpty() && core::GetNovelName(ctx_, id).startsWith(QStringLiteral("新小说"))) {
        if (core::ExecuteSQL(ctx_.DBConnection, QStringLiteral("update book_novel set NovelName=? where NovelID=?"),
                             {feedTitle, id})) {
            state_.CurNovel.NovelName = feedTitle; // the run's page, status and report name it so from here
            view_.SetChangeTreeViewText(id);
        }
    }
}

std::pair<QString, QString> NovelUpdater::movedFolders() const
{
    if (listPageAddress_.isEmpty())
        return {};
    // Up to the last "/" before any query, as written: the old one as the stored addresses were resolved against it.
    auto folder = [](const QString& address) {
        QString path = address;
        for (const QChar stop : {QLatin1Char('?'), QLatin1Char('#')})
            if (const qsizetype at = path.indexOf(stop); at >= 0)
                path.truncate(at);
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        return slash > path.indexOf(QLatin1String("//")) + 1 ? path.left(slash + 1) : QString();
    };
    const QString from = folder(listMovedFrom_.isEmpty() ? state_.CurNovel.ListUrl : listMovedFrom_);
    const QString to = folder(listPageAddress_);
    if (from.isEmpty() || to.isEmpty() || from.compare(to, Qt::CaseInsensitive) == 0)
        return {};
    return {from, to};
}

LinkContext NovelUpdater::linkContext() const
{
    LinkContext c;
    c.ListUrl = state_.CurNovel.ListUrl;
    c.PageUrl = pageUrl_;
    c.BaseUrl = state_.CurNovel.BaseUrl;
    c.SiteRoot = state_.CurNovel.SiteRoot;
    c.NovelName = state_.CurNovel.NovelName;
    c.scripts = scripts_;
    c.FilterTitles = ctx_.FilterTitles;
    c.FilterUrls = ctx_.FilterUrls;
    return c;
}

void NovelUpdater::UpdateStoredVolumes()
{
    const QString& id = state_.CurNovel.NovelID;
    // Stored chapters are found by the page they name, whatever form their address was stored in.
    const StoredAddresses stored = LinkHarvester::ReadStoredAddresses(ctx_, id);
    QList<std::pair<QString, QString>> named; // address, volume
    const bool kept = core::InTransaction(ctx_.DBConnection, [&] {
        for (qsizetype i = 0; i < state_.LinkUrls.size(); ++i) {
            const QString& url = state_.LinkUrls[i];
            const QString& volume = state_.LinkVolumes[i];
            if (url.isEmpty() || state_.LinkTitles[i].isEmpty() || volume.isEmpty())
                continue;
            const QString address = stored.stored(url);
            if (address.isEmpty())
                continue;
            if (!core::ExecuteSQL(ctx_.DBConnection,
                                  QStringLiteral("update book_novelcontent set Volume=? where ComeFrom=? and NovelID=?"),
                                  {volume, address, id}))
                return false;
            named.append({address, volume});
        }
        return true;
    });
    // The list shows the names only once their commit kept them: a rolled-back name (a full disk) is no name.
    if (!kept) {
        status(QStringLiteral("分卷名未能保存"));
        return;
    }
    for (const auto& [address, volume] : std::as_const(named))
        view_.setChapterVolume(address, volume);
    status(QStringLiteral("分卷名已重新取得"));
}

void NovelUpdater::renameStoredAddresses(const QList<std::pair<QString, QString>>& renamed)
{
    if (renamed.isEmpty())
        return;
    core::InTransaction(ctx_.DBConnection, [&] {
        for (const auto& [old, now] : renamed)
            core::ExecuteSQL(ctx_.DBConnection,
                             QStringLiteral("update book_novelcontent set ComeFrom=? where NovelID=? and ComeFrom=?"),
                             {now, state_.CurNovel.NovelID, old});
        return true;
    });
}

void NovelUpdater::StripNewMarks()
{
    ContentsListReader::stripNewMarks(state_.LinkUrls, state_.LinkTitles);
}

void NovelUpdater::ApplySkipList()
{
    ContentsListReader::applySkipList(state_.LinkUrls, state_.LinkTitles, state_.CurNovel.NeedDelUrl);
}

void NovelUpdater::SelectChaptersManually()
{
    if (ctx_.settings.bIsManualSelect != QLatin1String("1"))
        return;
    const qsizetype n = state_.LinkUrls.size();
    qsizetype fresh = 0;
    for (qsizetype i = 0; i < n; ++i)
        if (!state_.LinkUrls[i].isEmpty() && !state_.LinkTitles[i].isEmpty())
            ++fresh;
    if (fresh == 0)
        return;
    QVector<ContentSelRecord> sels(n);
    for (qsizetype i = 0; i < n; ++i)
        sels[i] = {state_.LinkTitles[i], state_.LinkUrls[i], state_.LinkVolumes.value(i)};
    ctx_.CurrentNovelID = state_.CurNovel.NovelID;
    state_.ContentSelCancelled = !editor_.ChooseChapters(sels, state_.CurNovel.NovelID);
    state_.ContentSels = sels;
    // Chapters taken back from the skip list come as extra rows: the link arrays grow with the choice so that
    // every chosen chapter is downloaded, not only as many as the page had links.
    const qsizetype total = state_.ContentSelCancelled ? n : std::max(n, qsizetype(sels.size()));
    state_.LinkUrls.resize(total);
    state_.LinkTitles.resize(total);
    state_.LinkVolumes.resize(total);
    for (qsizetype i = 0; i < total; ++i) {
        if (state_.ContentSelCancelled || i >= sels.size()) {
            state_.LinkUrls[i].clear();
            continue;
        }
        state_.LinkUrls[i] = sels[i].Url;
        state_.LinkTitles[i] = sels[i].Title;
        state_.LinkVolumes[i] = sels[i].Volume;
    }
}

} // namespace update
