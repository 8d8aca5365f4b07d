// The pictures of a chapter: each gets a local file in the novel folder (<NovelID>_<id>[b]_<n><ext>), is fetched one
// after another or, with several parallel tasks, all at once, and the chapter's picture addresses are pointed at the
// local names. A picture that did not come keeps its web address and names its local file in a mark of its own, so
// the page never points at a file that is not there and the missing-picture command still finds the chapter.
#pragma once

#include "update/services.h"

#include <QString>
#include <QVector>

#include <functional>
#include <utility>

class QNetworkAccessManager;

namespace core {
class ProgramContext;
}

namespace update {
class HttpFetcher;
struct UpdateState;
} // namespace update

namespace download {

class ChapterPictures
{
public:
    // The pictures go to the folder of the state's current novel; the state's PicQueue is the parallel queue
    // (`FilePath` the local file) and its bIsSkipExistPic keeps pictures whose file already exists.
    ChapterPictures(core::ProgramContext& ctx, update::UpdateState& state, update::HttpFetcher& http,
                    QNetworkAccessManager& nam);

    // Panel 1 of the status bar.
    std::function<void(const QString&)> statusText;
    // Whole seconds of a monotonic clock (a test may replace it).
    std::function<qint64()> clockSeconds;
    // How often the parallel wait looks at time-outs and the stop flag.
    int turnMilliseconds = 50;

    // Gives each picture address of `sources` ("||"-joined, as they stand in the text) its local name, fetches or
    // queues it, and points the text's picture attributes with that address at the local name. Ends without
    // changing the text when the stop flag is set.
    void DownloadChapterPictures(QString& text, const QString& sources, qint64 pictureId, const QString& siteRoot,
                                 const QString& pageFolder, bool background);

    // True when no queued picture still waits.
    bool IsPictureQueueDone() const;
    // Requests every waiting picture of PicQueue at once and saves what arrives; a picture whose type differs from
    // its extension is renamed (with bIsJudgePicExt "1") and its name changed in `localNames` ("||"-joined).
    // `failures` (when given) receives, entry by entry of PicQueue, why a picture was not saved ("" for one that was
    // or that was not asked for).
    void DownloadQueuedPictures(QString& localNames, QStringList* failures = nullptr);

    // The pictures that did not come since the last clearLost(), each with its address and why (the chapter is
    // left for the caller to fill in).
    const QList<update::LostPicture>& lost() const { return lost_; }
    void clearLost() { lost_.clear(); }
    // The attribute that names the local file of a picture that did not come: the missing-picture command reads it
    // as it reads a picture's own address.
    static QString lostMark() { return QStringLiteral("data-pelvora-lost"); }
    // Why an answer for a picture whose bytes are no picture was not kept.
    static QString notPictureText() { return QStringLiteral("网站回答的内容不是图片"); }

    // The address made absolute as the chapter page would resolve it.
    static QString absoluteAddress(const QString& address, const QString& siteRoot, const QString& pageFolder);
    // True for the picture extensions the program stores (".jpg", ".gif", … compared lower-cased and trimmed).
    static bool isPictureExtension(const QString& extension);
    // The text with every src/background attribute (and lost mark) whose whole value equals one of the addresses set
    // to its replacement (quotes kept). Other occurrences of the address text are left alone.
    static QString replaceAttributeValues(const QString& text, const QVector<std::pair<QString, QString>>& changes);
    // The text with every src/background attribute whose whole value equals a lost picture's address (first) set to
    // its web address (second.first), followed by the lost mark naming its local file (second.second).
    static QString markLostPictures(const QString& text,
                                    const QVector<std::pair<QString, std::pair<QString, QString>>>& lost);

    // Renames the pictures of chapter `from` (<NovelID>_<from>_… and <NovelID>_<from>b_…) in the folder to chapter
    // `to`, and points the text's picture attributes at the new names.
    static void renamePictureId(const QString& folder, const QString& novelId, qint64 from, qint64 to, QString& text);

private:
    QString localPath(const QString& name) const;
    // Fetches one picture into its local file; false (with why) when it did not come.
    bool fetchOne(const QString& address, QString& localName, QString& why);
    void setStatus(const QString& text);
    bool stopRequested();

    core::ProgramContext& ctx_;
    update::UpdateState& state_;
    update::HttpFetcher& http_;
    QNetworkAccessManager& nam_;
    QList<update::LostPicture> lost_;
};

} // namespace download
