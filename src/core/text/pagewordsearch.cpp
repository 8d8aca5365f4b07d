#include "core/text/pagewordsearch.h"

#include "core/text/charactercount.h"
#include "core/text/charsetdecision.h"
#include "core/text/charset.h"

#include <QList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace core {

namespace {

// Calls `candidate(k, at)` for places of the bytes where needle k (of two bytes or more) may begin: where its first
// and last bytes both stand, sixteen places at a time (one at a time near the end), so a page is read once for all
// the needles, about as fast as the memory gives it. Returns true at the first candidate that answers true.
template <typename Candidate>
bool scanFor(const char* p, qsizetype n, const QByteArray* const* needles, int count, Candidate&& candidate)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    constexpr int kMost = 4;
    __m128i first[kMost], last[kMost];
    qsizetype longest = 0;
    for (int k = 0; k < count && k < kMost; ++k) {
        first[k] = _mm_set1_epi8(needles[k]->front());
        last[k] = _mm_set1_epi8(needles[k]->back());
        longest = qMax(longest, needles[k]->size());
    }
    // Every needle's last byte is read within the page: the blocks stop where the longest would run past its end.
    for (; count <= kMost && i + 16 + longest - 1 <= n; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        for (int k = 0; k < count; ++k) {
            const __m128i end = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + needles[k]->size() - 1));
            unsigned mask = unsigned(
                _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(block, first[k]), _mm_cmpeq_epi8(end, last[k]))));
            for (; mask; mask &= mask - 1)
                if (candidate(k, i + __builtin_ctz(mask)))
                    return true;
        }
    }
#endif
    for (; i < n; ++i)
        for (int k = 0; k < count; ++k) {
            const qsizetype size = needles[k]->size();
            if (i + size <= n && p[i] == needles[k]->front() && p[i + size - 1] == needles[k]->back() &&
                candidate(k, i))
                return true;
        }
    return false;
}

// Whether a named reference can stand for the character: HTML's names stand for Latin, Greek, Cyrillic, symbols and
// punctuation (all below U+2B00), a few ligatures and variation selectors (U+FB00 to U+FE00) and mathematical letters
// (U+1D49C to U+1D56B); no name stands for a Chinese character, kana or hangul. A numbered reference can stand for
// any character.
bool namedMayGive(char32_t c)
{
    return c < 0x2B00 || c >= 0xFB00;
}

} // namespace

PageWordSearch::PageWordSearch(const QString& word) : word_(word)
{
    // A replacement character stands for any bad byte of a page; the euro sign is also what a lone 0x80 of a GB
    // page reads as (code page 936), besides its GB18030 code A2 E3.
    const bool replacement = word.contains(QChar(0xFFFD));
    bool encoded = true;
    gb_ = charset::encode(word, QStringLiteral("GB18030"), charset::Unencodable::Fail, &encoded);
    gbTells_ = encoded && !replacement && !word.contains(QChar(0x20AC)) && charset::fromGbk(gb_) == word;
    utf8_ = word.toUtf8();
    utf8Tells_ = !replacement && QString::fromUtf8(utf8_) == word;
    utf16_.resize(word.size() * 2);
    for (qsizetype i = 0; i < word.size(); ++i) {
        const char16_t u = word[i].unicode();
        utf16_[2 * i] = char(u & 0xFF);
        utf16_[2 * i + 1] = char(u >> 8);
    }
    utf16Tells_ = !replacement;
    for (char32_t c : word.toUcs4()) {
        characters_.push_back(c);
        named_ = named_ || namedMayGive(c);
    }
    std::sort(characters_.begin(), characters_.end());
}

bool PageWordSearch::referenceGives(const char* amp, const char* end, bool utf16) const
{
    // A reference is ASCII: "&", a name or number, ";". The units after the "&" are read as far as one can reach.
    constexpr qsizetype kReach = 64;
    const qsizetype step = utf16 ? 2 : 1;
    char16_t units[kReach];
    qsizetype k = 0;
    for (const char* q = amp; k < kReach && q + step <= end; q += step) {
        const uchar c = uchar(*q);
        if (c >= 0x80 || (utf16 && q[1] != 0))
            break;
        units[k++] = c;
    }
    const Reference r = ReferenceAt(QStringView(units, k), 0);
    for (int i = 0; i < r.count; ++i)
        if (std::binary_search(characters_.cbegin(), characters_.cend(), r.chars[i]))
            return true;
    return false;
}

bool PageWordSearch::referenceMayHold(const char* p, qsizetype n, bool utf16) const
{
    for (const char* amp = p; (amp = static_cast<const char*>(std::memchr(amp, '&', size_t(p + n - amp)))); ++amp) {
        if (utf16 && ((amp - p) % 2 != 0 || amp + 1 >= p + n || amp[1] != 0))
            continue;
        if (referenceGives(amp, p + n, utf16))
            return true;
    }
    return false;
}

bool PageWordSearch::formMayHold(const char* p, qsizetype n, const QByteArray& word, const QByteArray* other,
                                 bool utf16) const
{
    // Where a name can stand for a character of the word, every "&" is read: the word's bytes are looked for first.
    // Where none can (a Chinese word), only a numbered reference can spell one: "&#" is looked for in the same pass
    // as the word, and the names that fill most pages ("&nbsp;") cost nothing.
    static const QByteArray kNumbered("&#"), kNumbered16("&\0#\0", 4);
    const QByteArray* needles[3] = {&word, other, named_ ? nullptr : utf16 ? &kNumbered16 : &kNumbered};
    int count = 0;
    for (const QByteArray* needle : needles)
        if (needle)
            needles[count++] = needle;
    const int words = other ? 2 : 1;
    if (std::any_of(needles, needles + count, [](const QByteArray* w) { return w->size() < 2; })) {
        for (int k = 0; k < words; ++k)
            if (::memmem(p, size_t(n), needles[k]->constData(), size_t(needles[k]->size())))
                return true;
        return referenceMayHold(p, n, utf16);
    }
    const bool found = scanFor(p, n, needles, count, [&](int k, qsizetype at) {
        const QByteArray& w = *needles[k];
        if (k < words)
            return std::memcmp(p + at + 1, w.constData() + 1, size_t(w.size() - 2)) == 0;
        return (!utf16 || (at % 2 == 0 && p[at + 2] == '#')) && referenceGives(p + at, p + n, utf16);
    });
    return found || (named_ && referenceMayHold(p, n, utf16));
}

bool PageWordSearch::mayHold(const QByteArray& page) const
{
    if (word_.isEmpty())
        return true;
    const char* p = page.constData();
    const qsizetype n = page.size();
    // The byte-order marks decide the form alone; any other page is GBK or UTF-8 by what it declares or holds, and
    // either form's bytes of the word let it through.
    if (n >= 2 && uchar(p[0]) == 0xFF && uchar(p[1]) == 0xFE)
        return !utf16Tells_ || formMayHold(p + 2, n - 2, utf16_, nullptr, true);
    if (n >= 3 && uchar(p[0]) == 0xEF && uchar(p[1]) == 0xBB && uchar(p[2]) == 0xBF)
        return !utf8Tells_ || formMayHold(p + 3, n - 3, utf8_, nullptr, false);
    if (n >= 2 && uchar(p[0]) == 0xFE && uchar(p[1]) == 0xFF)
        return true; // UTF-16 BE, a foreign page: not screened
    if (!gbTells_ || !utf8Tells_)
        return true;
    if (formMayHold(p, n, gb_, utf8_ != gb_ ? &utf8_ : nullptr, false))
        return true;
    // A foreign page that declares another charset (Big5) is read in it: not screened.
    const QByteArray declared = charset::iconvName(CharsetDecision::declaredCharset(page));
    return !declared.isEmpty() && declared != "GB18030" && declared != "UTF-8" && !declared.startsWith("UTF-16");
}

bool PageWordSearch::readFile(const QByteArray& nativePath, QByteArray& bytes, unsigned* mode, int* open)
{
    return readFileAt(AT_FDCWD, nativePath.constData(), bytes, mode, open);
}

bool PageWordSearch::readFileAt(int folder, const char* name, QByteArray& bytes, unsigned* mode, int* open)
{
    bytes.resize(0);
    if (open)
        *open = -1;
    // Not blocking on a pipe that happens to bear a page's name: it is no page and is left alone.
    const int fd = ::openat(folder, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    if (mode)
        *mode = unsigned(st.st_mode);
    qsizetype used = 0;
    // One more than the size: a file that grew meanwhile fills it and is read on; one that did not comes whole in one
    // read, which stops at its size, and no further read is asked to find its end.
    const qsizetype size = qsizetype(st.st_size);
    bytes.resize(size + 1);
    for (;;) {
        if (used == bytes.size())
            bytes.resize(bytes.size() * 2);
        const qsizetype room = bytes.size() - used;
        const ssize_t got = ::read(fd, bytes.data() + used, size_t(room));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ::close(fd);
            bytes.resize(0);
            return false;
        }
        used += got;
        if (got == 0 || (got < room && used == size))
            break;
    }
    if (open)
        *open = fd;
    else
        ::close(fd);
    bytes.resize(used);
    return true;
}

} // namespace core
