// The update of one novel: from its decoded contents page, phase by phase, to the link arrays and the list of new
// chapters. It works on the update state the main window owns and reaches the window only through its seams.
#pragma once

#include "core/text/charsetdecision.h"
#include "core/net/httpfetcher.h"
#include "core/net/sitehosts.h"
#include "core/tasks/runaside.h"
#include "update/linkfilter.h"
#include "update/linkharvester.h"
#include "update/scriptlistdecoder.h"
#include "update/services.h"
#include "update/updatestate.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>

class QNetworkAccessManager;

namespace core {
class ProgramContext;
struct RecordArrays;
} // namespace core

namespace update {

// What an update of one novel does.
enum UpdateMode : int {
    FullUpdate = 0,  // new chapters are found, stored and downloaded
    VolumeNames = 1, // the stored chapters get the volume names of the online list
    OtherInfo = 2,   // author, synopsis and cover only
    ListOnly = 3     // the link arrays are filled and nothing is stored
};

// Where UpdateNovel stopped.
enum class UpdateResult {
    NoChapters,     // the page held no chapter links, or the feed could not be read ("该目录页没有章节")
    Stopped,        // a stop was requested during a fetch of the update
    InfoDone,       // mode 2: author, synopsis and cover read (or "无相关信息")
    VolumesUpdated, // mode 1 finished
    ListReady,      // mode 3 finished: the link arrays and AllLinkUrls hold the list
    Failed,         // the stored chapters could not be read; nothing was chosen
    Selected        // mode 0: the link arrays hold the new chapters (non-empty address and title)
};

class NovelUpdater
{
public:
    NovelUpdater(core::ProgramContext& ctx, const core::RecordArrays& arrays, UpdateState& state,
                 QNetworkAccessManager& nam, MainWindowView& view, ChapterListEditor& editor,
                 const SiteHosts& hosts = SiteHosts());

    UpdateState& state() { return state_; }
    HttpFetcher& fetcher() { return fetcher_; }
    const SiteHosts& hosts() const { return hosts_; }

    // The last phase of a full update (progress page and download); installed by the chapter download. It runs
    // after the new chapters are chosen, in mode 0 only.
    void setDownloadPhase(std::function<void()> phase) { downloadPhase_ = std::move(phase); }

    // LoadNovelRule: the novel's row into CurNovel (NovelID taken at once; other fields kept when there is no row),
    // with the site table's volume markers when the novel has none, and BaseUrl and SiteRoot derived.
    bool LoadNovelRule(const QString& novelId);

    // AppendNoCacheParam: the address with "tempafd=" and a number from 0 to 99, unless it ends with "/", is on a
    // host excepted from it, or is no web address (a local path).
    QString AppendNoCacheParam(const QString& url) const;

    // The current novel's contents page (AppendNoCacheParam of its ListUrl), or empty with the fetch's flags set.
    // Its links resolve against the address that answered, after redirects; a permanent move (301, 308) becomes the
    // novel's contents address, stored at once and told with the run's notes.
    QByteArray FetchListPage();
    // The address the contents page's links resolve against: where the page was read from, else the ListUrl.
    QString pageAddress() const { return listPageAddress_.isEmpty() ? state_.CurNovel.ListUrl : listPageAddress_; }
    // The folders of the address asked for and of the one that answered, when a redirect took the contents page to
    // another folder (StoredAddresses::movedFrom, movedTo); else two empty texts.
    std::pair<QString, QString> movedFolders() const;
    // The contents address a permanent move replaced in the last fetch, else empty.
    QString listMovedFrom() const { return listMovedFrom_; }
    // Whether the last update read its contents page as a feed.
    bool readFeed() const { return readFeed_; }
    // Chapters stored under an older form of their address take the one the page gives now (old, new).
    void renameStoredAddresses(const QList<std::pair<QString, QString>>& renamed);
    // Why a novel without a contents address cannot be updated.
    static QString noContentsAddressText() { return QStringLiteral("这本小说没有目录页地址"); }
    // The note of a contents page that moved for good.
    static QString movedText(const QString& address)
    {
        return QStringLiteral("目录页已永久移到新地址，已改用：") + address;
    }

    // HttpGetBytes and DecodeHtml on this state. *ok is false for a page no charset reads without damage or bytes
    // that are no text; *refusal says which (update::DecodeHtml).
    QByteArray HttpGetBytes(const QString& url) { return fetcher_.HttpGetBytes(url); }
    QString DecodeHtml(const QByteArray& bytes, bool* ok = nullptr, QString* refusal = nullptr);
    // The decoded contents page, or false with the fetch marked failed and its reason set when no charset reads it
    // or it is no text.
    bool DecodeListPage(const QByteArray& bytes, QString& text);
    static QString undecodableText() { return core::CharsetDecision::undecodableReason(); }

    // UpdateNovel: every phase in its fixed order. ListHtml is rewritten (pre-fetch, script blocks removed). In a
    // full update the stored chapters are read beside the phases that read the page, on a connection of their own.
    UpdateResult UpdateNovel(QString& ListHtml, const QString& ListStart, const QString& ListEnd, int UpdateMode);
    // Starts the read of the current novel's stored chapters before its contents page is asked for, so the read
    // runs while the site answers (a full update only); UpdateNovel takes it up. endStoredRead() lets it go when
    // the update ends before UpdateNovel (a failed fetch, a stop), the window turning while it ends.
    void beginStoredRead(int UpdateMode);
    void endStoredRead();

    // ---- The phases, in their order ----
    void PrefetchScriptList(QString& ListHtml);
    void ApplyBaseHref(const QString& ListHtml);
    // False when the update ends here (mode 2, or a stop after the information page's fetch).
    bool FetchNovelInfo(const QString& ListHtml, int UpdateMode);
    static QString CutListText(const QString& ListHtml, const QString& ListStart, const QString& ListEnd);
    static bool IsFeedText(const QString& cutText);
    void UpdateStoredVolumes();
    void StripNewMarks();
    void ApplySkipList();
    void SelectChaptersManually();

    // The script blocks of the last page, in page order.
    const QStringList& scriptList() const { return scripts_; }

    // Status texts of the update.
    static QString noChaptersText() { return QStringLiteral("该目录页没有章节"); }

private:
    void status(const QString& text) { view_.setStatusText(1, text); }
    void yield();
    UpdateResult runPhases(QString& ListHtml, const QString& ListStart, const QString& ListEnd, int UpdateMode);
    // A feed's title becomes the name of a novel added without one.
    void applyFeedTitle(const QString& feedTitle);
    LinkContext linkContext() const;
    // Fetches the cover into the novel's folder; the saved file's path, or "" when nothing was saved.
    QString saveCover(const QString& coverAddress, const QString& infoUrl);

    core::ProgramContext& ctx_;
    const core::RecordArrays& arrays_;
    UpdateState& state_;
    MainWindowView& view_;
    ChapterListEditor& editor_;
    SiteHosts hosts_;
    HttpFetcher fetcher_;
    LinkFilter linkFilter_;
    ScriptListDecoder scriptDecoder_;
    std::function<void()> downloadPhase_;

    QStringList scripts_;
    bool hadScripts_ = false;
    bool readFeed_ = false;
    QString pageText_; // the contents page without its script blocks
    QString pageUrl_;  // the address the contents page's links resolve against

    QString listPageAddress_; // where FetchListPage read the page, when a redirect took it elsewhere
    QString listMovedFrom_;   // the contents address it replaced after a permanent move, to be told
    // The stored chapters' read on a worker: it writes only *storedAside_ until it is finished.
    std::shared_ptr<core::AsideWork> storedRead_;
    std::shared_ptr<StoredAddresses> storedAside_;
    QString storedReadFor_; // the novel whose stored chapters storedRead_ reads
};

} // namespace update
