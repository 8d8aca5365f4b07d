#include "core/webscript/pagescript.h"

#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <memory>

namespace core {

namespace {

// One question: settled once, by the answer or the time-out, whichever comes first.
struct Question
{
    QPointer<QWebEnginePage> page;
    QPointer<QObject> receiver;
    PageScript::Answer answer;
    QMetaObject::Connection renderer;
    bool settled = false;

    void settle(const std::optional<QVariant>& value)
    {
        if (settled)
            return;
        settled = true;
        QObject::disconnect(renderer);
        PageScript::Answer a = std::move(answer);
        if (receiver && a)
            a(value);
    }
};

} // namespace

void PageScript::ask(QWebEnginePage* page, const QString& script, QObject* receiver, Answer answer, int timeoutMs)
{
    auto q = std::make_shared<Question>();
    q->page = page;
    q->receiver = receiver;
    q->answer = std::move(answer);
    if (!page || !receiver) {
        // Still later, as promised; with no receiver nobody hears it.
        if (receiver)
            QTimer::singleShot(0, receiver, [q] { q->settle(std::nullopt); });
        return;
    }
    // The continuation may run inside the page's destructor: it only posts the answer to the receiver, which takes
    // it on its next turn (or never, when it goes in the same destruction). By then a page that was dying is gone,
    // and what it handed over is no answer.
    page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [q](const QVariant& value) {
        if (q->settled || !q->receiver)
            return;
        QMetaObject::invokeMethod(
            q->receiver.data(), [q, value] { q->settle(q->page ? std::optional<QVariant>(value) : std::nullopt); },
            Qt::QueuedConnection);
    });
    // A page whose renderer ended answers nothing more.
    q->renderer =
        QObject::connect(page, &QWebEnginePage::renderProcessTerminated, receiver, [q] { q->settle(std::nullopt); });
    QTimer::singleShot(timeoutMs, receiver, [q] { q->settle(std::nullopt); });
}

namespace {

const char kCollector[] = "__pelvoraCollectGarbage";

} // namespace

void PageScript::collectGarbage(QWebEnginePage* page)
{
    if (page)
        page->runJavaScript(QStringLiteral("typeof %1==='function'&&%1();").arg(QLatin1String(kCollector)),
                            QWebEngineScript::ApplicationWorld);
}

QByteArray PageScript::withCollector(const QByteArray& chromiumFlags)
{
    // The engine keeps one set of script flags: flags the user gave are left as they are.
    if (chromiumFlags.contains("--js-flags"))
        return chromiumFlags;
    return (chromiumFlags.isEmpty() ? QByteArray() : chromiumFlags + ' ') + "--js-flags=--expose-gc-as=" + kCollector;
}

} // namespace core
