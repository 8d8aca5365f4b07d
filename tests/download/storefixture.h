// The chapter store on a temporary data folder, with the update state of a novel whose pages a fixture HTTP server
// on 127.0.0.1 serves.
#pragma once

#include "download/chaptercontentstore.h"
#include "downloadfixture.h"
#include "support/fixtureserver.h"
#include "core/net/httpfetcher.h"
#include "core/net/sitehosts.h"
#include "update/updatestate.h"

#include "core/storage/dbaccess.h"

#include <QNetworkAccessManager>

namespace downloadtest {

// Members are destroyed in reverse order of declaration, so store goes before the fetcher it was
// given, and the fetcher before state, nam and hosts. Keep that order when adding a member.
class StoreFixture : public DownloadFixture
{
protected:
    void SetUp() override
    {
        // The base sets up first, because the settings below are written through ctx. The novel's
        // addresses all point at the fixture server, and state is filled before the fetcher and
        // the store are built on it.
        DownloadFixture::SetUp();
        ctx->settings.NovelConnTimeOut = QStringLiteral("5");
        ctx->settings.MultGetNums = QStringLiteral("1");
        state.CurNovel.NovelID = kNovel;
        state.CurNovel.NovelName = QStringLiteral("书名");
        state.CurNovel.ListUrl = server.url(QStringLiteral("/b/index.htm"));
        state.CurNovel.SiteRoot = server.root() + QLatin1Char('/');
        state.CurNovel.BaseUrl = server.url(QStringLiteral("/b"));
        http = std::make_unique<update::HttpFetcher>(*ctx, state, nam, hosts);
        store = std::make_unique<download::ChapterContentStore>(*ctx, state, *http, nam);
        store->setStatusText([this](const QString& text) { statusTexts << text; });
    }

    // Stores a page as StoreChapterContent's callers do; returns its result.
    bool storePage(QString page, const QString& url, const QString& title, qint64& id, const QString& volume = {},
                   QString start = {}, QString end = {})
    {
        // Address and title go in as local copies, so the const arguments stay as the test passed
        // them. Setting length back to -1 keeps a value from an earlier call from passing for this
        // one's.
        QString address = url;
        QString t = title;
        length = -1;
        return store->StoreChapterContent(page, start, end, address, t, id, volume, length);
    }

    // One column of a chapter row.
    QVariant column(qint64 id, const QString& name)
    {
        // A failed query and a missing row both give an invalid QVariant, so a test cannot tell
        // the two apart here.
        core::Recordset rs;
        if (!rs.open(ctx->DBConnection, QStringLiteral("select * from book_novelcontent where id=?"), {id}) ||
            rs.atEnd())
            return QVariant();
        return rs.field(name);
    }
    qint64 rowCount()
    {
        // Counts the rows of the whole table, not just those of kNovel.
        core::Recordset rs;
        rs.open(ctx->DBConnection, QStringLiteral("select count(*) from book_novelcontent"));
        return rs.field(0).toLongLong();
    }
    qint64 insertRow(const QString& title, const QString& url, int order, const QVariant& wordNums = 3,
                     const QVariant& volume = QVariant())
    {
        // The date, the time and the read mark are fixed, so a test can tell whether a later store
        // changed them.
        const core::SqlStatus s = ctx->DBConnection.exec(
            QStringLiteral("insert into book_novelcontent(NovelID,Title,ComeFrom,displayorder,WordNums,Volume,DownDate,"
                           "DownTime,bIsRead) values(?,?,?,?,?,?,'2020-01-01','01:02:03','1')"),
            {kNovel, title, url, order, wordNums, volume});
        return s.insertId;
    }
    // Id 7 gives chm/000003/7.htm. The folder is written out here, not built from kNovel, so the
    // two must agree.
    QString chapterFile(qint64 id) const { return QStringLiteral("chm/000003/%1.htm").arg(id); }

    testsupport::FixtureServer server;
    update::UpdateState state;
    QNetworkAccessManager nam;
    update::SiteHosts hosts;
    std::unique_ptr<update::HttpFetcher> http;
    std::unique_ptr<download::ChapterContentStore> store;
    QStringList statusTexts;
    qint64 length = -1;
};

} // namespace downloadtest
