#include "core/pagewordsearch.h"

#include "core/charactercount.h"
#include "core/charsetdecision.h"
#include "core/platform/charset.h"

#include <QList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

namespace {

bool holds(const char* data, qsizetype size, const QByteArray& what)
{
    return ::memmem(data, size_t(qMax<qsizetype>(0, size)), what.constData(), size_t(what.size())) != nullptr;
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
    for (char32_t c : word.toUcs4())
        characters_.push_back(c);
    std::sort(characters_.begin(), characters_.end());
}

bool PageWordSearch::referenceMayHold(const char* p, qsizetype n, bool utf16) const
{
    // A reference is ASCII: "&", a name or number, ";". The units after each "&" are read as far as one can reach.
    constexpr qsizetype kReach = 64;
    const qsizetype step = utf16 ? 2 : 1;
    char16_t units[kReach];
    for (const char* amp = p; (amp = static_cast<const char*>(std::memchr(amp, '&', size_t(p + n - amp)))); ++amp) {
        if (utf16 && ((amp - p) % 2 != 0 || amp + 1 >= p + n || amp[1] != 0))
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
    if (holds(p, n, gb_) || (utf8_ != gb_ && holds(p, n, utf8_)) || referenceMayHold(p, n, false))
        return true;
    // A foreign page that declares another charset (Big5) is read in it: not screened.
    const QByteArray declared = charset::iconvName(CharsetDecision::declaredCharset(page));
    return !declared.isEmpty() && declared != "GB18030" && declared != "UTF-8" && !declared.startsWith("UTF-16");
}

bool PageWordSearch::readFile(const QByteArray& nativePath, QByteArray& bytes)
{
    bytes.resize(0);
    // Not blocking on a pipe that happens to bear a page's name: it is no page and is left alone.
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    qsizetype used = 0;
    bytes.resize(qsizetype(st.st_size) + 1); // one more: the end of a file that grew meanwhile is seen at once
    for (;;) {
        if (used == bytes.size())
            bytes.resize(bytes.size() * 2);
        const ssize_t got = ::read(fd, bytes.data() + used, size_t(bytes.size() - used));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ::close(fd);
            bytes.resize(0);
            return false;
        }
        if (got == 0)
            break;
        used += got;
    }
    ::close(fd);
    bytes.resize(used);
    return true;
}

} // namespace core
