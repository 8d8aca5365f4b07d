#include "download/fetchlanes.h"

#include "core/net/leanhttpclient.h"
#include "core/net/pagerequest.h"

#include <QMetaObject>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QThread>
#include <QTimer>

#include <vector>

namespace download {

namespace {

// The lanes' managers share one jar on the network thread: it starts from the program's cookies for the run's
// addresses and reports what answers set, so the program's own jar (on the window thread) gets it too.
class LaneCookieJar : public QNetworkCookieJar
{
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    std::function<void(const QList<QNetworkCookie>&, const QUrl&)> onSet;

    void reset(const QList<QNetworkCookie>& cookies)
    {
        setAllCookies({});
        for (const QNetworkCookie& c : cookies)
            insertCookie(c);
    }
    bool setCookiesFromUrl(const QList<QNetworkCookie>& cookies, const QUrl& url) override
    {
        const bool added = QNetworkCookieJar::setCookiesFromUrl(cookies, url);
        if (onSet && !cookies.isEmpty())
            onSet(cookies, url);
        return added;
    }
};

} // namespace

class FetchLanes::Worker : public QObject
{
public:
    explicit Worker(std::shared_ptr<quint64> current) : current_(std::move(current)), jar_(new LaneCookieJar(this)) {}
    ~Worker() override
    {
        end();
        managers_.clear(); // before the jar, which they use
    }

    void begin(Run run, QObject* receiver, quint64 generation);
    void end();

private:
    struct Slot
    {
        QNetworkAccessManager* nam = nullptr;
        std::unique_ptr<update::PageRequest> page; // the request, hop by hop, as one slot asks it, or its probe
        qsizetype entry = -1;
        QTimer timer;
        bool active = false;
        bool probing = false; // the page asks the redirect probe of `address`
        QString address;
    };

    QNetworkAccessManager& managerFor(int slot);
    void startNext(int s);
    // The slot's request object, made on first use: its answers go to the probe or to arrive().
    update::PageRequest& pageOf(int s);
    void probed(int s, update::FetchResult& result);
    void request(int s, const QString& address);
    void arrive(int s, bool timedOut, update::FetchResult* result = nullptr);
    // An address that is not fetched over the network: a local file read from disk, or a failure that says why.
    void answerWithoutRequest(int s, const QString& address);
    // Hands a result made without a request over as any answer, from the event loop.
    void arriveLater(int s, update::FetchResult result);
    // Calls `f` on the receiver's thread unless the run has been stopped or replaced meanwhile. What is posted while
    // the receiver has not yet taken the last batch joins that batch: one wake-up carries many answers.
    void post(std::function<void()> f)
    {
        QMutexLocker lock(&outbox_->mutex);
        const bool first = outbox_->calls.empty();
        outbox_->calls.push_back(std::move(f));
        if (!first)
            return;
        lock.unlock();
        QMetaObject::invokeMethod(
            receiver_,
            [box = outbox_, current = current_, generation = generation_] {
                std::vector<std::function<void()>> calls;
                {
                    QMutexLocker lock(&box->mutex);
                    calls.swap(box->calls);
                }
                for (const auto& f : calls)
                    if (*current == generation)
                        f();
            },
            Qt::QueuedConnection);
    }
    struct Outbox
    {
        QMutex mutex;
        std::vector<std::function<void()>> calls;
    };

    std::shared_ptr<quint64> current_; // the running generation, read and written on the receiver's thread only
    LaneCookieJar* jar_;
    std::vector<std::unique_ptr<QNetworkAccessManager>> managers_;
    std::vector<std::unique_ptr<Slot>> slots_;
    std::shared_ptr<Outbox> outbox_ = std::make_shared<Outbox>(); // one per run: a stopped run's calls are dropped
    Run run_;
    QObject* receiver_ = nullptr;
    quint64 generation_ = 0;
    qsizetype next_ = 0;
    bool running_ = false;
};

QNetworkAccessManager& FetchLanes::Worker::managerFor(int slot)
{
    // One manager opens at most six connections to a host and reads its answers on one thread of its own: every two
    // slots get a manager, so each slot always has a request in flight and the reading is spread over the cores.
    constexpr int kSlotsPerManager = 2;
    const size_t index = size_t(slot / kSlotsPerManager);
    while (managers_.size() <= index) {
        auto nam = std::make_unique<QNetworkAccessManager>();
        nam->setCookieJar(jar_);
        jar_->setParent(this); // shared: no manager owns it
        managers_.push_back(std::move(nam));
    }
    return *managers_[index];
}

void FetchLanes::Worker::begin(Run run, QObject* receiver, quint64 generation)
{
    end();
    run_ = std::move(run);
    receiver_ = receiver;
    generation_ = generation;
    outbox_ = std::make_shared<Outbox>();
    next_ = 0;
    running_ = true;
    jar_->reset(run_.cookies);
    jar_->onSet = [this](const QList<QNetworkCookie>& cookies, const QUrl& url) {
        if (run_.cookiesSet)
            post([f = run_.cookiesSet, cookies, url] { f(cookies, url); });
    };
    const int count = int(qMin<qsizetype>(qMax(1, run_.slotCount), run_.addresses.size()));
    for (int s = 0; s < count; ++s) {
        slots_.push_back(std::make_unique<Slot>());
        Slot& slot = *slots_.back();
        slot.nam = &managerFor(s);
        slot.timer.setSingleShot(true);
        QObject::connect(&slot.timer, &QTimer::timeout, this, [this, s] {
            if (slots_[s]->active)
                arrive(s, true);
        });
    }
    for (const auto& nam : managers_)
        update::LeanHttpClient::of(*nam).setHostAddresses(run_.hostAddresses);
    for (int s = 0; s < count && running_; ++s)
        startNext(s);
}

void FetchLanes::Worker::end()
{
    running_ = false;
    for (auto& slot : slots_) {
        slot->timer.stop();
        slot->active = false;
        slot->page.reset(); // a request still running is dropped with it
    }
    slots_.clear();
    for (const auto& nam : managers_)
        update::LeanHttpClient::of(*nam).abortAll(); // also the kept-alive connections: a run leaves no socket open
    jar_->onSet = nullptr;
    run_ = Run();
    receiver_ = nullptr;
}

void FetchLanes::Worker::startNext(int s)
{
    Slot& slot = *slots_[s];
    const QStringList& addresses = run_.addresses;
    while (next_ < addresses.size() && addresses[next_].isEmpty())
        ++next_; // an entry without an address has nothing to fetch
    if (next_ >= addresses.size())
        return;
    slot.entry = next_++;
    slot.active = true;
    // Blanks around an address are no part of it (a browser drops them too).
    const QString address = addresses[slot.entry].trimmed();
    if (!run_.jump.probes(address)) {
        request(s, address);
        return;
    }
    // The redirecting sites' real page is asked of the probe first, under the slot's time-out, as one slot asks it.
    if (!update::HttpFetcher::isWebAddress(address) || QUrl(address).host().isEmpty()) {
        answerWithoutRequest(s, address);
        return;
    }
    slot.probing = true;
    slot.address = address;
    slot.timer.start(run_.timeoutMs);
    pageOf(s).probe(address, 0);
}

update::PageRequest& FetchLanes::Worker::pageOf(int s)
{
    Slot& slot = *slots_[s];
    if (!slot.page) {
        slot.page = std::make_unique<update::PageRequest>(*slot.nam);
        QObject::connect(slot.page.get(), &update::PageRequest::finished, this, [this, s](update::FetchResult r) {
            Slot& sl = *slots_[s];
            if (!sl.active)
                return;
            if (sl.probing)
                probed(s, r);
            else
                arrive(s, false, &r);
        });
    }
    return *slot.page;
}

void FetchLanes::Worker::probed(int s, update::FetchResult& result)
{
    Slot& slot = *slots_[s];
    slot.timer.stop();
    slot.probing = false;
    update::HttpFetcher::Jump jump = update::HttpFetcher::jumpOf(result, slot.address, run_.jump);
    if (!jump.ok()) {
        arrive(s, false, &jump.failure); // in the words of a failed fetch
        return;
    }
    request(s, jump.target);
}

void FetchLanes::Worker::request(int s, const QString& address)
{
    Slot& slot = *slots_[s];
    if (!update::HttpFetcher::isWebAddress(address)) {
        answerWithoutRequest(s, address);
        return;
    }
    if (QUrl(address).host().isEmpty()) {
        answerWithoutRequest(s, address);
        return;
    }
    slot.timer.start(run_.timeoutMs);
    // The request one slot makes, on this slot's manager: every hop read by the strict reader, redirects counted and
    // refused alike, under the slot's time-out.
    pageOf(s).start(address, 0, update::SizeCap::Page, address);
}

void FetchLanes::Worker::arrive(int s, bool timedOut, update::FetchResult* result)
{
    Slot& slot = *slots_[s];
    slot.timer.stop();
    Answer a;
    a.entry = slot.entry;
    a.started = next_;
    if (timedOut && slot.page)
        slot.page->cancel(); // a time-out closes its connection at once, the probe's too
    slot.active = false;
    slot.probing = false;
    if (result)
        a.result = std::move(*result);
    else
        a.result.timedOut = true;
    // The next request goes out before the answer is handed over.
    if (running_)
        startNext(s);
    if (run_.take && run_.take(a))
        return;
    if (run_.answered)
        post([f = run_.answered, a = std::move(a)] { f(a); });
}

void FetchLanes::Worker::answerWithoutRequest(int s, const QString& address)
{
    update::FetchResult result;
    if (update::HttpFetcher::isLocalPath(address)) {
        result = update::HttpFetcher::readLocalFile(address, run_.localFolder);
    } else {
        result.failed = true;
        result.errorText = QStringLiteral("无效的网址：") + address;
    }
    arriveLater(s, std::move(result));
}

void FetchLanes::Worker::arriveLater(int s, update::FetchResult result)
{
    QMetaObject::invokeMethod(
        this,
        [this, s, generation = generation_, result = std::move(result)]() mutable {
            if (generation_ == generation && running_ && s < int(slots_.size()) && slots_[s]->active)
                arrive(s, false, &result);
        },
        Qt::QueuedConnection);
}

FetchLanes::FetchLanes() = default;

FetchLanes::~FetchLanes()
{
    if (!thread_)
        return;
    // The managers and their replies are freed on their own thread.
    QMetaObject::invokeMethod(
        worker_, [w = worker_] { delete w; }, Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
}

void FetchLanes::start(Run run, QObject* receiver)
{
    if (!thread_) {
        thread_ = std::make_unique<QThread>();
        thread_->setObjectName(QStringLiteral("FetchLanes"));
        worker_ = new Worker(current_);
        worker_->moveToThread(thread_.get());
        thread_->start();
    }
    const quint64 generation = ++*current_;
    QMetaObject::invokeMethod(worker_, [w = worker_, run = std::move(run), receiver, generation]() mutable {
        w->begin(std::move(run), receiver, generation);
    });
}

void FetchLanes::stop()
{
    ++*current_; // nothing of the run is handed over any more, even what is already on its way
    if (thread_)
        QMetaObject::invokeMethod(
            worker_, [w = worker_] { w->end(); }, Qt::BlockingQueuedConnection);
}

} // namespace download
