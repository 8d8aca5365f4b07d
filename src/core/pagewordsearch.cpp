#include "core/pagewordsearch.h"

#include "core/charactercount.h"
#include "core/charsetdecision.h"
#include "core/platform/charset.h"

#include <QList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace core {

namespace {

// Whether the bytes hold one of the needles (each of two bytes or more). One pass for all of them, sixteen places at
// a time: a place is compared whole only where a needle's first and last bytes both stand, so a page is read about as
// fast as the memory gives it, where a search per needle (memmem) reads it once per needle and more slowly.
bool holdsAny(const char* p, qsizetype n, std::initializer_list<const QByteArray*> needles)
{
#if defined(__SSE2__)
    struct Needle
    {
        const char* bytes;
        qsizetype size;
        __m128i first, last;
    };
    Needle list[4];
    int count = 0;
    qsizetype longest = 0;
    for (const QByteArray* needle : needles) {
        if (needle->size() < 2 || count == 4)
            return std::any_of(needles.begin(), needles.end(), [&](const QByteArray* w) {
                return ::memmem(p, size_t(qMax<qsizetype>(0, n)), w->constData(), size_t(w->size())) != nullptr;
            });
        list[count++] = {needle->constData(), needle->size(), _mm_set1_epi8(needle->at(0)),
                         _mm_set1_epi8(needle->at(needle->size() - 1))};
        longest = qMax(longest, needle->size());
    }
    qsizetype i = 0;
    // Every needle's last byte is read within the page: the blocks stop where the longest would run past its end.
    for (; i + 16 + longest - 1 <= n; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        for (int k = 0; k < count; ++k) {
            const Needle& w = list[k];
            const __m128i end = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + w.size - 1));
            unsigned mask =
                unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(block, w.first), _mm_cmpeq_epi8(end, w.last))));
            while (mask) {
                const int bit = __builtin_ctz(mask);
                if (std::memcmp(p + i + bit + 1, w.bytes + 1, size_t(w.size - 2)) == 0)
                    return true;
                mask &= mask - 1;
            }
        }
    }
    // The rest, too short for a block of the longest needle.
    for (int k = 0; k < count; ++k)
        if (i < n && ::memmem(p + i, size_t(n - i), list[k].bytes, size_t(list[k].size)))
            return true;
    return false;
#else
    for (const QByteArray* w : needles)
        if (::memmem(p, size_t(qMax<qsizetype>(0, n)), w->constData(), size_t(w->size())))
            return true;
    return false;
#endif
}

bool holds(const char* data, qsizetype size, const QByteArray& what)
{
    return holdsAny(data, size, {&what});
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

bool PageWordSearch::referenceMayHold(const char* p, qsizetype n, bool utf16) const
{
    // A reference is ASCII: "&", a name or number, ";". The units after each "&" are read as far as one can reach.
    // Where no name can stand for a character of the word, only a numbered reference ("&#") is read: the names that
    // fill most pages ("&nbsp;") are passed over at a glance.
    constexpr qsizetype kReach = 64;
    const qsizetype step = utf16 ? 2 : 1;
    char16_t units[kReach];
    for (const char* amp = p; (amp = static_cast<const char*>(std::memchr(amp, '&', size_t(p + n - amp)))); ++amp) {
        if (utf16 && ((amp - p) % 2 != 0 || amp + 1 >= p + n || amp[1] != 0))
            continue;
        if (!named_ && (amp + step >= p + n || amp[step] != '#'))
            continue;
        qsizetype k = 0;
        for (const char* q = amp; k < kReach && q + step <= p + n; q += step) {
            const uchar c = uchar(*q);
            if (c >= 0x80 || (utf16 && q[1] != 0))
                break;
            units[k++] = c;
        }
        const Reference r = ReferenceAt(QStringView(units, k), 0);
        for (int i = 0; i < r.count; ++i)
            if (std::binary_search(characters_.cbegin(), characters_.cend(), r.chars[i]))
                return true;
    }
    return false;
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
        return !utf16Tells_ || holds(p + 2, n - 2, utf16_) || referenceMayHold(p + 2, n - 2, true);
    if (n >= 3 && uchar(p[0]) == 0xEF && uchar(p[1]) == 0xBB && uchar(p[2]) == 0xBF)
        return !utf8Tells_ || holds(p + 3, n - 3, utf8_) || referenceMayHold(p + 3, n - 3, false);
    if (n >= 2 && uchar(p[0]) == 0xFE && uchar(p[1]) == 0xFF)
        return true; // UTF-16 BE, a foreign page: not screened
    if (!gbTells_ || !utf8Tells_)
        return true;
    if ((utf8_ != gb_ ? holdsAny(p, n, {&gb_, &utf8_}) : holds(p, n, gb_)) || referenceMayHold(p, n, false))
        return true;
    // A foreign page that declares another charset (Big5) is read in it: not screened.
    const QByteArray declared = charset::iconvName(CharsetDecision::declaredCharset(page));
    return !declared.isEmpty() && declared != "GB18030" && declared != "UTF-8" && !declared.startsWith("UTF-16");
}

bool PageWordSearch::readFile(const QByteArray& nativePath, QByteArray& bytes)
{
    return readFileAt(AT_FDCWD, nativePath.constData(), bytes);
}

bool PageWordSearch::readFileAt(int folder, const char* name, QByteArray& bytes)
{
    bytes.resize(0);
    // Not blocking on a pipe that happens to bear a page's name: it is no page and is left alone.
    const int fd = ::openat(folder, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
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
    ::close(fd);
    bytes.resize(used);
    return true;
}

} // namespace core
