// An update engine on a fresh data folder and database, with a recording main window and a fixture server.
#pragma once

#include "core/data/recordarrays.h"
#include "core/messagesink.h"
#include "core/programcontext.h"
#include "core/storage/dbaccess.h"
#include "support/fixtureserver.h"
#include "support/tempdatadir.h"
#include "support/testfolders.h"
#include "update/chooseeverychapter.h"
#include "update/novelupdater.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <gtest/gtest.h>

#include <memory>

// Readable QString values in test failures.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace updatetest {

// Records what the engine shows; everything else is accepted silently.
class RecordingView : public update::MainWindowView
{
public:
    // Panel 1 is kept as a history in statuses, while panels holds just the latest text of each
    // panel: after "a" and then "b" on panel 1, statuses is {a, b} and statusText(1) gives b.
    void setStatusText(int panel, const QString& text) override
    {
        if (panel == 1)
            statuses << text;
        panels[panel] = text;
    }
    QString statusText(int panel) const override { return panels.value(panel); }
    QString selectedNodeKey() const override { return selectedKey; }
    void markBusyNovel(const QString&) override {}
    void SetChangeTreeViewText(const QString& novelId) override { refreshedNodes << novelId; }
    void ResetTreeIcons() override {}
    void RefreshSelectedNode() override {}
    void setChapterVolume(const QString& address, const QString& volume) override
    {
        listVolumes.insert(address, volume);
    }
    void showRunning(bool) override {}
    void EnableButton() override {}
    void ShowHtml(const QString&) override {}
    bool isShowingPage(const QString&) const override { return false; }
    void setElementInnerHtml(const QString&, const QString&) override {}
    void yieldEvents() override {}

    QStringList statuses;
    QMap<int, QString> panels;
    QString selectedKey;
    QStringList refreshedNodes;
    QMap<QString, QString> listVolumes;
};

// A chapter choice that answers with a preset order of link indexes (empty: cancel).
class ScriptedChoice : public update::ChapterListEditor
{
public:
    void DeleteSelectedChapters() override {}
    // Puts the picked entries at the front in the order of pick and keeps the list's length. With
    // three entries offered and pick {2, 0}, the result is entry 2, entry 0 and one default
    // record. The indexes must lie within the offered list, and pick must not be longer than it.
    bool ChooseChapters(QVector<update::ContentSelRecord>& sels, const QString& novelId) override
    {
        ++calls;
        shownNovel = novelId;
        // Copied before the reordering below, so a test can compare what was offered with what
        // came out.
        offered = sels;
        if (pick.isEmpty())
            return false;
        QVector<update::ContentSelRecord> out(sels.size());
        for (int i = 0; i < pick.size(); ++i)
            out[i] = sels[pick[i]];
        sels = out;
        return true;
    }
    QList<int> pick;
    int calls = 0;
    QString shownNovel;
    QVector<update::ContentSelRecord> offered;
};

inline QString schemaText()
{
    QFile f(testsupport::fixturesDir() + QStringLiteral("/../../model/schema.sql"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

struct NewChapter
{
    QString url;
    QString title;
    QString volume;
    bool operator==(const NewChapter& o) const { return url == o.url && title == o.title && volume == o.volume; }
};

// Must stay in the namespace of NewChapter, because GoogleTest finds PrintTo by argument-dependent
// lookup.
inline void PrintTo(const NewChapter& c, std::ostream* os)
{
    *os << "{" << c.url.toStdString() << " | " << c.title.toStdString() << " | " << c.volume.toStdString() << "}";
}

class UpdateTest : public ::testing::Test
{
protected:
    // The schema is loaded over a connection of its own, which is closed before the context opens
    // the same file. A failed ASSERT here ends SetUp, and GoogleTest then does not run the test
    // body.
    void SetUp() override
    {
        ctx = std::make_unique<core::ProgramContext>(dir.path());
        ctx->setMessageSink(&sink);
        ctx->settings.NovelConnTimeOut = QStringLiteral("5");
        core::Database db;
        ASSERT_TRUE(db.create(ctx->DBPath));
        ASSERT_TRUE(db.execScript(schemaText()).ok);
        db.close();
        ASSERT_TRUE(ctx->DBConnection.open(ctx->DBPath));
        hosts.TxtListHost = QStringLiteral("txtlist.test");
        makeUpdater();
    }

    // Replaces the updater while state, arrays, view and choice live on, so whatever an earlier
    // run left in them is still there for the new one.
    void makeUpdater()
    {
        updater = std::make_unique<update::NovelUpdater>(*ctx, arrays, state, nam, view, choice, hosts);
    }

    // ASSERT_TRUE needs a function without a return value, and its failure leaves exec alone: the
    // calling test goes on after it.
    void exec(const QString& sql, const QVariantList& params = {})
    {
        const core::SqlStatus st = ctx->DBConnection.exec(sql, params);
        ASSERT_TRUE(st.ok) << st.error.toStdString();
    }

    void addNovel(const QString& id, const QString& listUrl, const QString& listStart = QString(),
                  const QString& listEnd = QString(), const QString& name = QStringLiteral("测试小说"))
    {
        exec(QStringLiteral("insert into book_novel(NovelID,NovelName,ListUrl,ListStart,ListEnd,bIsEnd) "
                            "values(?,?,?,?,?,'0')"),
             {id, name, listUrl, listStart, listEnd});
    }

    void storeChapter(const QString& id, const QString& url, const QString& title, int order)
    {
        exec(QStringLiteral("insert into book_novelcontent(NovelID,Title,ComeFrom,displayorder,bIsRead,WordNums) "
                            "values(?,?,?,?,'0',0)"),
             {id, title, url, order});
    }

    // First field of the first row. A failed query and an empty result both give an invalid
    // QVariant, so the caller cannot tell them apart.
    QVariant value(const QString& sql, const QVariantList& params = {})
    {
        core::Recordset rs;
        if (!rs.open(ctx->DBConnection, sql, params) || rs.atEnd())
            return QVariant();
        return rs.field(0);
    }

    // Loads the novel, fetches and decodes its contents page and runs the update as the runner does.
    update::UpdateResult run(const QString& id, int mode = update::FullUpdate)
    {
        // The rule comes first, since the address and list limits below are read from
        // state.CurNovel. The checks are EXPECT because ASSERT cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(updater->LoadNovelRule(id));
        // The state outlives a run, so flags left by an earlier one are cleared before the fetch.
        state.bIsStop = false;
        state.bIsGetFail = false;
        const QByteArray bytes = updater->HttpGetBytes(updater->AppendNoCacheParam(state.CurNovel.ListUrl));
        EXPECT_FALSE(bytes.isEmpty());
        EXPECT_FALSE(state.bIsGetFail);
        state.ListHtml = updater->DecodeHtml(bytes);
        return updater->UpdateNovel(state.ListHtml, state.CurNovel.ListStart, state.CurNovel.ListEnd, mode);
    }

    // The links that are new chapters (address and title both set), in array order.
    QList<NewChapter> newChapters() const
    {
        // LinkTitles must be as long as LinkUrls, as both are indexed directly; a missing volume
        // entry reads as empty.
        QList<NewChapter> out;
        for (qsizetype i = 0; i < state.LinkUrls.size(); ++i)
            if (!state.LinkUrls[i].isEmpty() && !state.LinkTitles[i].isEmpty())
                out.append({state.LinkUrls[i], state.LinkTitles[i], state.LinkVolumes.value(i)});
        return out;
    }

    // Members are destroyed in reverse order: the updater goes first, then the objects it was
    // built over, the context goes before the sink it was given, and the data folder goes last.
    testsupport::TempDataDir dir;
    core::RecordingMessageSink sink;
    std::unique_ptr<core::ProgramContext> ctx;
    core::RecordArrays arrays;
    update::UpdateState state;
    QNetworkAccessManager nam;
    RecordingView view;
    ScriptedChoice choice;
    update::SiteHosts hosts;
    testsupport::FixtureServer server;
    std::unique_ptr<update::NovelUpdater> updater;
};

} // namespace updatetest
