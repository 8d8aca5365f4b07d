// 辅助 › 更多小说网站设置 › 新增 through the main window: the learner on loopback sites in today's result layouts, its
// warning when it cannot read the results, and markers the user corrects stored as typed.
#include "libraryfixture.h"

#include "app/assembly.h"
#include "core/commands/librarynames.h"
#include "core/data/builtinsites.h"
#include "core/commands/sitesnames.h"
#include "core/widgets/mnemonics.h"
#include "core/net/leanhttpclient.h"
#include "library/ui/frmaddnovel.h"
#include "mainwindow/ui/frmbook.h"
#include "sites/learnersites.h"
#include "sites/novelsearch.h"
#include "sites/ui/frmaddsite.h"
#include "sites/ui/frmsite.h"
#include "sites/ui/frmurlselect.h"
#include "support/fixtureserver.h"
#include "support/runend.h"
#include "support/browserprobe.h"
#include "support/waitfor.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWebEngineView>

namespace cmd = core::cmd;

using mainwindow::frmBook;
using testsupport::LibraryFixture;

namespace {

// Acts on the modal windows as they come up, one step at a time; each action runs from the event loop, so a window
// it opens runs its own loop outside the step.
class ModalScript : public QObject
{
public:
    struct Step
    {
        std::function<bool(QWidget*)> ready; // the active modal window is the one this step is for
        std::function<void(QWidget*)> act;
    };
    explicit ModalScript(QList<Step> steps) : steps_(std::move(steps))
    {
        timer_.setInterval(10);
        connect(&timer_, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (busy_ || next_ >= steps_.size() || !modal || !steps_.at(next_).ready(modal))
                return;
            busy_ = true;
            const Step step = steps_.at(next_++);
            QTimer::singleShot(0, this, [this, step, w = QPointer<QWidget>(modal)] {
                busy_ = false;
                if (w)
                    step.act(w);
            });
        });
        timer_.start();
    }
    bool done() const { return next_ >= steps_.size() && !busy_; }

private:
    QList<Step> steps_;
    QTimer timer_;
    int next_ = 0;
    bool busy_ = false;
};

// Types text into a box as an input method commits it (Chinese included).
void type(QLineEdit* box, const QString& text)
{
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(box, &commit);
}

template <typename T> std::function<bool(QWidget*)> is()
{
    return [](QWidget* w) { return qobject_cast<T*>(w) != nullptr; };
}

// 新增小说's search for 我的, its button clicked.
void searchFromTheDialog(QWidget* w)
{
    auto* dialog = static_cast<library::frmAddNovel*>(w);
    dialog->txtNovelName->setText("我的");
    dialog->cmdFind->click();
}

class SearchSites : public LibraryFixture
{
protected:
    void open()
    {
        form = std::make_unique<frmBook>(*ctx, *registry, app::Assembly::assemble);
        form->Form_Load();
        form->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->book().bIsLoading; }, 30000));
        ASSERT_TRUE(form->command(cmd::mnuSite));
        ASSERT_TRUE(form->command(cmd::mnuSite)->isEnabled());
    }
    // Learns a site through 辅助 › 更多小说网站设置 › 新增 as a user adds one: name and address typed, OK clicked, the
    // site list closed with OK. Says whether the learner's window answered while it learnt, and the list's rows.
    struct Learnt
    {
        bool learnerLive = false;
        int rows = 0;
    };
    Learnt learn(const testsupport::FixtureServer& server, const QString& name)
    {
        Learnt out;
        ModalScript script({
            {is<sites::frmSite>(), [](QWidget* w) { static_cast<sites::frmSite*>(w)->cmdAdd->click(); }},
            {is<sites::frmAddSite>(),
             [&](QWidget* w) {
                 auto* learner = static_cast<sites::frmAddSite*>(w);
                 EXPECT_TRUE(learner->isVisible());
                 learner->txtName->setText(name);
                 learner->txtUrl->setText(server.root() + "/");
                 learner->cmdOK->click();
                 // The learning runs while the window answers: OK is off until it ends.
                 out.learnerLive = learner->learning() && !learner->cmdOK->isEnabled() && learner->isVisible();
             }},
            {is<sites::frmSite>(),
             [&](QWidget* w) {
                 auto* list = static_cast<sites::frmSite*>(w);
                 out.rows = list->ListView1->topLevelItemCount();
                 list->cmdOK->click();
             }},
        });
        form->command(cmd::mnuSite)->trigger();
        EXPECT_TRUE(testsupport::waitFor([&] { return script.done(); }, 30000));
        return out;
    }
    // The novel search over the user sites only, as the add-novel dialog runs it.
    QStringList search(const QString& word)
    {
        ctx->settings.bIsSearchSelSite = "1";
        QNetworkAccessManager nam;
        sites::NovelSearch s(*ctx, nam);
        s.StartNovelSearch(0, word, "");
        EXPECT_TRUE(testsupport::waitFor([&] { return !s.isRunning(); }, 30000));
        return ctx->SearchNovelNames;
    }
    std::unique_ptr<frmBook> form;
};

} // namespace

TEST_F(SearchSites, AddingASiteLearnsTodaysResultLayoutsAndItsSearchFindsEveryResult)
{
    open();
    const testsupport::TablePerResultSite tables;
    const testsupport::SpanListSite spans;
    // A result table headed 书名 | 最新章节 | 作者 whose novel and chapter addresses begin alike.
    const testsupport::ColumnTableSite columns(true);
    for (const testsupport::LearnerSite* site :
         {static_cast<const testsupport::LearnerSite*>(&tables), static_cast<const testsupport::LearnerSite*>(&spans),
          static_cast<const testsupport::LearnerSite*>(&columns)}) {
        testsupport::FixtureServer server;
        site->serve(server);
        const qsizetype before = ctx->arrays.Sites.size();
        const Learnt learnt = learn(server, "新站");
        EXPECT_TRUE(learnt.learnerLive);
        ASSERT_EQ(ctx->arrays.Sites.size(), before + 1) << qPrintable(sink.messages.join("|"));
        EXPECT_EQ(learnt.rows, int(before + 1));
        const core::SiteRecord& made = ctx->arrays.Sites.last();
        EXPECT_EQ(made.SearchStr, site->searchAddress(server));
        EXPECT_TRUE(made.bIsSelect);

        // Only the new site is searched: it finds every result of the page.
        for (core::SiteRecord& s : ctx->arrays.Sites)
            s.bIsSelect = &s == &ctx->arrays.Sites.last();
        QStringList expected;
        for (const QString& name : site->names)
            expected << name + "-新站";
        EXPECT_EQ(search("我的"), expected) << qPrintable(made.GetTitleLeftStr);
        // The chooser's 最新章节 of each result.
        EXPECT_EQ(ctx->SearchNewestChapters, site->newest) << qPrintable(ctx->SearchNewestChapters.join("|"));
    }
    EXPECT_TRUE(sink.messages.isEmpty()) << qPrintable(sink.messages.join("|"));
    // OK of the site list stored the user sites.
    EXPECT_TRUE(QFile::exists(dir.file("book.dat")));
}

TEST_F(SearchSites, ResultsItCannotReadAreSaidAndCorrectedMarkersAreStored)
{
    open();
    testsupport::FixtureServer server;
    server.addBytes("/",
                    "<html><body><form action=\"/s.php\"><input type=\"text\" name=\"kw\">"
                    "<input type=\"image\" src=\"/go.png\"></form></body></html>",
                    "text/html; charset=utf-8");
    // Results in paragraphs of one class each: nothing repeats around the links.
    server.addBytes(
        "/s.php",
        "<html><body><div id=\"r\">搜索结果</div><p class=\"x\">共 2 本：<a class=\"bk\" href=\"/info/1.html\">"
        "我的甲</a>、<a class=\"bk\" href=\"/info/2.html\">我的乙</a></p></body></html>",
        "text/html; charset=utf-8");
    const qsizetype before = ctx->arrays.Sites.size();
    QString shownSearch, warning;
    bool stayedOpen = false;
    ModalScript script({
        {is<sites::frmSite>(), [](QWidget* w) { static_cast<sites::frmSite*>(w)->cmdAdd->click(); }},
        {is<sites::frmAddSite>(),
         [&](QWidget* w) {
             auto* learner = static_cast<sites::frmAddSite*>(w);
             learner->txtName->setText("段落站");
             learner->txtUrl->setText(server.root());
             learner->cmdOK->click();
             EXPECT_TRUE(testsupport::waitFor([&] { return !learner->learning(); }, 30000));
             warning = sink.messages.value(sink.messages.size() - 1);
             stayedOpen = learner->isVisible() && learner->cmdOK->isEnabled();
             shownSearch = learner->txtSearchStr->text();
             // The user writes the markers the learner could not find, as a user types them.
             for (QLineEdit* box : {learner->txtContentStart, learner->txtGetTitleLeftStr, learner->txtGetUrlLeftStr,
                                    learner->txtGetNewLeftStr, learner->txtGetNewRightStr, learner->txtiType}) {
                 box->selectAll();
                 QTest::keyClick(box, Qt::Key_Delete);
             }
             type(learner->txtContentStart, "搜索结果");
             type(learner->txtGetTitleLeftStr, "<a class=\"bk\" href=\"/info/");
             type(learner->txtGetUrlLeftStr, "<a class=\"bk\" href=\"/info/");
             type(learner->txtiType, "0");
             learner->cmdOK->click();
         }},
        {is<sites::frmSite>(), [](QWidget* w) { static_cast<sites::frmSite*>(w)->cmdOK->click(); }},
    });
    form->command(cmd::mnuSite)->trigger();
    ASSERT_TRUE(testsupport::waitFor([&] { return script.done(); }, 30000));
    EXPECT_TRUE(warning.contains("未能识别搜索结果的标志")) << qPrintable(warning);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(shownSearch, server.root() + "/s.php?kw=[[Name]]");
    ASSERT_EQ(ctx->arrays.Sites.size(), before + 1);
    const core::SiteRecord& stored = ctx->arrays.Sites.last();
    EXPECT_EQ(stored.name, "段落站");
    EXPECT_EQ(stored.SearchStr, server.root() + "/s.php?kw=[[Name]]");
    EXPECT_EQ(stored.GetTitleLeftStr, "<a class=\"bk\" href=\"/info/");
    EXPECT_TRUE(stored.GetNewRightStr.isEmpty());
    EXPECT_EQ(stored.iType, 0);
    // The user site goes to book.dat with the corrected markers, and a search with them finds both books.
    EXPECT_GT(QFileInfo(dir.file("book.dat")).size(), 0);
    for (core::SiteRecord& s : ctx->arrays.Sites)
        s.bIsSelect = &s == &ctx->arrays.Sites.last();
    EXPECT_EQ(search("我的"), QStringList({"我的甲-段落站", "我的乙-段落站"}));
}

// 新增小说 › 搜索 over two learnt sites that keep connections alive and close idle ones: the chooser 选择目录页网址
// stays open until both sites have closed their idle connections and the program has let them go, then is
// cancelled; a second search's chooser, open past the same close, hands the result double-clicked to the dialog.
// (A connection the site closed while the chooser's loop ran was freed under the socket that had answered.)
TEST_F(SearchSites, TheChooserOutlastsSitesClosingTheirIdleConnections)
{
    open();
    const testsupport::TablePerResultSite tables;
    const testsupport::SpanListSite spans;
    testsupport::FixtureServer first, second;
    tables.serve(first);
    spans.serve(second);
    for (testsupport::FixtureServer* server : {&first, &second})
        server->closeIdleAfter(100);
    learn(first, "甲站");
    learn(second, "乙站");
    ctx->settings.bIsSearchSelSite = "1";
    for (core::SiteRecord& s : ctx->arrays.Sites)
        s.bIsSelect = s.name == "甲站" || s.name == "乙站";

    // Both sites have closed every connection on their side, after an idle close since `since`, and the program
    // holds none.
    const auto allClosed = [&](const std::pair<int, int>& since) {
        if (first.idleCloses() <= since.first || second.idleCloses() <= since.second || first.openConnections() > 0 ||
            second.openConnections() > 0)
            return false;
        for (QNetworkAccessManager* nam : form->findChildren<QNetworkAccessManager*>())
            if (update::LeanHttpClient::of(*nam).connectionCount() > 0)
                return false;
        return true;
    };
    ASSERT_TRUE(testsupport::waitFor([&] { return allClosed({0, 0}); }, 30000)); // the learner's connections
    std::pair<int, int> searched;
    const auto search = [&](QWidget* w) {
        auto* dialog = static_cast<library::frmAddNovel*>(w);
        searched = {first.idleCloses(), second.idleCloses()};
        dialog->txtNovelName->setText("我的");
        dialog->cmdFind->click();
    };
    const auto chooserPastTheClose = [&](QWidget* w) {
        return qobject_cast<sites::frmUrlSelect*>(w) && allClosed(searched);
    };
    const auto dialogIdle = [](QWidget* w) {
        auto* dialog = qobject_cast<library::frmAddNovel*>(w);
        return dialog && dialog->cmdFind->isEnabled();
    };
    int shown = -1;
    QString chosenName, chosenUrl;
    ModalScript script({
        {dialogIdle, search},
        {chooserPastTheClose,
         [&](QWidget* w) {
             auto* chooser = static_cast<sites::frmUrlSelect*>(w);
             shown = chooser->ListView1->topLevelItemCount();
             chooser->cmdCancel->click();
         }},
        {dialogIdle, search},
        {chooserPastTheClose,
         [&](QWidget* w) {
             auto* chooser = static_cast<sites::frmUrlSelect*>(w);
             const QList<QTreeWidgetItem*> rows = chooser->ListView1->findItems("我的山海经-甲站", Qt::MatchExactly, 1);
             ASSERT_EQ(rows.size(), 1);
             QTreeWidget* list = chooser->ListView1;
             list->scrollToItem(rows.first());
             const QPoint at = list->visualItemRect(rows.first()).center();
             QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
             QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
         }},
        {[](QWidget* w) {
             auto* dialog = qobject_cast<library::frmAddNovel*>(w);
             return dialog && !dialog->txtListUrl->text().isEmpty();
         },
         [&](QWidget* w) {
             auto* dialog = static_cast<library::frmAddNovel*>(w);
             chosenName = dialog->txtNovelName->text();
             chosenUrl = dialog->txtListUrl->text();
             dialog->cmdCancel->click();
         }},
    });
    form->command(cmd::mnuNew)->trigger();
    ASSERT_TRUE(testsupport::waitFor([&] { return script.done(); }, 60000));
    EXPECT_EQ(shown, int(tables.names.size() + spans.names.size()));
    EXPECT_EQ(chosenName, "我的山海经-甲站");
    EXPECT_EQ(chosenUrl, first.root() + "/book/207/");
    EXPECT_TRUE(sink.messages.isEmpty()) << qPrintable(sink.messages.join("|"));
}

// The novel search's two questions that send the user to the site list (no real site to ask; nothing found) name it
// by the menu that holds it in this window, 辅助 › 更多小说网站设置, as the menu bar shows it.
TEST_F(SearchSites, ItsQuestionsNameTheMenuThatHoldsTheSiteList)
{
    testsupport::FixtureServer server;
    server.addBytes("/s", "<html><body>没有找到</body></html>");
    open();
    const struct
    {
        const char* what;
        QList<core::SiteRecord> sites; // the placeholders of the shipped table, or a site that finds nothing
    } cases[] = {{"no real site", core::BuiltInSites()}, {"nothing found", {testsupport::chosenSearchSite(server)}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ctx->arrays.Sites = c.sites;
        ctx->arrays.Sites[0].bIsSelect = true;
        ctx->settings.bIsSearchSelSite = "1";
        sink.answer = false;
        const qsizetype asked = sink.questions.size();
        ModalScript script({
            {is<library::frmAddNovel>(), searchFromTheDialog},
            {[&](QWidget* w) {
                 auto* dialog = qobject_cast<library::frmAddNovel*>(w);
                 return dialog && dialog->cmdFind->isEnabled() && sink.questions.size() > asked;
             },
             [](QWidget* w) { static_cast<library::frmAddNovel*>(w)->cmdCancel->click(); }},
        });
        form->command(cmd::mnuNew)->trigger();
        ASSERT_TRUE(testsupport::waitFor([&] { return script.done(); }, 60000));
        ASSERT_EQ(sink.questions.size(), asked + 1);
        const QString question = sink.questions.last();
        const QRegularExpressionMatch path = QRegularExpression(QStringLiteral("“([^”]+)”-“([^”]+)”")).match(question);
        ASSERT_TRUE(path.hasMatch()) << qPrintable(question);
        QStringList entries;
        for (QAction* title : form->menuBar()->actions())
            if (core::widgets::PlainCaption(title->text()) == path.captured(1) && title->menu())
                for (QAction* entry : title->menu()->actions())
                    entries << core::widgets::PlainCaption(entry->text());
        EXPECT_TRUE(entries.contains(path.captured(2)))
            << qPrintable(question) << "\n" << qPrintable(path.captured(1) + ": " + entries.join(' '));
    }
}

// 直接下载 of a search result from 新增小说: the novel is added and fetched at once, and once the run has ended the pane
// shows the page the run ended with (its progress page, which took the pane from the new novel's empty contents page,
// or the contents page it wrote), with the chapters: never a notice that the contents page is still coming.
TEST_F(SearchSites, ADirectDownloadEndsOnThePageTheRunEndedWith)
{
    testsupport::FixtureServer server;
    server.addBytes("/s", "<a href=\"/book/7/\">我的小说</a>", "text/html; charset=utf-8");
    QString contents = QStringLiteral("<html><head><title>目录</title></head><body><ul>");
    for (int i = 1; i <= 2; ++i) {
        contents += QStringLiteral("<li><a href=\"/book/7/%1.html\">第%1章 出山</a></li>").arg(i);
        server.addBytes(QStringLiteral("/book/7/%1.html").arg(i),
                        QStringLiteral("<html><head><title>第%1章</title></head><body><p>第%1章的正文。</p></body>"
                                       "</html>")
                            .arg(i)
                            .toUtf8(),
                        "text/html; charset=utf-8");
    }
    server.addBytes("/book/7/", (contents + QStringLiteral("</ul></body></html>")).toUtf8(), "text/html; charset=utf-8");
    ctx->settings.bIsNovelNewDown = "1";
    ctx->settings.NovelConnTimeOut = "5";
    ctx->settings.bIsNovelPicDown = "0";
    ctx->settings.DelayTime = "0";
    open();
    ctx->arrays.Sites = {testsupport::chosenSearchSite(server)};
    ctx->settings.bIsSearchSelSite = "1";
    ModalScript script({
        {is<library::frmAddNovel>(), searchFromTheDialog},
        {is<sites::frmUrlSelect>(),
         [](QWidget* w) {
             auto* chooser = static_cast<sites::frmUrlSelect*>(w);
             chooser->ListView1->topLevelItem(0)->setSelected(true);
             chooser->cmdDown->click();
         }},
    });
    form->command(cmd::mnuNew)->trigger();
    ASSERT_TRUE(testsupport::waitFor([&] { return script.done(); }, 60000));
    ASSERT_TRUE(testsupport::waitForRuns());
    ASSERT_EQ(server.answered("/book/7/2.html"), 1);
    const QString novelId = form->book().selectedNovelId();
    ASSERT_FALSE(novelId.isEmpty());
    const auto ended = [&] {
        const QString page = form->Web1->url().fileName();
        return !form->isNavigationPending() && !form->isPaneLoading() &&
               (page == QLatin1String("pane.htm") || page == QLatin1String("List.htm")) &&
               testsupport::runScript(*form->Web1->page(), "document.body ? document.body.innerText : ''", 2000)
                   .replace(QChar(0xA0), QLatin1Char(' '))
                   .contains(QStringLiteral("第2章 出山"));
    };
    EXPECT_TRUE(QTest::qWaitFor(ended, 30000)) << form->Web1->url().toString().left(200).toStdString();
}
