// The pure half of storing a chapter: one answer (its bytes and Content-Type), the novel's markers and the settings
// in; the prepared chapter (completed, cut, cleaned, active content removed, further links and pictures listed) or
// the reason it failed out. It reads and writes nothing shared, so any thread may run it; the fetches a page's text
// needs (a script file, a refresh target) are asked for as values and their answers handed back in.
#pragma once

#include "core/text/charsetdecision.h"

#include "core/net/fetchresult.h"
#include "download/chaptersitehosts.h"

#include <QByteArray>
#include <QString>

namespace core {
class ProgramContext;
struct NovelRecord;
} // namespace core

namespace download {

// The novel's markers and the settings the chapter step reads, copied.
struct ChapterRules
{
    QString NovelID;
    QString ContentStart;
    QString ContentEnd;
    QString NeedDelStr;
    QString charsetSetting = QStringLiteral("gb2312"); // the `charset` setting
    bool cleanText = true;        // bIsNovelSetGood neither "0" nor empty: the clean text, else the page kept
    bool collectSubLinks = false; // LinkDepth "2" and a chapter of the contents page (not a sub-page)
    bool picturesDown = false;    // bIsNovelPicDown "1": pictures are fetched by the store step
    bool autoType = false;        // bIsAutoType "1"
    ChapterSiteHosts hosts;

    static ChapterRules of(const core::ProgramContext& ctx, const core::NovelRecord& novel, bool followLinks,
                           const ChapterSiteHosts& hosts);
};

// A fetch the page's text needs, and how its text is taken out of the answer.
struct TextSource
{
    QString address;
    QString open; // the text between `open` and `close` of the fetched script
    QString close;
    bool altQuotes = false; // else between ("…"), one ";" at the end cut off
    bool wholePage = false; // a refresh: the fetched page replaces this one
    bool isEmpty() const { return address.isEmpty(); }
};

// One chapter on its way from answer to page: the decoded page, completed stage by stage.
struct ChapterWork
{
    QString url;
    QString title;
    QString page;              // decoded and normalised; completed by each stage
    QString charset;           // the charset the page was decoded by (a script without its own takes it)
    int stage = 0;             // the next completion stage to look at (see ChapterPage::nextSource)
    bool sourceFailed = false; // a fetch of the page's text failed or gave nothing
    QString refusal;           // why the answer is not read as text (no charset reads it, or it is no text)
};

struct PreparedChapter
{
    QString failure;     // why nothing can be stored; empty when `text` holds the chapter
    QString text;        // the chapter text; picture addresses absolute unless the store step fetches them
    QString title;       // normalised
    QString subLinkList; // the page's further links, for the sub-page search (collectSubLinks only)
    QString siteRoot;    // of the chapter address, ending in "/"
    QString pageFolder;  // the chapter address up to its last "/"
    bool markersMissed = false; // content markers were set but cut out nothing: the whole page was kept
    qint64 length = 0;          // 字数 of `text` (core::ShownLength), counted as the text was made
    bool ok() const { return failure.isEmpty(); }
};

class ChapterPage
{
public:
    // The work of one answer: decoded by its own charset (its Content-Type's, else the page's declaration, else
    // gb2312; no other answer's plays a part), made safe for the chapter file, at the first completion stage.
    static ChapterWork begin(const QByteArray& bytes, const QString& headerCharset, const QString& url,
                             const QString& title, const ChapterRules& rules);
    // The next fetch the page's text needs (a script file, a number script, a refresh), moving the work past the
    // stages that need none; empty when the page is complete.
    static TextSource nextSource(ChapterWork& work, const ChapterRules& rules);
    // Puts the fetched text into the work: the page becomes the text taken out of the answer, or empty when the
    // fetch failed or gave nothing.
    static void takeSource(ChapterWork& work, const TextSource& source, const update::FetchResult& answer,
                           const ChapterRules& rules);
    // The prepared chapter of a completed page: further links listed, cut, texts deleted, cleaned, active content
    // removed, picture addresses made absolute (unless fetched later). An empty text fails.
    static PreparedChapter prepare(const ChapterWork& work, const ChapterRules& rules);

    // The text cut out of a page with the content markers (the whole page when the cut is empty; *missed tells
    // when markers were set and cut out nothing).
    static QString CutContent(const QString& page, const QString& contentStart, const QString& contentEnd,
                              bool* missed = nullptr);
    // The text without the novel's texts to delete ("||"-separated; "[[pattern]]" entries are regular expressions,
    // others removed exactly). An entry whose pattern does not compile is passed over.
    static QString DeleteTexts(const QString& text, const QString& needDelStr);
    // The file text of a prepared chapter: typeset when the setting asks (the stored length stays the text's).
    static QString fileText(const QString& text, const ChapterRules& rules);

    static QString emptyText() { return QStringLiteral("章节内容为空"); }
    static QString undecodableText() { return core::CharsetDecision::undecodableReason(); }
    static QString sourceFailedText() { return QStringLiteral("章节正文所在的脚本或页面没有取到"); }
};

} // namespace download
