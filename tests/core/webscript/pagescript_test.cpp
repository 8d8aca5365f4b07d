// Questions to a web page whose answer may never come: a renderer that hangs or ends never answers, and the engine
// hands its continuation the page's own empty value only as the page is destroyed.
#include "core/webscript/pagescript.h"
#include "support/browserprobe.h"
#include "support/renderend.h"
#include "support/waitfor.h"

#include <QSignalSpy>
#include <QWebEnginePage>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

using core::PageScript;

namespace {

// What a receiver heard: how often, and the last answer.
struct Heard
{
    int times = 0;
    std::optional<QVariant> last;
};

PageScript::Answer noting(const std::shared_ptr<Heard>& heard)
{
    return [heard](const std::optional<QVariant>& v) {
        ++heard->times;
        heard->last = v;
    };
}

// A page with a document in it.
std::unique_ptr<QWebEnginePage> loadedPage()
{
    auto page = std::make_unique<QWebEnginePage>();
    QSignalSpy loaded(page.get(), &QWebEnginePage::loadFinished);
    page->setHtml(QStringLiteral("<html><body>页</body></html>"));
    EXPECT_TRUE(testsupport::waitFor([&] { return !loaded.isEmpty(); }, 60000));
    return page;
}

// Keeps the page's renderer busy for good: no later script of the page runs, none answers.
void hangRenderer(QWebEnginePage& page)
{
    page.runJavaScript(QStringLiteral("for (;;) {}"), QWebEngineScript::ApplicationWorld);
}

} // namespace

TEST(PageScript, AnAnswerComesOnceLaterAndNeverToAReceiverThatIsGone)
{
    const auto page = loadedPage();
    // A page holds objects of its owner's (a channel, helpers of the window).
    (new QObject(page.get()))->setObjectName(QStringLiteral("helper"));
    QObject receiver;
    const auto heard = std::make_shared<Heard>();
    PageScript::ask(page.get(), QStringLiteral("6 * 7"), &receiver, noting(heard));
    EXPECT_EQ(heard->times, 0) << "answered from inside the question";
    ASSERT_TRUE(testsupport::waitFor([&] { return heard->times > 0; }, 60000));
    ASSERT_TRUE(heard->last.has_value());
    EXPECT_EQ(heard->last->toInt(), 42);

    // A receiver that goes before the answer hears nothing; a question asked after it is answered after it.
    auto gone = std::make_unique<QObject>();
    const auto goneHeard = std::make_shared<Heard>();
    PageScript::ask(page.get(), QStringLiteral("1"), gone.get(), noting(goneHeard));
    gone.reset();
    const auto later = std::make_shared<Heard>();
    PageScript::ask(page.get(), QStringLiteral("2"), &receiver, noting(later));
    ASSERT_TRUE(testsupport::waitFor([&] { return later->times > 0; }, 60000));
    EXPECT_EQ(goneHeard->times, 0);
    EXPECT_EQ(heard->times, 1);

    // Sent just before and just after the page is replaced: each question ends once, with an answer or none.
    const auto before = std::make_shared<Heard>();
    const auto after = std::make_shared<Heard>();
    PageScript::ask(page.get(), QStringLiteral("document.body.innerText"), &receiver, noting(before), 20000);
    page->setHtml(QStringLiteral("<p>另一页</p>"));
    PageScript::ask(page.get(), QStringLiteral("document.body.innerText"), &receiver, noting(after), 20000);
    ASSERT_TRUE(testsupport::waitFor([&] { return before->times > 0 && after->times > 0; }, 60000));
    testsupport::waitFor([] { return false; }, 200);
    EXPECT_EQ(before->times + after->times, 2);
}

// The shape of the lost answer (a script sent while the pane navigates): it never comes. The question ends as
// none after its time, or at once when the renderer ends; the value the dying page hands over is none too.
TEST(PageScript, AnAnswerThatNeverComesEndsAsNone)
{
    auto page = loadedPage();
    QObject receiver;
    hangRenderer(*page);
    // Each question ends at its own time, a shorter one asked later first.
    const auto timedOut = std::make_shared<Heard>();
    const auto sooner = std::make_shared<Heard>();
    PageScript::ask(page.get(), QStringLiteral("1"), &receiver, noting(timedOut), 1500);
    PageScript::ask(page.get(), QStringLiteral("1.5"), &receiver, noting(sooner), 300);
    ASSERT_TRUE(testsupport::waitFor([&] { return sooner->times > 0; }, 60000));
    EXPECT_EQ(timedOut->times, 0);
    ASSERT_TRUE(testsupport::waitFor([&] { return timedOut->times > 0; }, 60000));
    EXPECT_FALSE(timedOut->last.has_value());
    EXPECT_FALSE(sooner->last.has_value());

    const auto ended = std::make_shared<Heard>();
    PageScript::ask(page.get(), QStringLiteral("2"), &receiver, noting(ended), 600000);
    ASSERT_TRUE(testsupport::endRenderer(*page));
    ASSERT_TRUE(testsupport::waitFor([&] { return ended->times > 0; }, 60000));
    EXPECT_FALSE(ended->last.has_value());

    // Asked of the dead renderer, then the page destroyed: its continuation's empty value is no answer.
    const auto dying = std::make_shared<Heard>();
    PageScript::ask(page.get(), QStringLiteral("3"), &receiver, noting(dying), 600000);
    page.reset();
    ASSERT_TRUE(testsupport::waitFor([&] { return dying->times > 0; }, 60000));
    EXPECT_FALSE(dying->last.has_value());
    // Each question was answered once, whatever came after.
    testsupport::waitFor([] { return false; }, 200);
    EXPECT_EQ(timedOut->times + sooner->times + ended->times + dying->times, 4);
}

// The tests' own question: a wait that gives up leaves its continuation writing into state it owns, so the page's
// destruction a while later (which runs the continuation) touches nothing of the frame that asked.
TEST(PageScript, AWaitThatGaveUpLeavesNothingPointingAtItsFrame)
{
    auto page = loadedPage();
    hangRenderer(*page);
    const auto ask = [&] { return testsupport::askPage(*page, QStringLiteral("document.title"), 300); };
    EXPECT_FALSE(ask().has_value());
    EXPECT_EQ(testsupport::runScript(*page, QStringLiteral("1"), 300), QStringLiteral("<timeout>"));
    // The frames that asked are gone; their continuations run now.
    page.reset();
    testsupport::waitFor([] { return false; }, 100);
}

// The engine's collector is reached under the program's own name, added to the flags the engine starts with; script
// flags the user gave are the engine's only ones and stay as they were.
TEST(PageScript, TheEnginesFlagsGainTheCollectorUnlessTheUserGaveScriptFlags)
{
    const QByteArray collector = "--js-flags=--expose-gc-as=__pelvoraCollectGarbage";
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"", collector},
        {"--log-level=3", "--log-level=3 " + collector},
        {"--js-flags=--max-old-space-size=512", "--js-flags=--max-old-space-size=512"},
        {"--log-level=3 --js-flags=\"--a --b\"", "--log-level=3 --js-flags=\"--a --b\""},
    };
    for (const auto& [given, expected] : cases)
        EXPECT_EQ(PageScript::withCollector(given), expected) << given.constData();
}
