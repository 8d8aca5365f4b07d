// A click, right click, key or wheel turn sent to a web pane as a user sends it. A pane takes input only once its
// renderer has the document: a gesture sent before that (the page has stopped loading, but the renderer has not
// answered yet, or starts again after a failure of its graphics) is dropped without a trace. So the gesture goes to
// the pane once the page answers a script round trip, and the page's own record of what reached it (a listener on
// the document counts the input events) tells a gesture that was lost from one that came and did nothing: a lost one
// is sent again, as a user who clicks again would, a few times before the test calls it a fault.
// Header-only: only tests that link Qt WebEngine include it.
#pragma once

#include "support/waitfor.h"

#include <QDeadlineTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace testsupport {

namespace detail {

// Installs the page's count of input events once per document and gives it: every key, mouse, context menu, wheel and
// input event that reached the page's window. A gesture shows in several of them (a key sent to an editor just
// focused may come without its keydown, and with its keyup and input), so any of them counts.
inline const char kGestureCount[] = R"(
(function () {
  if (!window.__pelvoraGestures) {
    window.__pelvoraGestures = { n: 0 };
    var count = function () { window.__pelvoraGestures.n++; };
    ['keydown', 'keyup', 'beforeinput', 'input', 'mousedown', 'mouseup', 'click', 'contextmenu', 'wheel'].forEach(
      function (t) { window.addEventListener(t, count, true); });
  }
  return window.__pelvoraGestures.n;
})())";

// One script round trip, its answer written into shared state: a page that navigates meanwhile answers late or never,
// and nothing may then point at a frame that has returned.
struct GestureCount
{
    int value = -1; // -1: no answer (yet)
    bool answered = false;
};

inline std::shared_ptr<GestureCount> askGestureCount(QWebEnginePage& page)
{
    auto answer = std::make_shared<GestureCount>();
    page.runJavaScript(QString::fromLatin1(kGestureCount), QWebEngineScript::ApplicationWorld,
                       [answer](const QVariant& v) {
                           bool ok = false;
                           const int n = v.toInt(&ok);
                           answer->value = ok ? n : -1;
                           answer->answered = true;
                       });
    return answer;
}

} // namespace detail

// How long one gesture waits for the page to show it took it before the gesture counts as lost and is sent again.
inline constexpr int kGesturePatienceMs = 10000;

// Waits until the pane shows a page that has stopped loading and whose renderer answers a script round trip: input
// sent from then on reaches the document. Gives the page's count of input events so far (see sendToPane).
[[nodiscard]] inline ::testing::AssertionResult paneAnswers(QWebEngineView& pane, int* count = nullptr,
                                                            int ms = 60000)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (!waitFor([&] { return pane.focusProxy() && !pane.page()->isLoading(); }, int(deadline.remainingTime())))
            break;
        const auto answer = detail::askGestureCount(*pane.page());
        // A round trip that never comes back went to a document the pane has left: ask the new one.
        waitFor([&] { return answer->answered || pane.page()->isLoading(); },
                int(qMin<qint64>(deadline.remainingTime(), kGesturePatienceMs)));
        if (answer->answered && answer->value >= 0) {
            if (count)
                *count = answer->value;
            return ::testing::AssertionSuccess();
        }
    }
    return ::testing::AssertionFailure() << "the pane's page never answered a script ("
                                         << (pane.page()->isLoading() ? "still loading" : "loaded") << ", "
                                         << qPrintable(pane.url().toString()) << ")";
}

// Sends the gesture to the pane's input widget (its focus proxy) once the page answers, as paneAnswers() says.
// `effect`, when given, is what the gesture makes happen (a popup, a move of the focus, a change of the page): the
// gesture is done once it shows. Without one, the gesture is done once the page has counted it. A gesture the page
// has not counted within the patience, with no effect shown, was lost: it goes again, at most `tries` times in all.
// A gesture the page counted whose effect does not show is a fault of the program, never sent again.
// Keys that the window takes as shortcuts never reach the page: their test gives the effect.
[[nodiscard]] inline ::testing::AssertionResult sendToPane(QWebEngineView& pane,
                                                           const std::function<void(QWidget& input)>& gesture,
                                                           const std::function<bool()>& effect = {}, int tries = 3,
                                                           int patienceMs = kGesturePatienceMs)
{
    for (int attempt = 1; attempt <= tries; ++attempt) {
        int before = 0;
        if (::testing::AssertionResult ready = paneAnswers(pane, &before); !ready)
            return ready;
        gesture(*pane.focusProxy());
        bool counted = false;
        std::shared_ptr<detail::GestureCount> asked;
        QDeadlineTimer patience(patienceMs);
        QDeadlineTimer nextAsk(0);
        QDeadlineTimer askLate;
        const bool done = waitFor(
            [&] {
                if (effect && effect())
                    return true;
                if (asked && asked->answered) {
                    counted = counted || asked->value > before;
                    asked.reset();
                } else if (asked && askLate.hasExpired()) {
                    asked.reset(); // went to a document the pane has left: ask the one it shows
                }
                if (counted && !effect)
                    return true;
                if (!asked && nextAsk.hasExpired()) {
                    asked = detail::askGestureCount(*pane.page());
                    nextAsk.setRemainingTime(100);
                    askLate.setRemainingTime(2000);
                }
                // A counted gesture has come: its effect may take the rest of a generous deadline, never a resend.
                return patience.hasExpired() && !counted;
            },
            patienceMs * 3);
        if (done && (effect ? effect() : counted))
            return ::testing::AssertionSuccess();
        if (counted)
            return ::testing::AssertionFailure() << "the page took the gesture, and its effect did not show";
        if (effect && effect())
            return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the pane took none of " << tries << " gestures";
}

} // namespace testsupport
