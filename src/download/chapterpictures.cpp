/*
 * Fetches the pictures of a chapter into the novel's folder under chm/ and rewrites the chapter's
 * text so its picture attributes point at the saved files, or at the web address plus a mark where
 * a picture did not come. DownloadChapterPictures names the files, then either fetches them one
 * after another through fetchOne or fills state_.PicQueue and lets DownloadQueuedPictures request
 * them together. Both ways judge an answer with pictureFailure, and the text is changed at the end
 * through rewriteAttributes. state_.CurNovel must be set beforehand, because localPath reads it at
 * each call, and state_.bIsStop ends the work early with the text left as it was.
 */
#include "download/chapterpictures.h"

#include "core/text/charsetdecision.h"
#include "core/storage/fileroutines.h"
#include "core/net/fetchfailure.h"
#include "core/net/httpfetcher.h"
#include "core/net/pagerequest.h"
#include "core/html/markuptext.h"
#include "core/programcontext.h"
#include "core/tasks/task.h"
#include "core/text/webroutines.h"
#include "download/chapterpagewriter.h"
#include "update/updatestate.h"

#include <QDir>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QTimer>

#include <cmath>

namespace download {

using namespace Qt::StringLiterals;

namespace {

// The lists joined with this end in it as well, so a split gives one piece more than there are
// entries.
const QString kSep = QStringLiteral("||");

// MultGetNums read as a number, rounded; 1 when it is not one.
int parallelTasks(const core::ProgramContext& ctx)
{
    // "1.6" rounds to 2 and so means parallel fetching; an empty or unreadable setting gives 1,
    // the one-by-one way.
    bool ok = false;
    const double n = ctx.settings.MultGetNums.trimmed().toDouble(&ok);
    return ok ? int(std::lround(n)) : 1;
}

// The name with its extension (from the last ".") exchanged for `extension` (which starts with ".").
QString withExtension(const QString& name, const QString& extension)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    // A dot before the last slash belongs to a folder: "a.b/12" with ".png" becomes "a.b/12.png",
    // not "a.png".
    if (dot < 0 || dot < slash)
        return name + extension;
    return name.left(dot) + extension;
}

// Searches for the last dot without regard to slashes, so it has to be given a bare file name, not
// a path.
QString lowerExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot).toLower().trimmed();
}

const QString kPicture = QStringLiteral("图片");

// Why a picture's answer gave no picture, in the words of every failed fetch: bytes that are no picture (an error
// page, random bytes whatever type they claim) are none, and nothing of them is kept.
QString pictureFailure(const update::FetchResult& answer, const QString& address)
{
    // The order picks the message: a failed fetch is told by its own reason, then an empty answer,
    // and the bytes are examined last. An empty result means the answer is a picture, which is
    // what the callers test for.
    if (!answer.ok())
        return update::FetchFailure::of(answer).text(kPicture);
    if (answer.bytes.isEmpty())
        return update::FetchFailure::emptyText(kPicture);
    return core::CharsetDecision::pictureExtension(answer.bytes, address).isEmpty() ? ChapterPictures::notPictureText()
                                                                                    : QString();
}

QString unsavedText(const QString& why)
{
    return QStringLiteral("图片文件没有保存") + (why.isEmpty() ? QString() : QStringLiteral("：") + why);
}

// Replaces the attributes whose whole value `replace` answers for (a value it returns null for stays as it is): the
// attributes that hold a picture's address, and the mark of one that did not come, of the tags the parser reads (not
// what only looks like one in the text, a comment or a quoted value).
QString rewriteAttributes(
    const QString& text,
    const std::function<QString(const QString& name, const QString& value, const QString& quote)>& replace)
{
    const QList<core::MarkupTag> tags =
        core::StartTags(text, {}, {"src"_L1, "data-src"_L1, "background"_L1, "data-pelvora-lost"_L1});
    if (tags.isEmpty())
        return text;
    QString out;
    qsizetype copied = 0;
    for (const core::MarkupTag& tag : tags) {
        for (const core::MarkupAttribute& a : tag.attributes) {
            // An empty value in quotes still reaches `replace`; one without quotes has no place in
            // the text to exchange.
            if (a.value.from == a.value.to && a.quote.isNull())
                continue; // no value
            const QString quote = a.quote.isNull() ? QString() : QString(a.quote);
            const QString replaced =
                replace(a.name, text.mid(a.value.from, a.value.to - a.value.from), quote);
            // Null and empty differ here: null leaves the attribute alone, while an empty string
            // would be put in its place.
            if (replaced.isNull())
                continue;
            // The quotes are part of the stretch replaced, so `replace` has to supply its own. For
            // a quoted value at 10 to 15 the text is copied up to 9, and copying goes on from 16.
            const qsizetype from = a.value.from - quote.size();
            out.append(QStringView(text).sliced(copied, from - copied));
            out += replaced;
            copied = a.value.to + quote.size();
        }
    }
    // An attribute's value cannot begin a text, so `copied` is still 0 exactly when nothing was
    // replaced, and the text goes back as it came.
    return copied == 0 ? text : out.append(QStringView(text).sliced(copied));
}

// Whole seconds, rounded (1499 ms is 1, 1500 ms is 2), since the first call in the process; just
// the difference of two readings has a meaning.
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

// Expects the leading dot; case and outer blanks do not matter. An extension with a query behind
// it, such as ".jpg?x=1", is not in the list.
bool ChapterPictures::isPictureExtension(const QString& extension)
{
    static const QStringList known = {".jpg", ".gif", ".jpeg", ".bmp",  ".wmf", ".png", ".pcx", ".emf",
                                      ".pic", ".pix", ".tif",  ".tiff", ".tga", ".jif", ".psd", ".webp"};
    return known.contains(extension.toLower().trimmed());
}

QString ChapterPictures::absoluteAddress(const QString& address, const QString& siteRoot, const QString& pageFolder)
{
    if (address.left(4).compare(QStringLiteral("http"), Qt::CaseInsensitive) == 0)
        return address;
    // An address from the root is resolved against the site root; the page's folder stands in when
    // no root is known.
    if (address.startsWith(QLatin1Char('/')) || address.startsWith(QLatin1Char('\\')))
        return core::ResolveUrl(siteRoot.isEmpty() ? pageFolder + QLatin1Char('/') : siteRoot, address);
    // An address naming a host but no scheme, such as "img.example.com/a.gif", would otherwise be
    // taken for a path below the page's folder.
    for (const char* host : {".org", ".cn", ".com", ".net"}) {
        if (address.contains(QLatin1String(host)))
            return QStringLiteral("http://") + address;
    }
    // The slash makes the whole of pageFolder the base; without it, resolving would drop its last
    // part as if it were a file name.
    return core::ResolveUrl(pageFolder + QLatin1Char('/'), address);
}

// Exchanges whole attribute values and keeps their quotes. Values are looked up in the text as it
// came in, in one pass, so a new value is not matched again and even a swap of two names comes out
// right.
QString ChapterPictures::replaceAttributeValues(const QString& text,
                                                const QVector<std::pair<QString, QString>>& changes)
{
    if (changes.isEmpty())
        return text;
    QHash<QString, QString> map;
    for (const auto& change : changes) {
        // For a value listed twice the first change counts; an empty one is left out, or it would
        // match empty attributes.
        if (!change.first.isEmpty() && !map.contains(change.first))
            map.insert(change.first, change.second);
    }
    return rewriteAttributes(text, [&](const QString&, const QString& value, const QString& quote) {
        const auto it = map.constFind(value);
        return it == map.constEnd() ? QString() : quote + it.value() + quote;
    });
}

QString ChapterPictures::markLostPictures(const QString& text,
                                          const QVector<std::pair<QString, std::pair<QString, QString>>>& lost)
{
    if (lost.isEmpty())
        return text;
    QHash<QString, std::pair<QString, QString>> map;
    for (const auto& l : lost)
        if (!l.first.isEmpty() && !map.contains(l.first))
            map.insert(l.first, l.second);
    return rewriteAttributes(text, [&](const QString& name, const QString& value, const QString&) {
        const auto it = map.constFind(value);
        // A mark from an earlier run is passed over, so it is not given a mark of its own.
        if (it == map.constEnd() || name.compare(lostMark(), Qt::CaseInsensitive) == 0)
            return QString();
        // Always in double quotes, so the mark after it stands as an attribute of its own.
        QString web = it->first;
        // A quote inside the address would end the attribute early, now that double quotes
        // surround it.
        web.replace(QLatin1Char('"'), QLatin1String("%22"));
        return QLatin1Char('"') + web + QStringLiteral("\" ") + lostMark() + QStringLiteral("=\"") + it->second +
               QLatin1Char('"');
    });
}

// Moves a chapter's picture files to another chapter id and lets the text follow: for novel 5,
// from 12 to 9, 5_12_3.jpg becomes 5_9_3.jpg and 5_12b_0.jpg becomes 5_9b_0.jpg.
void ChapterPictures::renamePictureId(const QString& folder, const QString& novelId, qint64 from, qint64 to,
                                      QString& text)
{
    const QString oldPrefix = novelId + QLatin1Char('_') + QString::number(from);
    const QString newPrefix = novelId + QLatin1Char('_') + QString::number(to);
    QVector<std::pair<QString, QString>> changes;
    // The underscore after the id, or after its "b", keeps chapter 12 from taking the files of
    // chapter 120.
    const QStringList files = QDir(folder).entryList(
        {oldPrefix + QStringLiteral("_*"), oldPrefix + QStringLiteral("b_*")}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        const QString renamed = newPrefix + name.mid(oldPrefix.size());
        // A file that could not be moved is not recorded, so the text goes on naming it as it is
        // still called.
        if (core::MoveFile(folder + QLatin1Char('/') + name, folder + QLatin1Char('/') + renamed))
            changes.push_back({name, renamed});
    }
    text = replaceAttributeValues(text, changes);
    // The marks of pictures that did not come name files that are not there: they follow the chapter's id too.
    text = rewriteAttributes(text, [&](const QString& name, const QString& value, const QString& quote) {
        if (name.compare(lostMark(), Qt::CaseInsensitive) != 0 ||
            !(value.startsWith(oldPrefix + QLatin1Char('_')) || value.startsWith(oldPrefix + QLatin1Char('b'))))
            return QString();
        return quote + newPrefix + value.mid(oldPrefix.size()) + quote;
    });
}

// The novel's id goes into the path unchecked, so DownloadChapterPictures tests it with
// isSafeNovelId before a path is made.
QString ChapterPictures::localPath(const QString& name) const
{
    return ctx_.theDir + QStringLiteral("chm/") + state_.CurNovel.NovelID + QLatin1Char('/') + name;
}

void ChapterPictures::setStatus(const QString& text)
{
    if (statusText)
        statusText(text);
}

// Pending events run first, so a stop they bring is seen by this very call. Other code may
// therefore run between two pictures.
bool ChapterPictures::stopRequested()
{
    ctx_.yieldEvents();
    return state_.bIsStop;
}

// On success `localName` holds the name actually saved, which may have a new extension, and `why`
// is empty. On failure `localName` stays unchanged and `why` gives the reason.
bool ChapterPictures::fetchOne(const QString& address, QString& localName, QString& why)
{
    const QString url = update::HttpFetcher::CleanDownloadUrl(address);
    const update::FetchResult answer = http_.fetch(url, update::SizeCap::Picture);
    why = pictureFailure(answer, url);
    if (!why.isEmpty())
        return false;
    const QByteArray& bytes = answer.bytes;
    QString name = localName;
    if (ctx_.settings.bIsJudgePicExt == QStringLiteral("1")) {
        const QString type = core::ImageTypeOfBytes(bytes);
        // The bytes decide over the address: PNG data fetched for 5_12_0.jpg is saved as
        // 5_12_0.png. An unrecognised type keeps the name.
        if (!type.isEmpty() && QLatin1Char('.') + type != lowerExtension(name))
            name = withExtension(name, QLatin1Char('.') + type);
    }
    QString error;
    if (!core::SaveBytesToFile(bytes, localPath(name), &error)) {
        why = unsavedText(error);
        return false;
    }
    localName = name;
    return true;
}

// `sources` lists the addresses as they stand in the text, a "||" after each one. The text changes
// in the last step alone, so a stop leaves it untouched, though files already saved remain.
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
    QStringList addresses;
    QStringList failures; // why each handled picture did not come ("" for one that did)
    bool queued = false;

    // The piece after the last "||" is not an entry: "a.jpg||b.png||" splits into three, of which
    // two are looked at.
    for (qsizetype n = 0; n + 1 < entries.size(); ++n) {
        if (stopRequested())
            return;
        const QString entry = entries[n];
        // A repeated address is fetched once; the later exchange by value reaches all its places
        // in the text.
        if (entry.isEmpty() || !entry.contains(QLatin1Char('.')) || handled.contains(entry))
            continue;
        const QString extension = entry.mid(entry.lastIndexOf(QLatin1Char('.'))).trimmed();
        QString name;
        if (!isPictureExtension(extension)) {
            // Without a picture extension an address is taken just when fetching in parallel and
            // when it contains "attachment."; its file is called .gif until the bytes tell
            // otherwise.
            if (!parallel || !entry.contains(QStringLiteral("attachment.")))
                continue;
            name = novelPrefix + QLatin1Char('_') + QString::number(n) + QStringLiteral(".gif");
        } else {
            // `n` is the place in `sources`, skipped entries included, so the numbers may have
            // gaps. Novel 5, chapter 12, place 3 gives 5_12_3.jpg, or 5_12b_3.jpg for a
            // background.
            name = novelPrefix + (background ? QStringLiteral("b_") : QStringLiteral("_")) + QString::number(n) +
                   extension;
        }
        const QString address = absoluteAddress(entry, siteRoot, pageFolder);
        // An empty file is a picture that did not come.
        const bool keep = state_.bIsSkipExistPic && core::FileLength(localPath(name)) > 0;
        if (parallel) {
            setStatus(QStringLiteral("正在下载图片"));
            // Entries of an earlier chapter go out before the first one of this chapter comes in.
            if (!queued)
                state_.PicQueue.clear();
            queued = true;
            update::LinkRecord record;
            // A kept picture is queued too, with an empty Url meaning finished, so that places in
            // the queue match those in `names` and `failures`.
            record.Url = keep ? QString() : update::HttpFetcher::CleanDownloadUrl(address);
            record.FilePath = localPath(name);
            state_.PicQueue.push_back(record);
        }
        QString why;
        if (!parallel) {
            setStatus(QStringLiteral("正在下载图片\"") + address + QLatin1Char('"'));
            if (!keep)
                fetchOne(address, name, why);
        }
        // These four lists grow together; one index stands for the same picture in all of them.
        handled << entry;
        names << name;
        addresses << address;
        failures << why;
    }

    if (parallel && queued) {
        // The names travel as one string and come back with the extensions the bytes called for;
        // their order and number stay the same.
        QString localNames = names.join(kSep) + kSep;
        DownloadQueuedPictures(localNames, &failures);
        QStringList changed = localNames.split(kSep);
        for (qsizetype i = 0; i < names.size() && i < changed.size(); ++i)
            names[i] = changed[i];
    }
    if (state_.bIsStop)
        return; // a stopped chapter is not stored: what did not come is no loss to tell

    // What came is read from its local file; what did not keeps its web address, and its mark names the local file.
    QVector<std::pair<QString, QString>> changes;
    QVector<std::pair<QString, std::pair<QString, QString>>> lost;
    for (qsizetype i = 0; i < handled.size(); ++i) {
        if (failures.value(i).isEmpty()) {
            changes.push_back({handled[i], names[i]});
            continue;
        }
        lost.push_back({handled[i], {addresses[i], names[i]}});
        lost_.append({QString(), addresses[i], failures[i]});
    }
    // An entry is in either `changes` or `lost`, so the two passes do not compete for a value.
    text = markLostPictures(replaceAttributeValues(text, changes), lost);
}

// An empty Url marks an entry as ended, whether it succeeded, failed or was kept; an empty queue
// counts as done.
bool ChapterPictures::IsPictureQueueDone() const
{
    for (const update::LinkRecord& record : state_.PicQueue) {
        if (!record.Url.isEmpty())
            return false;
    }
    return true;
}

// Requests the queued pictures together and returns when all have ended or a stop is seen. Places
// in state_.PicQueue index `requests`, `unasked` and `failures`, so the queue must keep its size
// and order while this runs.
void ChapterPictures::DownloadQueuedPictures(QString& localNames, QStringList* failures)
{
    if (failures)
        while (failures->size() < state_.PicQueue.size())
            failures->append(QString());
    if (state_.bIsStop || IsPictureQueueDone())
        return;
    const auto failed = [&](qsizetype i, const QString& why) {
        if (failures)
            (*failures)[i] = why;
    };

    struct Request
    {
        QPointer<update::PageRequest> request;
        qint64 start = 0;
    };
    // Freed from the event loop: an entry may end inside its own request's signal.
    auto drop = [](Request& r) {
        // Disconnecting first keeps a request that is given up from still delivering an answer.
        if (update::PageRequest* request = r.request) {
            QObject::disconnect(request, nullptr, nullptr, nullptr);
            request->deleteLater();
        }
        r.request = nullptr;
    };
    QVector<Request> requests(state_.PicQueue.size());
    qint64 received = 0;
    bool timeoutSetting = false;
    // In seconds; 30 is used when the setting is no number.
    const qint64 timeout = ctx_.settings.NovelConnTimeOut.trimmed().toLongLong(&timeoutSetting);
    core::TaskLoop loop;
    const bool suspends = core::TaskLoop::suspends();

    // Clears the Url, so whoever still needs the address has to copy it before, as handleAnswer
    // does.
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
        // Judged by the same rule as fetchOne, so a loss reads alike in both ways of fetching.
        const QString why = pictureFailure(answer, url);
        // An error page is no picture: nothing is saved, so the missing-picture command finds the chapter later.
        if (answer.errorText == update::HttpFetcher::sizeCapMessage(update::SizeCap::Picture)) {
            setStatus(QStringLiteral("图片\"") + url + QStringLiteral("\"") + answer.errorText);
            failed(i, why);
        } else if (!why.isEmpty()) {
            setStatus(QStringLiteral("图片\"") + url + QStringLiteral("\"下载失败，下载下一图片中..."));
            failed(i, why);
        } else {
            QString path = state_.PicQueue[i].FilePath;
            if (ctx_.settings.bIsJudgePicExt == QStringLiteral("1")) {
                const QString type = core::ImageTypeOfBytes(bytes);
                const QString fileName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
                const QString newExtension = QLatin1Char('.') + type;
                if (!type.isEmpty() && newExtension != lowerExtension(fileName)) {
                    path = withExtension(path, newExtension);
                    const QString newName = withExtension(fileName, newExtension);
                    // The caller puts these names into the text, so the new extension has to reach
                    // them as well as the path being saved.
                    QStringList names = localNames.split(kSep);
                    for (QString& name : names) {
                        if (name == fileName)
                            name = newName;
                    }
                    localNames = names.join(kSep);
                }
            }
            // A picture that could not be written counts as not received.
            QString error;
            const bool saved = core::SaveBytesToFile(bytes, path, &error);
            setStatus(QStringLiteral("图片\"") + url +
                      (saved ? QStringLiteral("\"下载成功，下载下一图片中...")
                             : QStringLiteral("\"下载失败，下载下一图片中...")));
            if (!saved)
                failed(i, unsavedText(error));
        }
        // Failed answers count too: each one gives the pictures still waiting another second.
        ++received;
        finishEntry(i);
    };

    QVector<QString> unasked(state_.PicQueue.size()); // why an entry was never requested
    for (qsizetype i = 0; i < state_.PicQueue.size(); ++i) {
        if (state_.PicQueue[i].Url.isEmpty())
            continue;
        // Taken before the jump is looked up, so that time counts towards the entry's time-out.
        requests[i].start = clockSeconds();
        const update::HttpFetcher::Jump jump = http_.realDownJump(state_.PicQueue[i].Url);
        const QString& address = jump.target;
        if (!update::HttpFetcher::isWebAddress(address)) {
            // Never requested: ends by its time-out like a request that could not be sent, with the probe's reason.
            unasked[i] = jump.ok() ? QStringLiteral("无效的网址：") + address : pictureFailure(jump.failure, address);
            continue;
        }
        auto* request = new update::PageRequest(nam_);
        requests[i].request = request;
        // With `loop` as context the connection ends with it, so the lambda cannot outlive the
        // locals it refers to; `i` is copied because it changes with each turn.
        QObject::connect(request, &update::PageRequest::finished, &loop,
                         [&, i](const update::FetchResult& answer) { handleAnswer(i, answer); });
        request->start(address, 0, update::SizeCap::Picture, address);
    }

    QTimer turn;
    turn.setInterval(turnMilliseconds);
    QObject::connect(&turn, &QTimer::timeout, &loop, [&] {
        if (!suspends)
            ctx_.yieldEvents(); // a suspended task's thread turns its own loop already
        // Read after the events have run, so a stop among them ends the wait in this turn.
        if (state_.bIsStop) {
            loop.quit();
            return;
        }
        const qint64 now = clockSeconds();
        for (qsizetype i = 0; i < state_.PicQueue.size(); ++i) {
            if (state_.PicQueue[i].Url.isEmpty())
                continue;
            // With a setting of 20 and 4 answers in, an entry is given up once more than 24
            // seconds have passed since its start.
            if (now - requests[i].start > (timeoutSetting ? timeout : 30) + received) {
                setStatus(QStringLiteral("图片\"") + state_.PicQueue[i].Url +
                          QStringLiteral("\"下载失败，下载下一图片中..."));
                // A made-up timed-out answer gets the usual wording; an entry never requested
                // tells its own reason instead.
                update::FetchResult late;
                late.timedOut = true;
                failed(i, unasked[i].isEmpty() ? pictureFailure(late, QString()) : unasked[i]);
                finishEntry(i);
            }
        }
    });
    turn.start();
    // If the last entry has already ended, no further one would quit the loop, and it would run
    // until a stop.
    if (!IsPictureQueueDone())
        loop.exec();
    turn.stop();

    // Pictures not received by now are given up.
    for (qsizetype i = 0; i < state_.PicQueue.size(); ++i) {
        // Entries are left here after a stop. Their failures stay empty, which does no harm as
        // DownloadChapterPictures returns on a stop before reading them.
        state_.PicQueue[i].Url.clear();
        drop(requests[i]);
    }
}

} // namespace download
