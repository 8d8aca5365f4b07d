// Turns a fetched chapter page into a stored chapter: completes script- or refresh-loaded text, collects further
// pages, cuts the text out with the novel's content markers, deletes the novel's unwanted texts, cleans it, fetches
// its pictures, writes its row and file and announces a new chapter. Every download path stores through here.
#pragma once

#include "download/chaptercleaner.h"
#include "download/chapterpage.h"
#include "download/chapterpagewriter.h"
#include "download/chapterpictures.h"
#include "download/chaptersitehosts.h"
#include "download/novelpagewriter.h"

#include "core/data/bookmarkanchors.h"

#include <QList>
#include <QString>

#include <functional>
#include <utility>

class QNetworkAccessManager;

namespace core {
class ProgramContext;
struct NovelRecord;
} // namespace core

namespace update {
class HttpFetcher;
struct UpdateState;
} // namespace update

namespace download {

class ChapterContentStore
{
public:
    ChapterContentStore(core::ProgramContext& ctx, update::UpdateState& state, update::HttpFetcher& http,
                        QNetworkAccessManager& nam);

    // Panel 1 of the status bar.
    void setStatusText(std::function<void(const QString&)> show);
    // Shows the new-chapter popup (the window installs it); called when a new row was stored, the setting
    // bIsNewMessageView is "1" and the popup is not open.
    std::function<void()> showNewChapterMessage;
    // Hosts of the sites with chapter workarounds.
    ChapterSiteHosts hosts;

    // Stores the chapter `url` of the state's current novel from its decoded page. `id` 0 stores a new chapter (a
    // new row placed as the settings say; on return `id` is its id), another id re-downloads that chapter (its
    // download date, time and length change). `length` receives the stored text's length. True when text of
    // non-zero length was stored with its row and file. On false nothing stored changes: an empty text, a stop, a
    // failed statement or a failed file write leaves an existing chapter's file and row as they were and inserts no
    // new row (error() tells why; empty for a stop). `html` returns the completed page, `title` the normalised one.
    // The fetches the page's text needs wait here; the parallel download does them as answers instead.
    bool StoreChapterContent(QString& html, QString& contentStart, QString& contentEnd, QString& url, QString& title,
                             qint64& id, const QString& volume, qint64& length);

    // Stores an answer that is a picture as a picture chapter, as StoreChapterContent stores a text: the picture as
    // <novel>_<id>_0<extension> in the novel's folder and a page showing it; `length` is the page's length. On false
    // nothing stored changes but the picture file (error() tells why).
    bool storePicture(const QByteArray& bytes, const QString& extension, QString& url, const QString& title,
                      qint64& id, const QString& volume, qint64& length);

    // The rules of the state's current novel for the pure step, with these content markers.
    ChapterRules rulesFor(const QString& contentStart, const QString& contentEnd) const;
    // Applies what the pure step found to the run's state: the further links (with LinkDepth "2") become SubLinks
    // and bIsHaveSubLinks; a text fetch that failed sets bIsGetFail.
    void applyFound(const PreparedChapter& chapter, const ChapterWork& work, const ChapterRules& rules);
    // The store step: pictures (when they are fetched), row and file of a prepared chapter, as StoreChapterContent.
    bool storePrepared(PreparedChapter& chapter, QString& url, qint64& id, const QString& volume, qint64& length);

    QString error() const { return error_; }
    // Whether the last chapter stored through StoreChapterContent or storePrepared was kept whole because its
    // content markers matched nothing.
    bool markersMissed() const { return markersMissed_; }
    // The pictures of the last chapter stored through StoreChapterContent or storePrepared that did not come.
    QList<update::LostPicture> lostPictures() const { return lostPictures_; }

    // Announces a chapter stored for the first time ("《…》出新章节…"): the popup's texts, and the popup when the
    // setting asks for it and it is not open. A re-download is no news and announces nothing.
    void announce(const QString& novelId, const QString& novelName, qint64 id, const QString& title);

    qint64 MaxContentId() { return pages_.MaxContentId(); }
    qint64 NextContentId() { return pages_.NextContentId(); }
    bool WriteListPage(core::NovelRecord& novel) { return novelPages_.WriteListPage(novel); }

    // The bookmark anchors of a stored page about to be written anew (none when it holds no bookmark).
    static QList<core::BookmarkAnchors::Place> anchorsOf(const QString& path);
    // Puts the anchors back into the page now written at path, before the passages they marked; an anchor whose
    // passage the new text lacks is noted for takeLostAnchors().
    void restoreAnchors(const QString& path, const QList<core::BookmarkAnchors::Place>& places);
    // The pages and anchor numbers that lost their place since the last call.
    struct LostAnchor
    {
        QString pagePath;
        QString number;
    };
    QList<LostAnchor> takeLostAnchors() { return std::exchange(lostAnchors_, {}); }

    ChapterPageWriter& pageWriter() { return pages_; }
    NovelPageWriter& novelPages() { return novelPages_; }
    ChapterPictures& pictures() { return pictures_; }

private:
    void pictureStep(QString& text, qint64 id, const QString& siteRoot, const QString& pageFolder, qint64& pictureId);
    // `typeset`: the text is typeset as the settings ask (a picture chapter's page is not).
    bool writeRowAndFile(const QString& text, QString& url, const QString& title, qint64& id, const QString& volume,
                         qint64 pictureId, qint64& length, bool typeset = true);
    bool stopRequested();

    core::ProgramContext& ctx_;
    update::UpdateState& state_;
    update::HttpFetcher& http_;
    ChapterPageWriter pages_;
    NovelPageWriter novelPages_;
    ChapterPictures pictures_;
    std::function<void(const QString&)> statusText_;
    QString error_;
    bool markersMissed_ = false;
    QList<LostAnchor> lostAnchors_;
    QList<update::LostPicture> lostPictures_;
};

} // namespace download
