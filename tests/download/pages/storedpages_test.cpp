#include "download/chapterpagewriter.h"
#include "download/novelpagewriter.h"
#include "download/pagetemplates.h"

#include "../downloadfixture.h"
#include "core/novelrecord.h"

#include <QEventLoop>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>

using downloadtest::kNovel;

namespace {

// Loads a local page in the browser engine and tells whether it finished loading, and the text it shows.
bool loadsInBrowser(const QString& path, QString* shownText)
{
    QWebEnginePage page;
    QEventLoop loop;
    bool finished = false, ok = false;
    QObject::connect(&page, &QWebEnginePage::loadFinished, &loop, [&](bool result) {
        finished = true;
        ok = result;
        loop.quit();
    });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    page.load(QUrl::fromLocalFile(path));
    loop.exec();
    if (!finished)
        return false;
    page.toPlainText([&](const QString& text) {
        *shownText = text;
        loop.quit();
    });
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    return ok;
}

} // namespace

class StoredPagesTest : public downloadtest::DownloadFixture
{
};

TEST_F(StoredPagesTest, StoredPagesLoadInTheBrowserEngine)
{
    ASSERT_TRUE(download::PageTemplates::InstallPageFiles(*ctx));
    download::ChapterPageWriter pages(*ctx);
    download::NovelPageWriter novelPages(*ctx, pages);
    ASSERT_TRUE(ctx->DBConnection.exec(
        QStringLiteral("insert into book_novelcontent(NovelID,Title,Volume,displayorder) values(?,?,?,1)"),
        {kNovel, QStringLiteral("第一章"), QStringLiteral("卷一")}));
    for (int style = 1; style <= 3; ++style) {
        ctx->ArticleTemplate = download::PageTemplates::ReadModelTemplate(QStringLiteral("vbArticle%1.htm").arg(style));
        QString novel = kNovel, charset;
        ASSERT_TRUE(pages.WriteNovelFile(1, QStringLiteral("<p>正文第一段<br>第二段"), QStringLiteral("第一章"), novel,
                                         charset));
        QString shown;
        EXPECT_TRUE(loadsInBrowser(novelFolder() + QStringLiteral("/1.htm"), &shown)) << style;
        EXPECT_TRUE(shown.contains(QStringLiteral("正文第一段"))) << style << shown.toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("第一章"))) << style;
    }
    core::NovelRecord record;
    record.NovelID = kNovel;
    record.NovelName = QStringLiteral("书名");
    record.Author = QStringLiteral("作者");
    record.Brief = QStringLiteral("简介");
    ASSERT_TRUE(novelPages.WriteListPage(record));
    ASSERT_TRUE(novelPages.WriteVolumePage(QStringLiteral("卷文"), QStringLiteral("卷一"), kNovel, 1, true));
    ASSERT_TRUE(novelPages.WriteFullTextPage(QStringLiteral("全文"), kNovel));
    for (const char* file : {"List.htm", "vol1.htm", "all.htm"}) {
        QString shown;
        EXPECT_TRUE(loadsInBrowser(novelFolder() + QLatin1Char('/') + QLatin1String(file), &shown)) << file;
        EXPECT_FALSE(shown.isEmpty()) << file;
    }
    QString list;
    loadsInBrowser(novelFolder() + QStringLiteral("/List.htm"), &list);
    EXPECT_TRUE(list.contains(QStringLiteral("第一章")));
    EXPECT_TRUE(list.contains(QStringLiteral("卷一")));
}
