#include "core/text/regex.h"

#include <QHash>
#include <QMutex>

#include <pcre2.h>

#include <ctime>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace core {

namespace {

// Backtracking budget of one match attempt. Ordinary page patterns (a lazy [\s\S]+? across a few megabytes) stay
// far below it; a catastrophic pattern reaches it in well under a second and ends as "no match".
constexpr uint32_t kMatchLimit = 20'000'000;
constexpr uint32_t kDepthLimit = 1'000'000;
constexpr uint32_t kHeapLimitKiB = 256 * 1024;
// Time budget of one run over one text: the match limit bounds each attempt, but a run makes one attempt per match,
// and a pattern that backtracks long before every match would otherwise hold the window for minutes. Counted in the
// thread's processor time, so a busy machine does not cut ordinary runs short.
constexpr qint64 kRunBudgetMs = 1500;
constexpr qint64 kProbeAfterMs = 50;

qint64 coarseMs()
{
    timespec ts = {};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

qint64 threadCpuMs()
{
    timespec ts = {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

PCRE2_SPTR16 units(QStringView s)
{
    return reinterpret_cast<PCRE2_SPTR16>(s.utf16());
}

// True when the text holds any surrogate at all. Text of these sites seldom does, and every run of a pattern asks,
// so the common answer comes eight units at a time.
bool hasSurrogate(QStringView s)
{
    const char16_t* p = s.utf16();
    const qsizetype n = s.size();
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i high5 = _mm_set1_epi16(short(0xF800));
    const __m128i surrogate = _mm_set1_epi16(short(0xD800));
    const auto any = [&](qsizetype at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
        return _mm_cmpeq_epi16(_mm_and_si128(v, high5), surrogate);
    };
    // Thirty-two units a round, one answer for them all: a page is read several times over by a chapter's patterns.
    for (; i + 32 <= n; i += 32) {
        const __m128i found = _mm_or_si128(_mm_or_si128(any(i), any(i + 8)), _mm_or_si128(any(i + 16), any(i + 24)));
        if (_mm_movemask_epi8(found) != 0)
            return true;
    }
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, high5), surrogate)) != 0)
            return true;
    }
#endif
    for (; i < n; ++i)
        if ((p[i] & 0xF800) == 0xD800)
            return true;
    return false;
}

// True when the text holds a lone surrogate, which PCRE2's UTF mode would refuse.
bool hasBrokenSurrogate(QStringView s)
{
    if (!hasSurrogate(s))
        return false;
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (c < 0xD800 || c > 0xDFFF)
            continue;
        if (c <= 0xDBFF && i + 1 < n && QChar::isLowSurrogate(s[i + 1].unicode())) {
            ++i;
            continue;
        }
        return true;
    }
    return false;
}

// One JIT stack per thread, shared by every pattern: it is only used while a match runs.
pcre2_jit_stack_16* threadJitStack(void*)
{
    struct Holder
    {
        pcre2_jit_stack_16* stack = pcre2_jit_stack_create_16(32 * 1024, 8 * 1024 * 1024, nullptr);
        ~Holder()
        {
            if (stack)
                pcre2_jit_stack_free_16(stack);
        }
    };
    thread_local Holder holder;
    return holder.stack;
}

} // namespace

struct Regex::Impl
{
    QString pattern;
    QString error;
    pcre2_code_16* code = nullptr;
    pcre2_match_context_16* mctx = nullptr;
    int groups = 0;

    ~Impl()
    {
        if (mctx)
            pcre2_match_context_free_16(mctx);
        if (code)
            pcre2_code_free_16(code);
    }
};

Regex::Regex(const QString& pattern) : d(std::make_unique<Impl>())
{
    d->pattern = pattern;
    pcre2_compile_context_16* cctx = pcre2_compile_context_create_16(nullptr);
    pcre2_set_newline_16(cctx, PCRE2_NEWLINE_LF);
    pcre2_set_bsr_16(cctx, PCRE2_BSR_ANYCRLF);
    // ECMAScript flavour: no UCP, so \s \w \d \b stay ASCII; $ only at the very end; \xNN and \uNNNN.
    const uint32_t options = PCRE2_UTF | PCRE2_NO_UTF_CHECK | PCRE2_CASELESS | PCRE2_DOLLAR_ENDONLY | PCRE2_ALT_BSUX |
                             PCRE2_ALLOW_EMPTY_CLASS | PCRE2_MATCH_UNSET_BACKREF;
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    d->code = pcre2_compile_16(units(pattern), static_cast<PCRE2_SIZE>(pattern.size()), options, &errorCode,
                               &errorOffset, cctx);
    pcre2_compile_context_free_16(cctx);
    if (!d->code) {
        PCRE2_UCHAR16 buf[256];
        const int n = pcre2_get_error_message_16(errorCode, buf, 256);
        d->error = QString::fromUtf16(reinterpret_cast<const char16_t*>(buf), n > 0 ? n : 0) +
                   QStringLiteral(" (at %1)").arg(errorOffset);
        return;
    }
    uint32_t captureCount = 0;
    pcre2_pattern_info_16(d->code, PCRE2_INFO_CAPTURECOUNT, &captureCount);
    d->groups = static_cast<int>(captureCount);
    d->mctx = pcre2_match_context_create_16(nullptr);
    pcre2_set_match_limit_16(d->mctx, kMatchLimit);
    pcre2_set_depth_limit_16(d->mctx, kDepthLimit);
    pcre2_set_heap_limit_16(d->mctx, kHeapLimitKiB);
    // PCRE2's machine code reads its subject 16 bytes at a time and has no unwind information, so under valgrind its
    // reads cannot be told from the program's: scripts/run-valgrind.sh switches it off (PELVORA_REGEX_NO_JIT=1) and
    // the interpreter gives the same matches, every read of it checked.
    static const bool jit = qEnvironmentVariableIsEmpty("PELVORA_REGEX_NO_JIT");
    if (jit && pcre2_jit_compile_16(d->code, PCRE2_JIT_COMPLETE) == 0)
        pcre2_jit_stack_assign_16(d->mctx, threadJitStack, nullptr);
}

std::shared_ptr<const Regex> Regex::cached(const QString& pattern)
{
    // One cache for every thread: a compiled pattern (and its machine code) is only read while it matches, so the
    // chapter work's threads share what one of them compiled instead of each compiling it again.
    constexpr qsizetype kCapacity = 64;
    // Never destroyed: a thread still running at exit may ask for a pattern after static objects are gone.
    static QMutex* const mutex = new QMutex;
    static auto* const cache = new QHash<QString, std::shared_ptr<const Regex>>;
    {
        QMutexLocker lock(mutex);
        auto it = cache->constFind(pattern);
        if (it != cache->constEnd())
            return it.value();
    }
    auto re = std::make_shared<const Regex>(pattern); // compiled outside the lock
    QMutexLocker lock(mutex);
    auto it = cache->constFind(pattern);
    if (it != cache->constEnd())
        return it.value(); // another thread was first
    if (cache->size() >= kCapacity)
        cache->clear();
    cache->insert(pattern, re);
    return re;
}

Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

bool Regex::isValid() const
{
    return d->code != nullptr;
}

QString Regex::pattern() const
{
    return d->pattern;
}

QString Regex::errorString() const
{
    return d->error;
}

Regex::Status Regex::forEachMatch(QStringView text, const std::function<bool(const Match&)>& visit) const
{
    if (!d->code)
        return Status::InvalidPattern;
    // PCRE2 refuses broken UTF-16; a same-length copy with U+FFFD keeps every position.
    QString cleaned;
    QStringView subject = text;
    if (hasBrokenSurrogate(text)) {
        cleaned = text.toString();
        for (qsizetype i = 0; i < cleaned.size(); ++i) {
            const char16_t c = cleaned[i].unicode();
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < cleaned.size() && cleaned[i + 1].isLowSurrogate())
                ++i;
            else if (c >= 0xD800 && c <= 0xDFFF)
                cleaned[i] = QChar(0xFFFD);
        }
        subject = cleaned;
    }

    pcre2_match_data_16* md = pcre2_match_data_create_from_pattern_16(d->code, nullptr);
    if (!md)
        return Status::LimitReached;
    // The thread's processor time is a system call here, too dear for every match of a pattern that matches every
    // tag. The coarse monotonic clock is a memory read; a run asks for its processor time only after that much has
    // passed, once per tick, counting the time before its first question as spent.
    const qint64 wallStarted = coarseMs();
    qint64 lastTick = wallStarted;
    qint64 cpuStarted = -1;
    const auto budgetSpent = [&] {
        const qint64 now = coarseMs();
        if (now - wallStarted < kProbeAfterMs || now == lastTick)
            return false;
        lastTick = now;
        const qint64 cpu = threadCpuMs();
        if (cpuStarted < 0)
            cpuStarted = cpu - (now - wallStarted);
        return cpu - cpuStarted > kRunBudgetMs;
    };
    const PCRE2_SIZE length = static_cast<PCRE2_SIZE>(subject.size());
    PCRE2_SIZE offset = 0;
    Status status = Status::Ok;
    Match m;
    m.subject = text;
    m.offsets.resize(2 * (d->groups + 1));
    while (offset <= length) {
        int rc = pcre2_match_16(d->code, units(subject), length, offset, PCRE2_NO_UTF_CHECK, md, d->mctx);
        if (rc == PCRE2_ERROR_JIT_STACKLIMIT) // deep recursion: the interpreter keeps its frames on the heap
            rc =
                pcre2_match_16(d->code, units(subject), length, offset, PCRE2_NO_UTF_CHECK | PCRE2_NO_JIT, md, d->mctx);
        if (rc == PCRE2_ERROR_NOMATCH)
            break;
        if (rc < 0) {
            status = Status::LimitReached;
            break;
        }
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer_16(md);
        for (int g = 0; g <= d->groups; ++g) {
            const bool set = g < rc && ov[2 * g] != PCRE2_UNSET;
            m.offsets[2 * g] = set ? static_cast<qsizetype>(ov[2 * g]) : -1;
            m.offsets[2 * g + 1] = set ? static_cast<qsizetype>(ov[2 * g + 1]) : -1;
        }
        if (!visit(m))
            break;
        // The attempt that found this match may finish; another one starts only within the run's budget.
        if (ov[1] < length && budgetSpent()) {
            status = Status::LimitReached;
            break;
        }
        PCRE2_SIZE next = ov[1];
        if (ov[1] == ov[0]) { // empty match: move on by one character (a surrogate pair is one)
            if (next >= length)
                break;
            next += (QChar::isHighSurrogate(subject[next].unicode()) && next + 1 < length &&
                     QChar::isLowSurrogate(subject[next + 1].unicode()))
                        ? 2
                        : 1;
        }
        offset = next;
    }
    pcre2_match_data_free_16(md);
    return status;
}

QList<Regex::Match> Regex::matchAll(QStringView text, Status* status) const
{
    QList<Match> out;
    const Status s = forEachMatch(text, [&](const Match& m) {
        out.append(m);
        return true;
    });
    if (s != Status::Ok)
        out.clear();
    if (status)
        *status = s;
    return out;
}

bool Regex::contains(QStringView text, Status* status) const
{
    bool found = false;
    const Status s = forEachMatch(text, [&](const Match&) {
        found = true;
        return false;
    });
    if (status)
        *status = s;
    return found && s == Status::Ok;
}

QString Regex::replace(const QString& text, const QString& replacement, Status* status) const
{
    // A replacement without "$" is the same for every match: skip the expansion.
    if (!replacement.contains(QLatin1Char('$')))
        return replace(
            text, [&](const Match&) { return replacement; }, status);
    return replace(
        text, [&](const Match& m) { return expandReplacement(replacement, m); }, status);
}

QString Regex::replace(const QString& text, const std::function<QString(const Match&)>& replacement,
                       Status* status) const
{
    QString out;
    qsizetype copied = 0;
    bool any = false;
    const Status s = forEachMatch(text, [&](const Match& m) {
        if (!any)
            out.reserve(text.size());
        any = true;
        out.append(QStringView(text).mid(copied, m.start() - copied));
        out.append(replacement(m));
        copied = m.end();
        return true;
    });
    if (status)
        *status = s;
    if (s != Status::Ok || !any)
        return text;
    out.append(QStringView(text).mid(copied));
    return out;
}

QString Regex::expandReplacement(const QString& replacement, const Match& m)
{
    QString out;
    out.reserve(replacement.size() + m.length());
    const qsizetype n = replacement.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = replacement[i];
        if (c != QLatin1Char('$') || i + 1 >= n) {
            out.append(c);
            continue;
        }
        const QChar next = replacement[i + 1];
        if (next == QLatin1Char('$')) {
            out.append(QLatin1Char('$'));
            ++i;
        } else if (next == QLatin1Char('&')) {
            out.append(m.capturedView());
            ++i;
        } else if (next == QLatin1Char('`')) {
            out.append(m.subject.left(m.start()));
            ++i;
        } else if (next == QLatin1Char('\'')) {
            out.append(m.subject.mid(m.end()));
            ++i;
        } else if (next >= QLatin1Char('1') && next <= QLatin1Char('9') && next.digitValue() < m.groupCount()) {
            out.append(m.capturedView(next.digitValue()));
            ++i;
        } else {
            out.append(c);
        }
    }
    return out;
}

} // namespace core
