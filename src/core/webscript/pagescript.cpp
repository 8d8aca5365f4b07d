#include "core/webscript/pagescript.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <algorithm>
#include <memory>
#include <vector>

namespace core {

namespace {

class PageQuestions;

// One question: settled once, by the answer, the time-out or the renderer's end, whichever comes first.
struct Question
{
    QPointer<QWebEnginePage> page;
    QPointer<QObject> receiver;
    QPointer<PageQuestions> open; // the page's questions still open, while it stands
    PageScript::Answer answer;
    QDeadlineTimer deadline;
    bool settled = false;

    void settle(const std::optional<QVariant>& value);
};

// The questions a page has open, with one time-out and one look at its renderer for all of them: a run asks the
// progress page a question a few times a second, and a timer and a connection of each question's own woke the window
// thread once more for each, seconds after its answer had come. The timer runs only while a question is open.
class PageQuestions : public QObject
{
public:
    explicit PageQuestions(QWebEnginePage* page) : QObject(page)
    {
        setObjectName(QLatin1String(kName));
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { expire(); });
        // A page whose renderer ended answers nothing more.
        QObject::connect(page, &QWebEnginePage::renderProcessTerminated, this, [this] { settleAll(); });
    }
    ~PageQuestions() override
    {
        // The page goes: what it still owes is no answer (its receivers hear so later, never from inside this).
        for (const std::shared_ptr<Question>& q : std::exchange(open_, {}))
            if (q->receiver)
                QMetaObject::invokeMethod(
                    q->receiver.data(), [q] { q->settle(std::nullopt); }, Qt::QueuedConnection);
    }

    static PageQuestions& of(QWebEnginePage* page)
    {
        // Found by its name: a class without a meta-object of its own would take any child for one.
        auto* questions = page->findChild<QObject*>(QLatin1String(kName), Qt::FindDirectChildrenOnly);
        return questions ? *static_cast<PageQuestions*>(questions) : *new PageQuestions(page);
    }

    void add(const std::shared_ptr<Question>& q)
    {
        open_.push_back(q);
        q->open = this;
        // Asked later with the same time, it ends after those open: the timer stays as it is.
        if (!timer_.isActive() || q->deadline.remainingTime() < timer_.remainingTime())
            timer_.start(int(std::max<qint64>(0, q->deadline.remainingTime())));
    }
    void closed(const Question* q)
    {
        std::erase_if(open_, [q](const std::shared_ptr<Question>& o) { return o.get() == q; });
        if (open_.empty())
            timer_.stop();
    }

private:
    static constexpr const char* kName = "pelvora-page-questions";

    void expire()
    {
        const std::vector<std::shared_ptr<Question>> due = [this] {
            std::vector<std::shared_ptr<Question>> out;
            for (const std::shared_ptr<Question>& q : open_)
                if (q->deadline.hasExpired())
                    out.push_back(q);
            return out;
        }();
        for (const std::shared_ptr<Question>& q : due)
            q->settle(std::nullopt);
        qint64 next = -1;
        for (const std::shared_ptr<Question>& q : open_)
            next = next < 0 ? q->deadline.remainingTime() : std::min(next, q->deadline.remainingTime());
        if (next >= 0)
            timer_.start(int(std::max<qint64>(0, next)));
    }
    void settleAll()
    {
        for (const std::shared_ptr<Question>& q : std::vector<std::shared_ptr<Question>>(open_))
            q->settle(std::nullopt);
    }

    std::vector<std::shared_ptr<Question>> open_;
    QTimer timer_;
};

void Question::settle(const std::optional<QVariant>& value)
{
    if (settled)
        return;
    settled = true;
    if (open)
        open->closed(this);
    PageScript::Answer a = std::move(answer);
    if (receiver && a)
        a(value);
}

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
            QMetaObject::invokeMethod(
                receiver, [q] { q->settle(std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    q->deadline = QDeadlineTimer(timeoutMs);
    PageQuestions::of(page).add(q);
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
