#include "download/chapterpictures.h"

#include "core/fileroutines.h"
#include "core/platform/httpfetcher.h"
#include "core/platform/pagerequest.h"
#include "core/platform/regex.h"
#include "core/programcontext.h"
#include "core/task.h"
#include "core/webroutines.h"
#include "download/chapterpagewriter.h"
#include "update/updatestate.h"

#include <QDir>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include <cmath>

namespace download {

namespace {

const QString kSep = QStringLiteral("||");

// MultGetNums read as a number, rounded; 1 when it is not one.
int parallelTasks(const core::ProgramContext& ctx)
{
    bool ok = false;
    const double n = ctx.settings.MultGetNums.trimmed().toDouble(&ok);
    return ok ? int(std::lround(n)) : 1;
}

// The name with its extension (from the last ".") exchanged for `extension` (which starts with ".").
QString withExtension(const QString& name, const QString& extension)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (dot < 0 || dot < slash)
        return name + extension;
    return name.left(dot) + extension;
}

QString lowerExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot).toLower().trimmed();
}

qint64 monotonicSeconds()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return (timer.elapsed() + 500) / 1000;
}

} // namespace

ChapterPictures::ChapterPictures(core::ProgramContext& ctx, update::UpdateState& state, update::HttpFetcher& http,
                                 QNetworkAccessManager& nam)
    : clockSeconds(monotonicSeconds), ctx_(ctx), state_(state), http_(http), nam_(nam)
{}

bool ChapterPictures::isPictureExtension(const QString& extension)
{
    static const QStringList known = {".jpg", ".gif", ".jpeg", ".bmp",  ".wmf", ".png", ".pcx", ".emf",
                                      ".pic", ".pix", ".tif",  ".tiff", ".tga", ".jif", ".psd"};
    return known.contains(extension.toLower().trimmed());
}

QString ChapterPictures::absoluteAddress(const QString& address, const QString& siteRoot, const QString& pageFolder)
{
    if (address.left(4).compare(QStringLiteral("http"), Qt::CaseInsensitive) == 0)
        return address;
    if (address.startsWith(QLatin1Char('/')) || address.startsWith(QLatin1Char('\\')))
        return core::ResolveUrl(siteRoot.isEmpty() ? pageFolder + QLatin1Char('/') : siteRoot, address);
    for (const char* host : {".org", ".cn", ".com", ".net"}) {
        if (address.contains(QLatin1String(host)))
            return QStringLiteral("http://") + address;
    }
    return core::ResolveUrl(pageFolder + QLatin1Char('/'), address);
}

QString ChapterPictures::replaceAttributeValues(const QString& text,
                                                const QVector<std::pair<QString, QString>>& changes)
{
    if (changes.isEmpty())
        return text;
    QHash<QString, QString> map;
    for (const auto& change : changes) {
        if (!change.first.isEmpty() && !map.contains(change.first))
            map.insert(change.first, change.second);
    }
    static const core::Regex attribute(
        QStringLiteral("\\b(src|background)(\\s*=\\s*)(\"([^\"]*)\"|'([^']*)'|([^\\s>\"']+))"));
    return attribute.replace(text, [&](const core::Regex::Match& m) -> QString {
        const int group = m.start(4) >= 0 ? 4 : (m.start(5) >= 0 ? 5 : 6);
        const auto it = map.constFind(m.captured(group));
        if (it == map.constEnd())
            return m.captured();
        const QString quote = group == 4 ? QStringLiteral("\"") : (group == 5 ? QStringLiteral("'") : QString());
        return m.captured(1) + m.captured(2) + quote + it.value() + quote;
    });
}

void ChapterPictures::renamePictureId(const QString& folder, const QString& novelId, qint64 from, qint64 to,
                                      QString& text)
{
    const QString oldPrefix = novelId + QLatin1Char('_') + QString::number(from);
    const QString newPrefix = novelId + QLatin1Char('_') + QString::number(to);
    QVector<std::pair<QString, QString>> changes;
    const QStringList files = QDir(folder).entryList(
        {oldPrefix + QStringLiteral("_*"), oldPrefix + QStringLiteral("b_*")}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        const QString renamed = newPrefix + name.mid(oldPrefix.size());
        if (core::MoveFile(folder + QLatin1Char('/') + name, folder + QLatin1Char('/') + renamed))
            changes.push_back({name, renamed});
    }
    text = replaceAttributeValues(text, changes);
}

QString ChapterPictures::localPath(const QString& name) const
{
    return ctx_.theDir + QStringLiteral("chm/") + state_.CurNovel.NovelID + QLatin1Char('/') + name;
}

void ChapterPictures::setStatus(const QString& text)
{
    if (statusText)
        statusText(text);
}

bool ChapterPictures::stopRequested()
{
    ctx_.yieldEvents();
    return state_.bIsStop;
}

bool ChapterPictures::fetchOne(const QString& address, QString& localName)
{
    state_.bIsGetFail = false;
    const QByteArray bytes =
        http_.HttpGetBytes(update::HttpFetcher::CleanDownloadUrl(address), update::SizeCap::Picture);
    if (bytes.isEmpty() || state_.bIsGetFail)
        return false; // the text keeps pointing at the missing file; the missing-picture command finds it
    if (ctx_.settings.bIsJudgePicExt == QStringLiteral("1")) {
        const QString type = core::ImageTypeOfBytes(bytes);
        if (!type.isEmpty() && QLatin1Char('.') + type != lowerExtension(localName))
            localName = withExtension(localName, QLatin1Char('.') + type);
    }
    return core::SaveBytesToFile(bytes, localPath(localName));
}

void ChapterPictures::DownloadChapterPictures(QString& text, const QString& sources, qint64 pictureId,
                                              const QString& siteRoot, const QString& pageFolder, bool background)
{
    if (!ChapterPageWriter::isSafeNovelId(state_.CurNovel.NovelID))
        return; // no folder of the chapter store to put them in
    const QString novelPrefix = state_.CurNovel.NovelID + QLatin1Char('_') + QString::number(pictureId);
    const bool parallel = parallelTasks(ctx_) > 1;
    const QStringList entries = sources.split(kSep);
    QStringList handled;
    QStringList names;
    bool queued = false;

    for (qsizetype n = 0; n + 1 < entries.size(); ++n) {
        if (stopRequested())
            return;
        const QString entry = entries[n];
        if (entry.isEmpty() || !entry.contains(QLatin1Char('.')) || handled.contains(entry))
            continue;
        const QString extension = entry.mid(entry.lastIndexOf(QLatin1Char('.'))).trimmed();
        QString name;
        if (!isPictureExtension(extension)) {
            if (!parallel || !entry.contains(QStringLiteral("attachment.")))
                continue;
            name = novelPrefix + QLatin1Char('_') + QString::number(n) + QStringLiteral(".gif");
        } else {
            name = novelPrefix + (background ? QStringLiteral("b_") : QStringLiteral("_")) + QString::number(n) +
                   extension;
        }
        const QString address = absoluteAddress(entry, siteRoot, pageFolder);
        const bool keep = state_.bIsSkipExistPic && core::FileExists(localPath(name));
        if (parallel) {
            setStatus(QStringLiteral("正在下载图片"));
            if (!queued)
                state_.PicQueue.clear();
            queued = true;
            update::LinkRecord record;
            record.Url = keep ? QString() : update::HttpFetcher::CleanDownloadUrl(address);
            record.FilePath = localPath(name);
            state_.PicQueue.push_back(record);
        } else {
            setStatus(QStringLiteral("正在下载图片\"") + address + QLatin1Char('"'));
            if (!keep)
                fetchOne(address, name);
        }
        handled << entry;
        names << name;
    }

    if (parallel && queued) {
        QString localNames = names.join(kSep) + kSep;
        DownloadQueuedPictures(localNames);
        QStringList changed = localNames.split(kSep);
        for (qsizetype i = 0; i < names.size() && i < changed.size(); ++i)
            names[i] = changed[i];
    }

    QVector<std::pair<QString, QString>> changes;
    for (qsizetype i = 0; i < handled.size(); ++i)
        changes.push_back({handled[i], names[i]});
    text = replaceAttributeValues(text, changes);
}

bool ChapterPictures::IsPictureQueueDone() const
{
    for (const update::LinkRecord& record : state_.PicQueue) {
        if (!record.Url.isEmpty())
            return false;
    }
    return true;
}

void ChapterPictures::DownloadQueuedPictures(QString& localNames)
{
    if (state_.bIsStop || IsPictureQueueDone())
        return;

    struct Request
    {
        QPointer<update::PageRequest> request;
        qint64 start = 0;
    };
    // Freed from the event loop: an entry may end inside its own request's signal.
    auto drop = [](Request& r) {
        if (update::PageRequest* request = r.request) {
            QObject::disconnect(request, nullptr, nullptr, nullptr);
            request->deleteLater();
        }
        r.request = nullptr;
    };
    QVector<Request> requests(state_.PicQueue.size());
    qint64 received = 0;
    bool timeoutSetting = false;
    const qint64 timeout = ctx_.settings.NovelConnTimeOut.trimmed().toLongLong(&timeoutSetting);
    core::TaskLoop loop;
    const bool suspends = core::TaskLoop::suspends();

    auto finishEntry = [&](qsizetype i) {
        state_.PicQueue[i].Url.clear();
        drop(requests[i]);
        if (IsPictureQueueDone())
            loop.quit();
    };

    auto handleAnswer = [&](qsizetype i, const update::FetchResult& answer) {
        if (!requests[i].request || state_.bIsStop)
            return;
        const QString url = state_.PicQueue[i].Url;
        const QByteArray bytes = answer.ok() ? answer.bytes : QByteArray();
        // An error page is no picture: nothing is saved, so the missing-picture command finds the chapter later.
        if (answer.errorText == update::HttpFetcher::sizeCapMessage(update::SizeCap::Picture)) {
            setStatus(QStringLiteral("图片\"") + url + QStringLiteral("\"") + answer.errorText);
        } else if (bytes.isEmpty()) {
            setStatus(QStringLiteral("图片\"") + url + QStringLiteral("\"下载失败，下载下一图片中..."));
        } else {
            QString path = state_.PicQueue[i].FilePath;
            if (ctx_.settings.bIsJudgePicExt == QStringLiteral("1")) {
                const QString type = core::ImageTypeOfBytes(bytes);
                const QString fileName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
                const QString newExtension = QLatin1Char('.') + type;
                if (!type.isEmpty() && newExtension != lowerExtension(fileName)) {
                    path = withExtension(path, newExtension);
                    const QString newName = withExtension(fileName, newExtension);
                    QStringList names = localNames.split(kSep);
                    for (QString& name : names) {
                        if (name == fileName)
                            name = newName;
                    }
                    localNames = names.join(kSep);
                }
            }
            // A picture that could not be written counts as not received.
            setStatus(QStringLiteral("图片\"") + url +
                      (core::SaveBytesToFile(bytes, path) ? QStringLiteral("\"下载成功，下载下一图片中...")
                                                          : QStringLiteral("\"下载失败，下载下一图片中...")));
        }
        ++received;
        finishEntry(i);
    };

    for (qsizetype i = 0; i < state_.PicQueue.size(); ++i) {
        if (state_.PicQueue[i].Url.isEmpty())
            continue;
        requests[i].start = clockSeconds();
        const QString address = http_.GetRealDownUrl(state_.PicQueue[i].Url);
        if (!update::HttpFetcher::isWebAddress(address))
            continue; // never requested: ends by its time-out like a request that could not be sent
        auto* request = new update::PageRequest(nam_);
        requests[i].request = request;
        QObject::connect(request, &update::PageRequest::finished, &loop,
                         [&, i](const update::FetchResult& answer) { handleAnswer(i, answer); });
        request->start(address, 0, update::SizeCap::Picture, address);
    }

    QTimer turn;
    turn.setInterval(turnMilliseconds);
    QObject::connect(&turn, &QTimer::timeout, &loop, [&] {
        if (!suspends)
            ctx_.yieldEvents(); // a suspended task's thread turns its own loop already
        if (state_.bIsStop) {
            loop.quit();
            return;
        }
        const qint64 now = clockSeconds();
        for (qsizetype i = 0; i < state_.PicQueue.size(); ++i) {
            if (state_.PicQueue[i].Url.isEmpty())
                continue;
            if (now - requests[i].start > (timeoutSetting ? timeout : 30) + received) {
                setStatus(QStringLiteral("图片\"") + state_.PicQueue[i].Url +
                          QStringLiteral("\"下载失败，下载下一图片中..."));
                finishEntry(i);
            }
        }
    });
    turn.start();
    if (!IsPictureQueueDone())
        loop.exec();
    turn.stop();

    // Pictures not received by now are given up.
    for (qsizetype i = 0; i < state_.PicQueue.size(); ++i) {
        state_.PicQueue[i].Url.clear();
        drop(requests[i]);
    }
}

} // namespace download
