#include "download/chapterpagewriter.h"
#include "download/novelpagewriter.h"
#include "download/pagetemplates.h"

#include "../downloadfixture.h"
#include "core/storage/novelrecord.h"
#include "support/browserprobe.h"
#include "support/waitfor.h"

#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <memory>

using downloadtest::kNovel;

namespace {

// Loads a local page in the browser engine and tells whether it finished loading, and the text it shows. The
// continuations write into state they share: an answer that comes after the wait gave up (or while the page is
// destroyed) touches nothing of this frame.
bool loadsInBrowser(const QString& path, QString* shownText)
{
    struct Seen
    {
        bool finished = false;
        bool ok = false;
        bool read = false;
        QString text;
    };
    const auto seen = std::make_shared<Seen>();
    // Shown in a view as the pane shows it: a contents page lays out its rows only where they come into sight.
    QWebEngineView view;
    view.resize(900, 700);
    view.show();
    QWebEnginePage& page = *view.page();
    QObject::connect(&page, &QWebEnginePage::loadFinished, &page, [seen](bool result) {
        seen->finished = true;
        seen->ok = result;
    });
    page.load(QUrl::fromLocalFile(path));
    if (!testsupport::waitFor([&seen] { return seen->finished; }, 60000))
        return false;
    // A contents page lays out its rows (content-visibility) as it draws its first frames, which may come well after
    // the load on a busy machine: the text is read once two frames have been drawn.
    page.runJavaScript(QStringLiteral("requestAnimationFrame(function () { requestAnimationFrame(function () {"
                                      " window.pelvoraDrawn = true; }); }); true"),
                       QWebEngineScript::ApplicationWorld);
    if (!testsupport::waitFor(
            [&page] {
                return testsupport::askPage(page, QStringLiteral("window.pelvoraDrawn === true"), 10000)
                    .value_or(QVariant(false))
                    .toBool();
            },
            60000))
        return false;
    page.toPlainText([seen](const QString& text) {
        seen->text = text;
        seen->read = true;
    });
    testsupport::waitFor([&seen] { return seen->read; }, 60000);
    *shownText = seen->text;
    return seen->ok;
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
