// SIGTERM to the real program while an update of many new chapters is under way, with four slots and with one: every
// new chapter keeps the row the run made for it, waiting for its text (one that failed with its reason). After a
// start without an update, the chapter reopened at the start and a click on another that never came say that it
// waits for its text, or that its download failed and why, never that its page was deleted or moved. What the
// pane shows is read from the browser engine's own list of pages (its debugging port on the loopback).
#include "programfixture.h"

#include "core/storage/inifile.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QTcpServer>

#include <algorithm>
#include <csignal>
#include <memory>
#include "support/testprocess.h"

using wholetest::ProgramTest;

namespace {

constexpr int kChapters = 300;
// Chapters stored (four slots) or failed (one slot) when the signal comes.
constexpr int kAtSignal = 40;

// What the pane shows: the page's title, and the text of a page the program makes (a notice).
struct Pane
{
    QString title;
    QString text;
};

class NeverStoredTest : public ProgramTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port_ = probe.serverPort();
        probe.close();
        environment.insert("QTWEBENGINE_REMOTE_DEBUGGING", QStringLiteral("127.0.0.1:%1").arg(port_));
    }

    // The chapter rows in the list's order: id, title, WordNums (-1 for NULL: no text stored).
    QList<Row> listed()
    {
        core::Database db;
        core::Recordset rs;
        QList<Row> out;
        if (!db.open(home.file("pim.mdb")) ||
            !rs.open(db,
                     "select ID, Title, ifnull(WordNums,-1) from book_novelcontent where NovelID=? order by "
                     "Displayorder, ID",
                     {wholetest::kNovel}))
            return out;
        for (const auto& r : rs.rows())
            out.append({r[0].toLongLong(), r[1].toString(), r[2].toLongLong()});
        return out;
    }

    // The pane's page as the engine lists it (the only page with a file or a notice of the program's).
    Pane pane()
    {
        std::unique_ptr<QNetworkReply> reply(
            nam_.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/json/list").arg(port_)))));
        if (!testsupport::waitFor([&] { return reply->isFinished(); }, 20000))
            return {};
        const QString notice = QStringLiteral("data:text/html;charset=utf-8;base64,");
        for (const QJsonValue& v : QJsonDocument::fromJson(reply->readAll()).array()) {
            const QJsonObject page = v.toObject();
            const QString url = page.value("url").toString();
            if (page.value("type").toString() != QLatin1String("page"))
                continue;
            if (url.startsWith(notice))
                return {page.value("title").toString(),
                        QString::fromUtf8(QByteArray::fromBase64(url.mid(notice.size()).toLatin1()))};
            if (url.startsWith(QLatin1String("file:")))
                return {page.value("title").toString(), QString()};
        }
        return {};
    }
    // The pane once it shows the notice for chapter `id`'s page; what it shows last when that does not come.
    Pane noticeFor(qint64 id)
    {
        Pane shown;
        QElapsedTimer since;
        testsupport::waitFor(
            [&] {
                if (since.isValid() && since.elapsed() < 200)
                    return false;
                since.start();
                shown = pane();
                // Until the page's <title> is read the engine lists the page under its address.
                const bool titled = !shown.title.isEmpty() && !shown.title.startsWith(QLatin1String("data:")) &&
                                    !shown.title.startsWith(QLatin1String("file:"));
                return (titled &&
                        shown.text.contains(QStringLiteral("/%1/%2.htm").arg(wholetest::kNovel).arg(id))) ||
                       program.state() != QProcess::Running;
            },
            60000);
        return shown;
    }
    // The chapter the main window's caption names ("《大章小说》第9章 - Pelvora…").
    QString captionChapter(const QString& window)
    {
        const QString caption = xdo({"getwindowname", window}).trimmed();
        const qsizetype from = caption.indexOf(QStringLiteral("》"));
        const qsizetype to = caption.indexOf(QStringLiteral(" - "));
        return from < 0 || to < from ? QString() : caption.mid(from + 1, to - from - 1);
    }

    int port_ = 0;
    QNetworkAccessManager nam_;
};

} // namespace

// It starts the whole program and signals or kills it: a process of its own.
PELVORA_OWN_PROCESS("Slots/NeverStoredTest.*");

TEST_P(NeverStoredTest, AChapterThatNeverCameSaysSoAfterARestart)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") || QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "needs an X display and xdotool";
    const int lanes = GetParam();
    prepare(kChapters, lanes);
    // Four slots: every chapter comes, slowly enough for the signal to find most still waiting. One slot: the first
    // chapters come, every later one fails (and keeps a row that waits, with why).
    for (int k = 1; k <= kChapters; ++k) {
        if (lanes > 1 || k <= 10) {
            addChapter(k, QStringLiteral("第%1章的正文。").arg(k).repeated(10), lanes > 1 ? 100 : 0);
            continue;
        }
        testsupport::FixtureResponse gone;
        gone.status = 404;
        gone.body = "<html><body>not found</body></html>";
        gone.delayMs = 50;
        site.add(QStringLiteral("/b/c%1.htm").arg(k), gone);
    }
    // Four slots: chapters stored. One slot: chapters failed (each keeps its row, as do the chapters not reached).
    const QString progress = lanes > 1 ? QStringLiteral("select count(*) from book_novelcontent where WordNums>0")
                                       : QStringLiteral("select count(*) from book_failedchapter");
    start();
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return count(progress) >= kAtSignal || program.state() != QProcess::Running; }, 300000));
    ASSERT_EQ(program.state(), QProcess::Running);
    ASSERT_TRUE(signalProgram(SIGTERM));
    ASSERT_TRUE(waitForEnd(120000)) << "the program did not end";
    EXPECT_EQ(program.exitCode(), 0);

    const QList<Row> rows = listed();
    // The run made every row at once, and the stop kept them all, whatever the slots.
    ASSERT_EQ(rows.size(), kChapters);
    const auto stored = std::count_if(rows.begin(), rows.end(), [](const Row& r) { return r.words >= 0; });
    ASSERT_LT(stored, kChapters) << "the run ended before the signal";
    ASSERT_LT(rows.last().words, 0) << "the last chapter in the list came";
    // The chapters whose download failed, by title; every other chapter that never came waits.
    QStringList failedTitles;
    {
        core::Database db;
        core::Recordset rs;
        ASSERT_TRUE(db.open(home.file("pim.mdb")));
        // The record is made with the first failure: four slots may have none.
        if (rs.open(db, "select Title from book_failedchapter"))
            for (const auto& r : rs.rows())
                failedTitles << r[0].toString();
    }
    // The start reopens the last chapter of the list with four slots, the last that failed with one.
    const auto reopened = std::find_if(rows.rbegin(), rows.rend(), [&](const Row& r) {
        return r.words < 0 && (lanes > 1 || failedTitles.contains(r.title));
    });
    ASSERT_NE(reopened, rows.rend());
    const Row last = *reopened;
    // The next start reopens that chapter (the last one read), without an update.
    core::IniFile ini;
    ASSERT_TRUE(ini.load(home.file("book.ini")));
    ini.setValue("Main", "bIsAutoAllReNew", "0");
    ini.setValue("Main", "bIsStartLastArticle", "1");
    ini.setValue("Main", "LastNovelID", wholetest::kNovel);
    ini.setValue("Main", "LastArticleID", QString::number(last.id));
    ASSERT_TRUE(ini.save(home.file("book.ini")));
    const QString waits = QStringLiteral("章节尚未下载"), failed = QStringLiteral("章节下载失败");
    const auto expectNotice = [&](const Pane& shown, const Row& row) {
        const bool didFail = failedTitles.contains(row.title);
        EXPECT_EQ(shown.title, didFail ? failed : waits) << qPrintable(row.title) << ": " << qPrintable(shown.text);
        EXPECT_FALSE(shown.text.contains(QStringLiteral("已被删除或移走"))) << qPrintable(shown.text);
        if (didFail) {
            EXPECT_TRUE(shown.text.contains(QStringLiteral("404"))) << qPrintable(shown.text); // why it failed
        }
    };

    start();
    const QString window = waitForWindow(QStringLiteral("》") + last.title + QStringLiteral(" - "), 120000);
    ASSERT_FALSE(window.isEmpty()) << "the window did not come up on the last chapter read";
    expectNotice(noticeFor(last.id), last);

    // A click on another row near the one reopened, which the start scrolled to.
    xdo({"windowfocus", "--sync", window});
    xdo({"mousemove", "--window", window, "320", "170", "click", "1"});
    QString clicked;
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            clicked = captionChapter(window);
            return (!clicked.isEmpty() && clicked != last.title) || program.state() != QProcess::Running;
        },
        60000))
        << "the click reached no other chapter";
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.title == clicked; });
    ASSERT_NE(row, rows.end()) << qPrintable(clicked);
    ASSERT_LT(row->words, 0) << qPrintable(clicked) << " came";
    expectNotice(noticeFor(row->id), *row);

    signalProgram(SIGTERM);
    EXPECT_TRUE(waitForEnd(120000));
}

INSTANTIATE_TEST_SUITE_P(Slots, NeverStoredTest, ::testing::Values(4, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == 1 ? "OneSlot" : "FourSlots");
                         });
