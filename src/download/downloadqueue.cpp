#include "download/downloadqueue.h"

#include "core/dbaccess.h"
#include "core/fileroutines.h"
#include "core/novelqueries.h"
#include "core/programcontext.h"
#include "download/chaptercontentstore.h"
#include "update/chapterlistpane.h"
#include "core/platform/httpfetcher.h"
#include "update/pagedecoder.h"
#include "update/progresspage.h"
#include "update/runservices.h"
#include "update/services.h"
#include "update/updatestate.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <vector>

namespace download {

using update::LinkRecord;
using update::ProgressPage;

struct DownloadQueue::Slot
{
    QNetworkAccessManager* nam = nullptr;
    QPointer<QNetworkReply> reply;
    qsizetype entry = -1;
    QTimer timer;
    bool active = false;
};

// An answer (or a time-out) waiting to be handled; its slot has already gone on with the next chapter.
struct DownloadQueue::Arrival
{
    QPointer<QNetworkReply> reply; // null after a time-out
    qsizetype entry = -1;
    qsizetype started = 0; // entries started when it arrived, for the progress figure
};

DownloadQueue::DownloadQueue(core::ProgramContext& ctx, update::UpdateState& state, ChapterContentStore& store,
                             update::HttpFetcher& http, QNetworkAccessManager& nam, update::MainWindowView& view,
                             update::ChapterListPane& list)
    : ctx_(ctx), state_(state), store_(store), http_(http), nam_(nam), view_(view), list_(list)
{}

DownloadQueue::~DownloadQueue() = default;

void DownloadQueue::status(const QString& text)
{
    view_.setStatusText(1, text);
}

QString DownloadQueue::pictureExtension(const QString& contentType, const QString& url)
{
    static const struct
    {
        const char* types[2];
        const char* name;
    } kTypes[] = {{{"image/jpeg", "image/jpg"}, "tmp11.jpg"},
                  {{"image/gif", nullptr}, "tmp11.gif"},
                  {{"image/bmp", nullptr}, "tmp11.bmp"},
                  {{"image/png", nullptr}, "tmp11.png"},
                  {{"image/tiff", "image/tif"}, "tmp11.tif"}};
    const QString type = contentType.toLower();
    QString name = url;
    for (const auto& t : kTypes) {
        if (type.contains(QLatin1String(t.types[0])) || (t.types[1] && type.contains(QLatin1String(t.types[1])))) {
            name = QString::fromLatin1(t.name);
            break;
        }
    }
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot < 0 ? QString() : name.mid(dot).toLower().trimmed();
    static const QStringList kPictures = {QStringLiteral(".jpg"), QStringLiteral(".gif"), QStringLiteral(".jpeg"),
                                          QStringLiteral(".bmp"), QStringLiteral(".wmf"), QStringLiteral(".png"),
                                          QStringLiteral(".pcx"), QStringLiteral(".emf"), QStringLiteral(".pic"),
                                          QStringLiteral(".pix"), QStringLiteral(".tif"), QStringLiteral(".tiff"),
                                          QStringLiteral(".tga"), QStringLiteral(".jif"), QStringLiteral(".psd")};
    return kPictures.contains(ext) ? ext : QString();
}

QString DownloadQueue::progressText(const QString& title, qint64 started, qint64 total)
{
    const double p = total > 0 ? double(started - 1) / double(total) * 100.0 : 0.0;
    return QStringLiteral("处理章节\"") + title + QStringLiteral("\"中，总进度:") + QString::number(p, 'f', 2) +
           QLatin1Char('%');
}

bool DownloadQueue::novelShown() const
{
    return view_.selectedNodeKey().mid(2) == novelId_;
}

int DownloadQueue::listRowOf(qint64 id) const
{
    for (int r = 0; r < list_.rowCount(); ++r)
        if (list_.rowChapterId(r) == id)
            return r;
    return -1;
}

QNetworkAccessManager& DownloadQueue::managerFor(int slot)
{
    // One manager opens at most six connections to a host; every six slots get a manager of their own, sharing the
    // program's cookies, so each slot always has a request in flight.
    constexpr int kConnectionsPerManager = 6;
    const int index = slot / kConnectionsPerManager;
    if (index == 0)
        return nam_;
    while (int(extraManagers_.size()) < index) {
        auto extra = std::make_unique<QNetworkAccessManager>();
        if (QNetworkCookieJar* jar = nam_.cookieJar()) {
            extra->setCookieJar(jar);
            jar->setParent(&nam_); // the program's manager keeps owning it
        }
        extraManagers_.push_back(std::move(extra));
    }
    return *extraManagers_[index - 1];
}

bool DownloadQueue::startSlot(Slot& slot, qsizetype entry)
{
    // Blanks around an address are no part of it (a browser drops them too).
    const QString address = http_.GetRealDownUrl(state_.ContentQueue[entry].Url.trimmed());
    if (!update::HttpFetcher::isWebAddress(address))
        return false;
    slot.entry = entry;
    slot.active = true;
    slot.reply = slot.nam->get(update::HttpFetcher::buildRequest(QUrl(address), address));
    update::HttpFetcher::capSize(slot.reply, update::SizeCap::Page);
    slot.timer.start();
    return true;
}

void DownloadQueue::DownloadQueuedContents(QString& NovelID)
{
    if (NovelID.isEmpty())
        NovelID = state_.CurNovel.NovelID;
    novelId_ = NovelID;
    stored_.clear();
    QList<LinkRecord>& queue = state_.ContentQueue;
    const qsizetype total = queue.size();
    if (total == 0)
        return;
    const int wanted = qMax(1, update::settingNumber(ctx_.settings.MultGetNums, 5));
    const int timeoutMs = qMax(1, update::settingNumber(ctx_.settings.NovelConnTimeOut, 30)) * 1000;

    QEventLoop wake;
    QList<Arrival> arrived; // answers and time-outs, in the order they came
    std::vector<std::unique_ptr<Slot>> lanes;
    qsizetype next = 0;
    bool ended = false; // a request could not be made: the run ends, the rest keep their addresses

    // A slot goes on with the next chapter the moment its answer arrives (or its time-out fires), so the network
    // stays busy while the window thread stores what came.
    std::function<void(int)> start;
    auto release = [](QNetworkReply* r) {
        if (!r)
            return;
        QObject::disconnect(r, nullptr, nullptr, nullptr);
        if (r->isRunning())
            r->abort();
        r->deleteLater();
    };
    auto arrive = [&](int s, bool timedOut) {
        Slot& slot = *lanes[s];
        slot.timer.stop();
        Arrival a;
        a.entry = slot.entry;
        a.started = next;
        if (timedOut)
            release(slot.reply);
        else
            a.reply = slot.reply;
        slot.reply = nullptr;
        slot.active = false;
        arrived.append(a);
        if (!state_.bIsStop && !ended)
            start(s);
        wake.quit();
    };
    start = [&](int s) {
        Slot& slot = *lanes[s];
        while (next < total && queue[next].Url.isEmpty())
            ++next; // an entry without an address has nothing to fetch
        if (next >= total)
            return;
        if (!startSlot(slot, next)) {
            state_.bIsGetFail = true;
            ended = true;
            return;
        }
        ++next;
        QNetworkReply* reply = slot.reply;
        QObject::connect(reply, &QNetworkReply::finished, &wake, [&, s, reply] {
            Slot& sl = *lanes[s];
            if (sl.reply == reply && sl.active)
                arrive(s, false);
        });
    };

    for (int s = 0; s < int(qMin<qsizetype>(wanted, total)); ++s) {
        lanes.push_back(std::make_unique<Slot>());
        Slot& slot = *lanes.back();
        slot.nam = &managerFor(s);
        slot.timer.setSingleShot(true);
        slot.timer.setInterval(timeoutMs);
        QObject::connect(&slot.timer, &QTimer::timeout, &wake, [&, s] {
            if (lanes[s]->active)
                arrive(s, true);
        });
    }
    for (int s = 0; s < int(lanes.size()) && !ended; ++s)
        start(s);

    // Wakes the run now and then to let the window run and to see Stop.
    QTimer turn;
    turn.setInterval(50);
    QObject::connect(&turn, &QTimer::timeout, &wake, [&] { wake.quit(); });
    turn.start();

    QElapsedTimer busy;
    while (!ended) {
        ctx_.yieldEvents();
        if (state_.bIsStop)
            break;
        busy.start();
        // One response per turn, so the window runs between any two of them.
        if (!arrived.isEmpty()) {
            const Arrival a = arrived.takeFirst();
            if (!a.reply) {
                state_.bIsGetFail = true;
                ProgressPage::mark(state_, view_, queue[a.entry].ViewIndex, ProgressPage::failedText());
            } else {
                handleResponse(a.reply, a.entry, a.started);
            }
            queue[a.entry].Url.clear();
            release(a.reply);
            longestTurnMs_ = qMax(longestTurnMs_, busy.restart());
        }
        if (state_.bIsStop)
            break;
        bool anyActive = false;
        for (const auto& slot : lanes)
            anyActive = anyActive || slot->active;
        if (!anyActive && arrived.isEmpty())
            break;
        if (arrived.isEmpty())
            wake.exec();
    }
    for (auto& slot : lanes) {
        slot->timer.stop();
        release(slot->reply);
        slot->active = false;
    }
    // Answers that came but were not handled (Stop) are dropped unread; their chapters keep their addresses.
    for (const Arrival& a : std::as_const(arrived))
        release(a.reply);
}

void DownloadQueue::handleResponse(QNetworkReply* reply, qsizetype entry, qint64 started)
{
    const LinkRecord e = state_.ContentQueue[entry];
    const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool fetched = reply->error() == QNetworkReply::NoError && code < 400;
    const QByteArray bytes = fetched ? reply->readAll() : QByteArray();
    const QString contentType = QString::fromLatin1(reply->rawHeader("Content-Type"));

    const QString charset = update::HttpFetcher::charsetOfContentType(contentType);
    if (!charset.isEmpty())
        state_.CurCharset = charset;
    else if (contentType.toLower() != QLatin1String("text/plain"))
        state_.CurCharset.clear();
    state_.ListHtml = bytes.isEmpty() ? QString() : update::DecodeHtml(bytes, state_.CurCharset, ctx_.settings.charset);
    status(progressText(e.Title, started, state_.ContentQueue.size()));
    if (state_.ListHtml.isEmpty()) {
        if (!fetched)
            state_.bIsGetFail = true;
        status(update::HttpFetcher::exceededSizeCap(reply)
                   ? update::HttpFetcher::sizeCapMessage(update::SizeCap::Page) + QStringLiteral("：") + e.Title
                   : QStringLiteral("网络连接失败或内容为空"));
        ProgressPage::mark(state_, view_, e.ViewIndex, ProgressPage::failedText());
        return;
    }
    const QString extension = pictureExtension(contentType, e.Url);
    if (!extension.isEmpty()) {
        storePicture(bytes, e, extension);
        return;
    }

    state_.bIsFollowLinks = true;
    state_.SubLinks.clear();
    state_.bIsHaveSubLinks = false;
    QString url = e.Url;
    QString title = e.Title;
    qint64 id = e.id;
    qint64 length = 0;
    core::NovelRecord& novel = state_.CurNovel;
    if (!store_.StoreChapterContent(state_.ListHtml, novel.ContentStart, novel.ContentEnd, url, title, id, QString(),
                                    length)) {
        // Nothing was stored: the row keeps its state and the next update or re-download tries again.
        ProgressPage::mark(state_, view_, e.ViewIndex, ProgressPage::failedText());
        return;
    }
    ProgressPage::mark(state_, view_, e.ViewIndex, ProgressPage::queueDoneText());
    stored_.insert(e.id);
    ++state_.NewContentNums;
    notify(e);
    if (novelShown()) {
        const int row = listRowOf(e.id);
        if (row >= 0)
            list_.setRowLength(row, length);
    }
    if (ctx_.settings.LinkDepth == QLatin1String("2") && state_.bIsHaveSubLinks)
        storeSubPages(e);
}

bool DownloadQueue::StorePictureChapter(core::ProgramContext& ctx, ChapterPageWriter& pages, const QString& novelId,
                                        qint64 id, const QString& title, const QByteArray& bytes,
                                        const QString& extension, qint64& length)
{
    const QString folder = pages.novelFolder(novelId);
    const QString name = novelId + QLatin1Char('_') + QString::number(id) + QStringLiteral("_0") + extension;
    QString page = QStringLiteral("<center><img src=") + name + QStringLiteral(" border=0></center>");
    QString nid = novelId;
    QString charset;
    const QDateTime now = QDateTime::currentDateTime();
    length = page.size();
    return !folder.isEmpty() && core::EnsureFolder(folder) &&
           core::WriteFileAtomically(bytes, folder + QLatin1Char('/') + name) &&
           pages.WriteNovelFile(id, page, title, nid, charset) &&
           core::ExecuteSQL(
               ctx.DBConnection,
               QStringLiteral("update book_novelcontent set DownDate=?,DownTime=?,WordNums=? where id=?"),
               {now.toString(QStringLiteral("yyyy-MM-dd")), now.toString(QStringLiteral("HH:mm:ss")), length, id});
}

void DownloadQueue::storePicture(const QByteArray& bytes, const LinkRecord& e, const QString& extension)
{
    qint64 length = 0;
    if (!StorePictureChapter(ctx_, store_.pageWriter(), novelId_, e.id, e.Title, bytes, extension, length)) {
        ProgressPage::mark(state_, view_, e.ViewIndex, ProgressPage::failedText());
        return;
    }
    ProgressPage::mark(state_, view_, e.ViewIndex, ProgressPage::queueDoneText());
    stored_.insert(e.id);
    ++state_.NewContentNums;
    notify(e);
}

void DownloadQueue::notify(const LinkRecord& e)
{
    ctx_.MessageTitle = QStringLiteral("《") + state_.CurNovel.NovelName + QStringLiteral("》出新章节\"") + e.Title +
                        QStringLiteral("\"了，点此看看。");
    ctx_.MessageText = store_.pageWriter().chapterFilePath(novelId_, e.id);
    if (ctx_.settings.bIsNewMessageView == QLatin1String("1") && !ctx_.bIsMessageVisible && showNewChapterMessage)
        showNewChapterMessage();
}

void DownloadQueue::storeSubPages(const LinkRecord& e)
{
    qint64 order = core::ChapterOrderById(ctx_, e.id);
    int position = novelShown() ? listRowOf(e.id) : -1;
    const QList<LinkRecord> links = state_.SubLinks;
    core::NovelRecord& novel = state_.CurNovel;
    for (const LinkRecord& link : links) {
        if (link.Url.isEmpty() || link.Title.isEmpty())
            continue;
        state_.bIsFollowLinks = false;
        state_.bIsGetFail = false;
        const QByteArray bytes = http_.HttpGetBytes(link.Url);
        state_.ListHtml =
            bytes.isEmpty() ? QString() : update::DecodeHtml(bytes, state_.CurCharset, ctx_.settings.charset);
        if (state_.ListHtml.isEmpty() || state_.ListHtml.contains(QLatin1String("<title>404 Not Found</title>")))
            continue;
        QString url = link.Url;
        QString title = link.Title;
        qint64 id = 0;
        qint64 length = 0;
        if (!store_.StoreChapterContent(state_.ListHtml, novel.ContentStart, novel.ContentEnd, url, title, id,
                                        QString(), length))
            continue;
        // Right after the chapter it continues, in link order.
        core::ExecuteSQL(ctx_.DBConnection,
                         QStringLiteral("update book_novelcontent set displayorder=displayorder+1 where NovelID=? and "
                                        "displayorder>? and id<>?"),
                         {novelId_, order, id});
        ++order;
        core::ExecuteSQL(ctx_.DBConnection, QStringLiteral("update book_novelcontent set displayorder=? where id=?"),
                         {order, id});
        if (position >= 0 && novelShown()) {
            update::ChapterRow row;
            row.id = id;
            row.title = title;
            row.time = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
            row.address = url;
            row.length = length;
            list_.insertChapterRow(++position, row);
        }
    }
    state_.SubLinks.clear();
    state_.bIsHaveSubLinks = false;
}

} // namespace download
