/*
 * Drives the chapter store purely through the update::ChapterStore interface, with pages and
 * pictures served by a local server. One chapter with a picture is stored, then the novel's list
 * page is written, then the download list is shown. The order matters: the list page is expected
 * to link the chapter stored before it.
 */
#include "download/chapterstoreservice.h"
#include "storefixture.h"
#include "update/updatefixture.h"

using downloadtest::kNovel;

namespace {

// The download runs are another class's; here they are never called.
class StoreOnly : public download::ChapterStoreService
{
public:
    using ChapterStoreService::ChapterStoreService;
    void DownloadQueuedContents(QString&) override { ADD_FAILURE(); }
    void ReDownloadSelectedChapters() override { ADD_FAILURE(); }
};

} // namespace

class ChapterStoreServiceTest : public downloadtest::StoreFixture
{
};

TEST_F(ChapterStoreServiceTest, EngineStoresThroughItsInterface)
{
    updatetest::RecordingView view;
    StoreOnly service(*ctx, state, *http, nam, view);
    update::ChapterStore& store = service;
    server.addBytes("/b/p.jpg", QByteArray("GIF89a123456"), "image/gif");
    QString page = QStringLiteral("<div>正文<img src=p.jpg></div>"), start = QStringLiteral("<div>"),
            end = QStringLiteral("</div>");
    qint64 id = 0, len = 0;
    store.StoreChapterContent(page, start, end, server.url("/b/1.htm"), QStringLiteral("题"), id, QString(), len);
    EXPECT_EQ(id, 1);
    // The length covers what lies between the two markers, with the picture already renamed to its
    // local file: 2 + 9 + 14 + 1 = 26 characters.
    EXPECT_EQ(len, QStringLiteral("正文<img src=000003_1_0.jpg>").size());
    EXPECT_EQ(store.MaxContentId(), 1);
    EXPECT_TRUE(view.statuses.contains(QStringLiteral("正在下载图片\"") + server.url("/b/p.jpg") + "\""));

    core::NovelRecord novel;
    novel.NovelID = kNovel;
    store.WriteListPage(novel);
    EXPECT_TRUE(readGbk(QStringLiteral("chm/000003/List.htm")).contains(QStringLiteral("1.htm\">题</A>")));

    store.ShowDownloadList();
    EXPECT_EQ(sink.messages, QStringList({QStringLiteral("当前没有下载")}));
}
