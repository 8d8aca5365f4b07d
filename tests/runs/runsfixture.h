// A whole download setup on a fresh data folder and library: the update engine, the chapter download, the runners,
// a recording main window, a chapter list read from the database, and a fixture site on 127.0.0.1 whose novels
// are generated chapter by chapter.
#pragma once

#include "chapters/chapterdeleter.h"
#include "core/messagesink.h"
#include "core/programcontext.h"
#include "core/storage/dbaccess.h"
#include "core/text/charset.h"
#include "download/downloadservice.h"
#include "runs/runsfakes.h"
#include "support/fixtureserver.h"
#include "support/tempdatadir.h"
#include "support/testfolders.h"
#include "update/chapterlistpane.h"
#include "update/chaptersync.h"
#include "update/newchapterdownload.h"
#include "update/novelupdater.h"
#include "update/partialupdates.h"
#include "update/poweroff.h"
#include "update/progresspage.h"
#include "update/updaterunner.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Sets up a complete update environment for each test: a copied database, a context with fixed
// settings, the engine objects joined to recording fakes, and a local server. SetUp builds the
// objects in order of dependency and closes the circles between them with callbacks. A test then
// serves a site, adds a novel row whose markers fit the generated pages, runs update() or a single
// phase, and reads the outcome with value() and count(). PrintTo makes GoogleTest show a QString
// as quoted text; it stands in the global namespace, where lookup by argument type finds it.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace runstest {

// One chapter of a generated site.
struct SiteChapter
{
    QString path; // "/n1/c7.htm"
    QString title;
    QString volume; // a heading before the chapter when it differs from the previous one
};

// SetUp calls home() and databasePath() virtually. GoogleTest runs it after construction, so
// overrides in a derived fixture take effect.
class RunsTest : public ::testing::Test
{
protected:
    // The data folder, and the database file: a fresh temporary folder, unless a test keeps its data elsewhere (on a
    // full disk).
    virtual QString home() const { return data.path(); }
    virtual QString databasePath() const { return home() + QStringLiteral("/pim.mdb"); }

    void SetUp() override
    {
        ctx = std::make_unique<core::ProgramContext>(home());
        ctx->setMessageSink(&sink);
        const QString dbPath = databasePath();
        // QFile::copy does not overwrite, so this also fails when the folder already holds a
        // database.
        ASSERT_TRUE(QFile::copy(testsupport::shareDir() + QStringLiteral("/pim.dat"), dbPath));
        // The copy inherits the permissions of its source. Write access is granted before opening,
        // or a read-only template would give a database that cannot be changed.
        QFile::setPermissions(dbPath, QFile::ReadOwner | QFile::WriteOwner);
        ASSERT_TRUE(ctx->DBConnection.open(dbPath));
        // Defaults for the tests: no pause between chapters and no list order. A test overrides
        // them after SetUp.
        ctx->settings.NovelConnTimeOut = QStringLiteral("5");
        ctx->settings.bIsNovelSetGood = QStringLiteral("1");
        ctx->settings.DelayTime = QStringLiteral("0");
        ctx->settings.bIsAutoDisplayorder = QStringLiteral("0");
        ctx->ArticleTemplate =
            QStringLiteral("<html><head><title>[[title]]</title></head><body>"
                           "<!--BookContent Start-->[[Content]]<!--BookContent End--></body></html>");
        // onYield is looked up at each turn, so a test may set it at any time before the run.
        // turns counts every yield, with or without a callback.
        ctx->yieldHook = [this] {
            ++turns;
            if (onYield)
                onYield();
        };
        // The order matters: each object takes references to those made before it, and *updater or
        // *services would otherwise follow an empty pointer.
        updater = std::make_unique<update::NovelUpdater>(*ctx, ctx->arrays, state, nam, view, editor);
        service = std::make_unique<download::DownloadService>(*ctx, state, *updater, nam, view, list);
        services = std::make_unique<update::RunServices>(
            update::RunServices{*ctx, state, *updater, view, list, *service, editor});
        phase = std::make_unique<update::NewChapterDownload>(*services);
        // The phase needs the services, which refer to the updater, so the updater is made first
        // and gets its download phase afterwards.
        updater->setDownloadPhase([this] { phase->run(); });
        runner = std::make_unique<update::UpdateRunner>(*services, power);
        partial = std::make_unique<update::PartialUpdates>(*services, *runner);
        deleter = std::make_unique<chapters::ChapterDeleter>(*ctx, state, view, list, *service);
        // The same kind of circle: the deleter needs the download service, which is made long
        // after the editor.
        editor.deleter = deleter.get();
        sync = std::make_unique<update::ChapterSync>(*services, *runner);
        sync->deleteSelected = [this] { deleter->extTitleDel_Click(false); };
    }

    // A failing statement fails the test with the database's message, but ASSERT_TRUE leaves only
    // this helper, so the calling test goes on.
    void exec(const QString& sql, const QVariantList& params = {})
    {
        const core::SqlStatus st = ctx->DBConnection.exec(sql, params);
        ASSERT_TRUE(st.ok) << st.error.toStdString();
    }

    // Gives the first field of the first row. A failed query and an empty result both give an
    // invalid QVariant, which converts to 0 or an empty string.
    QVariant value(const QString& sql, const QVariantList& params = {})
    {
        core::Recordset rs;
        if (!rs.open(ctx->DBConnection, sql, params) || rs.atEnd())
            return QVariant();
        return rs.field(0);
    }

    // The condition is pasted into the statement and must not be empty; params fill its question
    // marks.
    qint64 count(const QString& where, const QVariantList& params = {})
    {
        return value("select count(*) from book_novelcontent where " + where, params).toLongLong();
    }

    void addNovel(const QString& id, const QString& listUrl, const QString& lb = QString(), int order = 1,
                  const QString& end = QStringLiteral("0"), const QString& name = QStringLiteral("测试小说"))
    {
        // The markers match what serve() and chapterPage() write, so the list and the text are
        // found without further setup. An empty lb is stored as null.
        exec("insert into book_novel(NovelID,NovelName,ListUrl,ListStart,ListEnd,ContentStart,ContentEnd,bIsEnd,LB,"
             "Displayorder) values(?,?,?,'<!--LIST START-->','<!--LIST END-->','<div id=content>','</div>',?,?,?)",
             {id, name, listUrl, end, lb.isEmpty() ? QVariant() : QVariant(lb), order});
        QDir().mkpath(home() + "/chm/" + id);
    }

    // Chapters "第1章" … of a site folder, with a volume heading every `perVolume` chapters.
    static QList<SiteChapter> chaptersOf(const QString& folder, int from, int to, int perVolume = 100)
    {
        QList<SiteChapter> out;
        // Volumes count from 1: with 100 chapters each, chapter 100 gives 99 / 100 + 1 = 1 and
        // chapter 101 gives 100 / 100 + 1 = 2.
        for (int i = from; i <= to; ++i)
            out.append({folder + "/c" + QString::number(i) + ".htm", "第" + QString::number(i) + "章",
                        "第" + QString::number((i - 1) / perVolume + 1) + "卷"});
        return out;
    }

    // The contents page listing the chapters, and (unless bodies is false) every chapter page.
    void serve(const QString& folder, const QList<SiteChapter>& list, bool bodies = true)
    {
        QString page = "<html><head><title>目录</title></head><body><!--LIST START--><table>\n";
        QString volume;
        for (const SiteChapter& c : list) {
            // Compared with the previous chapter only, so a volume that returns later gets a
            // second heading.
            if (c.volume != volume) {
                page += "<tr><td class=\"vcss\">" + c.volume + "</td></tr>\n";
                volume = c.volume;
            }
            page += "<tr><td><a href=\"" + c.path + "\">" + c.title + "</a></td></tr>\n";
            // Without bodies the links stay on the contents page, but no chapter page is added for
            // them.
            if (bodies)
                server.addBytes(c.path, chapterPage(c.title), "text/html; charset=utf-8");
        }
        page += "</table><!--LIST END--></body></html>";
        server.addBytes(folder + "/list.htm", page.toUtf8(), "text/html; charset=utf-8");
    }

    // The title is repeated inside the content div, so each chapter's text is different and never
    // empty.
    static QByteArray chapterPage(const QString& title)
    {
        return ("<html><body><h1>" + title + "</h1><div id=content>" + title +
                "的正文，故事在这里继续。</div></body></html>")
            .toUtf8();
    }

    // A page whose bytes no charset reads (served as "text/html", no charset).
    static QByteArray garbledPage()
    {
        // The page declares utf-8, but the byte 0xFF cannot occur in valid UTF-8, so the
        // declaration does not make it readable.
        QByteArray page("<html><head><meta charset=utf-8></head><body>");
        for (int i = 0; i < 400; ++i)
            page += QByteArray("\xFF\x80\xFE \xC3\x28\xFF\r\n");
        return page + "</body></html>";
    }

    QString url(const QString& path) const { return server.url(path); }

    void selectNovel(const QString& id)
    {
        // The two characters before the id are the ones DbList::reloadChapters() cuts off. The key
        // must be set first, since the reload reads it.
        view.selectedKey = "栏目" + id;
        list.reloadChapters();
    }

    // Runs the update of the selected novel.
    void update(const QString& id)
    {
        // mnuReNew_Click takes no id, so the novel has to be selected before the click.
        selectNovel(id);
        runner->mnuReNew_Click();
    }

    // Gives 0 when the novel has no chapter of that title.
    qint64 idOf(const QString& novel, const QString& title)
    {
        return value("select id from book_novelcontent where NovelID=? and Title=?", {novel, title}).toLongLong();
    }

    // Members are destroyed in reverse order, so the engine objects go before the server, the
    // fakes, the context and, last, the data folder they work on.
    testsupport::TempDataDir data;
    core::RecordingMessageSink sink;
    std::unique_ptr<core::ProgramContext> ctx;
    update::UpdateState state;
    QNetworkAccessManager nam;
    RecordingView view;
    // Binds to the pointer ctx, which stays empty until SetUp, so no chapters can be loaded before
    // then.
    DbList list{ctx, view};
    Editor editor;
    FakePowerOff power;
    testsupport::FixtureServer server;
    std::unique_ptr<update::NovelUpdater> updater;
    std::unique_ptr<download::DownloadService> service;
    std::unique_ptr<update::RunServices> services;
    std::unique_ptr<update::NewChapterDownload> phase;
    std::unique_ptr<update::UpdateRunner> runner;
    std::unique_ptr<update::PartialUpdates> partial;
    std::unique_ptr<chapters::ChapterDeleter> deleter;
    std::unique_ptr<update::ChapterSync> sync;
    std::function<void()> onYield;
    int turns = 0;
};

} // namespace runstest
