#include "core/text/charset.h"

#include "core/tasks/runaside.h"

#include <QStringDecoder>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <vector>

namespace core::charset {

namespace {

// Conversion descriptors are opened once per thread and pair of charsets and reused: opening one makes glibc load
// and unload the charset's module, which costs more than decoding a chapter. Each use starts from the initial
// shift state.
class Converter
{
public:
    Converter(const char* to, const char* from) : cd_(lookup(to, from, owned_))
    {
        if (valid())
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    ~Converter()
    {
        if (owned_ && valid())
            iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool valid() const { return cd_ != invalid(); }
    iconv_t get() const { return cd_; }

private:
    static iconv_t invalid() { return reinterpret_cast<iconv_t>(-1); }

    struct Cache
    {
        struct Entry
        {
            QByteArray key;
            iconv_t cd;
        };
        std::vector<Entry> entries;
        ~Cache()
        {
            for (const Entry& e : entries)
                if (e.cd != invalid())
                    iconv_close(e.cd);
        }
    };

    // Pages name charsets freely; past this many pairs a descriptor lives for one call only.
    static constexpr std::size_t kCacheSize = 32;

    static iconv_t lookup(const char* to, const char* from, bool& owned)
    {
        thread_local Cache cache;
        QByteArray key(to);
        key += '\0';
        key += from;
        for (const Cache::Entry& e : cache.entries)
            if (e.key == key)
                return e.cd;
        // Names that iconv does not know are remembered too, so asking again costs nothing.
        const iconv_t cd = iconv_open(to, from);
        owned = cache.entries.size() >= kCacheSize;
        if (!owned)
            cache.entries.push_back({key, cd});
        return cd;
    }

    bool owned_ = false;
    iconv_t cd_;
};

bool isGbFamily(const QByteArray& upper)
{
    return upper == "GB2312" || upper == "GBK" || upper == "X-GBK" || upper == "CP936" || upper == "MS936" ||
           upper == "WINDOWS-936" || upper == "GB18030" || upper == "EUC-CN" || upper == "X-EUC-CN" ||
           upper == "CSGB2312" || upper == "GB-2312" || upper == "GB2312-80" || upper == "GB2312-1980";
}

bool isUtf8(const QByteArray& upper)
{
    return upper == "UTF-8" || upper == "UTF8";
}

constexpr int kFirstLead = 0x81;
constexpr int kFirstTrail = 0x40;
constexpr int kTrails = 0xFF - kFirstTrail; // 0x40..0xFE, 0x7F included so a code indexes directly

bool isGbTrail(uchar b)
{
    return b >= kFirstTrail && b <= 0xFE && b != 0x7F;
}

// What a charset's decoder gives for each two-byte code of one lead byte, into row[trail - 0x40] (0: no single
// character). One iconv call reads the whole row; a pair it refuses is skipped, and a row that does not come out
// one unit per pair is read again pair by pair.
void readGbRow(iconv_t cd, int lead, char16_t* row)
{
    char pairs[2 * kTrails];
    int count = 0;
    int trailOf[kTrails];
    for (int trail = kFirstTrail; trail <= 0xFE; ++trail) {
        if (!isGbTrail(uchar(trail)))
            continue;
        pairs[2 * count] = char(lead);
        pairs[2 * count + 1] = char(trail);
        trailOf[count++] = trail;
    }
    char16_t units[kTrails];
    int at = 0; // pair being read
    bool aligned = true;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    while (at < count && aligned) {
        char* src = pairs + 2 * at;
        size_t srcLeft = size_t(2 * (count - at));
        char* dst = reinterpret_cast<char*>(units);
        size_t dstLeft = sizeof(units);
        const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        const int read = int(src - (pairs + 2 * at));
        const int made = int(dst - reinterpret_cast<char*>(units)) / 2;
        if (read % 2 != 0 || read / 2 != made) {
            aligned = false;
            break;
        }
        for (int k = 0; k < made; ++k)
            row[trailOf[at + k] - kFirstTrail] = units[k];
        at += made;
        if (r != size_t(-1))
            break;
        if ((errno != EILSEQ && errno != EINVAL) || at >= count) {
            aligned = false;
            break;
        }
        row[trailOf[at] - kFirstTrail] = 0; // no character: skipped
        ++at;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    if (aligned)
        return;
    for (int k = 0; k < count; ++k) {
        char in[2] = {char(lead), char(trailOf[k])};
        char16_t out[2] = {0, 0};
        char* src = in;
        char* dst = reinterpret_cast<char*>(out);
        size_t srcLeft = 2, dstLeft = sizeof(out);
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const bool one =
            iconv(cd, &src, &srcLeft, &dst, &dstLeft) != size_t(-1) && srcLeft == 0 && dstLeft == sizeof(out) - 2;
        row[trailOf[k] - kFirstTrail] = one ? out[0] : 0;
    }
}

// The two-byte codes of GB18030 (GBK's range) as one table, filled once from iconv itself: a contents page of
// tens of thousands of links decodes several times faster through it than through iconv, with the same result.
// A zero entry is a pair iconv does not read as one character.
class GbPairs
{
public:
    static const GbPairs& get()
    {
        static const GbPairs pairs;
        return pairs;
    }
    // Indexed by both bytes as they stand, so a pair is one look-up: 0 also for a byte that is no lead or no trail.
    char16_t at(uchar lead, uchar trail) const { return table_[size_t(lead) << 8 | trail]; }

private:
    GbPairs() : table_(0x10000, 0)
    {
        Converter conv("UTF-16LE", "GB18030");
        if (!conv.valid())
            return;
        char16_t row[kTrails];
        for (int lead = kFirstLead; lead <= 0xFE; ++lead) {
            std::fill(std::begin(row), std::end(row), char16_t(0));
            readGbRow(conv.get(), lead, row);
            for (int trail = kFirstTrail; trail <= 0xFE; ++trail)
                table_[size_t(lead) << 8 | size_t(trail)] = isGbTrail(uchar(trail)) ? row[trail - kFirstTrail] : 0;
        }
    }

    std::vector<char16_t> table_;
};

// GBK's code of each character of the Basic Multilingual Plane that has one of two bytes, the way iconv writes it:
// a chapter page is written several times faster through it. Filled once from GBK's own table, each entry
// confirmed by iconv's writer. A zero entry is a character GBK lacks (strict GBK has nothing but ASCII and these
// two-byte codes), known without asking iconv, so a page of text GBK lacks is written as fast as one it holds; only
// the few characters iconv would write otherwise than its reader reads them are left to iconv.
class GbkCodes
{
public:
    static const GbkCodes& get()
    {
        static const GbkCodes codes;
        return codes;
    }
    quint16 of(char16_t c) const { return table_[c]; }
    const quint16* table() const { return table_.data(); }
    bool askIconv(char16_t c) const { return askIconv_[c]; }

private:
    GbkCodes() : table_(0x10000, 0), askIconv_(0x10000, false)
    {
        Converter reader("UTF-16LE", "GBK");
        Converter writer("GBK", "UTF-16LE");
        if (!reader.valid() || !writer.valid())
            return;
        std::vector<char16_t> row(kTrails);
        std::vector<bool> twice(0x10000, false);
        for (int lead = kFirstLead; lead <= 0xFE; ++lead) {
            std::fill(row.begin(), row.end(), 0);
            readGbRow(reader.get(), lead, row.data());
            for (int t = 0; t < kTrails; ++t) {
                const char16_t c = row[t];
                if (c < 0x80 || (c >= 0xD800 && c <= 0xDFFF))
                    continue;
                if (table_[c] != 0)
                    twice[c] = true; // two codes read as this character: iconv's writer picks
                else
                    table_[c] = quint16(lead << 8 | (t + kFirstTrail));
            }
        }
        // The writer's own answer for every character found, in one call: any difference goes back to iconv.
        std::vector<char16_t> chars;
        for (int c = 0x80; c < 0x10000; ++c) {
            if (twice[c]) {
                table_[c] = 0;
                askIconv_[c] = true;
            } else if (table_[c] != 0) {
                chars.push_back(char16_t(c));
            }
        }
        std::vector<char> bytes(chars.size() * 2 + 16);
        char* src = reinterpret_cast<char*>(chars.data());
        size_t srcLeft = chars.size() * 2;
        char* dst = bytes.data();
        size_t dstLeft = bytes.size();
        iconv(writer.get(), nullptr, nullptr, nullptr, nullptr);
        const bool whole = iconv(writer.get(), &src, &srcLeft, &dst, &dstLeft) != size_t(-1) && srcLeft == 0 &&
                           size_t(dst - bytes.data()) == chars.size() * 2;
        for (size_t k = 0; k < chars.size(); ++k) {
            const quint16 written = whole ? quint16(uchar(bytes[2 * k]) << 8 | uchar(bytes[2 * k + 1])) : 0;
            if (written != table_[chars[k]]) {
                table_[chars[k]] = 0;
                askIconv_[chars[k]] = true;
            }
        }
    }

    std::vector<quint16> table_;
    std::vector<bool> askIconv_;
};

// Whether the eight bytes at p are all ASCII.
bool asciiEight(const uchar* p)
{
    quint64 w;
    std::memcpy(&w, p, sizeof w);
    return (w & 0x8080808080808080ull) == 0;
}

// Decodes [from, to) of GB18030 text of ASCII and two-byte codes only into dst, which has room for it; the units
// written, or -1 for anything else (a four-byte code, a bad or cut sequence, the lone euro byte), which iconv then
// reads. With no dst it only counts.
template <bool kWrite>
qsizetype decodeGbRunAs(const GbPairs& pairs, const uchar* p, const uchar* end, char16_t* dst)
{
    qsizetype units = 0;
    while (p < end) {
        const uchar b = *p;
        if (b >= 0x80) {
            if (p + 1 >= end)
                return -1;
            const char16_t c = pairs.at(b, p[1]);
            if (c == 0)
                return -1;
            if constexpr (kWrite)
                dst[units] = c;
            ++units;
            p += 2;
            continue;
        }
        // A run of ASCII (markup, line breaks, references) eight bytes at a time.
        while (end - p >= 8 && asciiEight(p)) {
            if constexpr (kWrite) {
                for (int k = 0; k < 8; ++k)
                    dst[units + k] = p[k];
            }
            units += 8;
            p += 8;
        }
        if (p < end && *p < 0x80) {
            if constexpr (kWrite)
                dst[units] = *p;
            ++units;
            ++p;
        }
    }
    return units;
}

qsizetype decodeGbRun(const GbPairs& pairs, const uchar* p, const uchar* end, char16_t* dst)
{
    return dst ? decodeGbRunAs<true>(pairs, p, end, dst) : decodeGbRunAs<false>(pairs, p, end, nullptr);
}

// The first place at or after `at` where a character starts whatever came before: the text's start or end, or just
// past a byte below 0x40, which is always a character of its own (a lead byte is 0x81 or above, a trail byte 0x40 or
// above). A text with a four-byte code fails wherever it is cut, as it does whole.
qsizetype gbCharacterStart(const uchar* p, qsizetype size, qsizetype at)
{
    if (at <= 0)
        return 0;
    while (at < size && p[at - 1] >= 0x40)
        ++at;
    return qMin(at, size);
}

bool decodeGbPairs(const char* src, size_t size, QString& out)
{
    const GbPairs& pairs = GbPairs::get();
    const auto* p = reinterpret_cast<const uchar*>(src);
    // A long page (a contents page of thousands of chapters) is decoded in blocks on several threads at once: the
    // units of each block are counted first, so each is then written straight to its place in the one result.
    constexpr qsizetype kBlock = 64 * 1024;
    const qsizetype n = qsizetype(size);
    if (n < 4 * kBlock) {
        out.resize(n);
        const qsizetype units = decodeGbRun(pairs, p, p + n, reinterpret_cast<char16_t*>(out.data()));
        if (units < 0)
            return false;
        out.resize(units);
        return true;
    }
    const qsizetype blocks = (n + kBlock - 1) / kBlock;
    std::vector<qsizetype> starts(size_t(blocks) + 1);
    for (qsizetype j = 0; j <= blocks; ++j) {
        // A start found past this block's nominal start is this block's too: no stretch is searched twice.
        const qsizetype nominal = qMin(n, j * kBlock);
        starts[size_t(j)] =
            j > 0 && starts[size_t(j) - 1] >= nominal ? starts[size_t(j) - 1] : gbCharacterStart(p, n, nominal);
    }
    std::vector<qsizetype> offsets(size_t(blocks) + 1, 0);
    std::atomic<bool> failed{false};
    // Each block is taken by the range its nominal start lies in, whatever the ranges are.
    const auto eachBlock = [&](qsizetype from, qsizetype to, const auto& block) {
        for (qsizetype j = (from + kBlock - 1) / kBlock; j * kBlock < to && j < blocks && !failed; ++j)
            block(j);
    };
    core::runInRanges(n, [&](qsizetype from, qsizetype to) {
        eachBlock(from, to, [&](qsizetype j) {
            const qsizetype units = decodeGbRun(pairs, p + starts[size_t(j)], p + starts[size_t(j) + 1], nullptr);
            if (units < 0)
                failed = true;
            offsets[size_t(j) + 1] = units;
        });
    });
    if (failed)
        return false;
    for (qsizetype j = 0; j < blocks; ++j)
        offsets[size_t(j) + 1] += offsets[size_t(j)];
    out.resize(offsets.back());
    char16_t* const dst = reinterpret_cast<char16_t*>(out.data());
    core::runInRanges(n, [&](qsizetype from, qsizetype to) {
        eachBlock(from, to, [&](qsizetype j) {
            if (decodeGbRun(pairs, p + starts[size_t(j)], p + starts[size_t(j) + 1], dst + offsets[size_t(j)]) < 0)
                failed = true;
        });
    });
    return !failed;
}

// The first byte of a UTF-8 sequence: how many bytes follow it and the range its second byte must lie in (as the
// encoding standard reads it: no overlong forms, no surrogates, nothing past U+10FFFF); 0 following for a byte that
// starts none.
struct Utf8Lead
{
    int following = 0;
    uchar low = 0x80;
    uchar high = 0xBF;
};

Utf8Lead utf8Lead(uchar b)
{
    if (b >= 0xC2 && b <= 0xDF)
        return {1, 0x80, 0xBF};
    if (b >= 0xE0 && b <= 0xEF)
        return {2, uchar(b == 0xE0 ? 0xA0 : 0x80), uchar(b == 0xED ? 0x9F : 0xBF)};
    if (b >= 0xF0 && b <= 0xF4)
        return {3, uchar(b == 0xF0 ? 0x90 : 0x80), uchar(b == 0xF4 ? 0x8F : 0xBF)};
    return {};
}

// The sequence starting at p[i]: its length when whole (`whole` true), else the length of its broken start (at least
// one byte; the byte that broke it starts the next sequence).
qsizetype utf8Sequence(const uchar* p, qsizetype n, qsizetype i, bool& whole)
{
    const Utf8Lead lead = utf8Lead(p[i]);
    whole = false;
    if (lead.following == 0)
        return 1;
    qsizetype j = i + 1;
    uchar low = lead.low, high = lead.high;
    for (int k = 0; k < lead.following; ++k, ++j) {
        if (j >= n || p[j] < low || p[j] > high)
            return j - i;
        low = 0x80;
        high = 0xBF;
    }
    whole = true;
    return j - i;
}

// ASCII bytes from p[i] on, eight at a time where they can be.
qsizetype skipAscii(const uchar* p, qsizetype n, qsizetype i)
{
    while (i + 8 <= n) {
        quint64 word;
        std::memcpy(&word, p + i, 8);
        if (word & 0x8080808080808080ULL)
            break;
        i += 8;
    }
    while (i < n && p[i] < 0x80)
        ++i;
    return i;
}

// UTF-8 as browsers read it: one U+FFFD for each broken sequence (its longest start that could have been whole).
QString decodeUtf8(const uchar* p, qsizetype n, qsizetype& broken)
{
    // No byte makes more than one unit (four bytes make two), so n units hold the text.
    QString out;
    out.resize(n);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    qsizetype used = 0;
    broken = 0;
    for (qsizetype i = 0; i < n;) {
        if (p[i] < 0x80) {
            dst[used++] = p[i++];
            continue;
        }
        bool whole = false;
        const qsizetype len = utf8Sequence(p, n, i, whole);
        if (!whole) {
            dst[used++] = 0xFFFD;
            ++broken;
            i += len;
            continue;
        }
        char32_t cp = p[i] & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
        for (qsizetype k = 1; k < len; ++k)
            cp = (cp << 6) | (p[i + k] & 0x3F);
        if (cp >= 0x10000) {
            dst[used++] = QChar::highSurrogate(cp);
            dst[used++] = QChar::lowSurrogate(cp);
        } else {
            dst[used++] = char16_t(cp);
        }
        i += len;
    }
    out.resize(used);
    return out;
}

// UTF-16LE code units, every one kept; an odd trailing byte becomes U+FFFD.
QString utf16LeUnits(const uchar* p, qsizetype size)
{
    const qsizetype units = size / 2;
    QString out;
    out.resize(units);
    for (qsizetype i = 0; i < units; ++i)
        out[i] = QChar(static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8)));
    if (size % 2)
        out.append(QChar(0xFFFD));
    return out;
}

} // namespace

Utf8Count countUtf8(QByteArrayView bytes, qsizetype stopAfterBroken)
{
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    const qsizetype n = bytes.size();
    Utf8Count c;
    qsizetype i = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while ((i = skipAscii(p, n, i)) < n) {
        bool whole = false;
        const qsizetype length = utf8Sequence(p, n, i, whole);
        i += length;
        if (whole) {
            ++c.good;
            c.wide += length > 2;
        } else if (++c.broken > stopAfterBroken && stopAfterBroken >= 0) {
            c.complete = i >= n;
            break;
        }
    }
    return c;
}

QByteArray iconvName(const QString& label)
{
    QByteArray upper = label.trimmed().toLatin1().toUpper();
    upper.replace('_', '-');
    if (upper.isEmpty())
        return "GB18030";
    if (isGbFamily(upper))
        return "GB18030";
    if (isUtf8(upper))
        return "UTF-8";
    // Big5 as Windows reads it (code page 950: the euro sign and the ETEN extensions).
    if (upper == "BIG5" || upper == "BIG-5" || upper == "X-X-BIG5" || upper == "CN-BIG5" || upper == "CP950")
        return "CP950";
    if (upper == "UNICODE" || upper == "UTF-16")
        return "UTF-16LE";
    return upper;
}

bool isKnown(const QString& label)
{
    const QByteArray name = iconvName(label);
    Converter c("UTF-16LE", name.constData());
    return c.valid();
}

QString decode(const QByteArray& bytes, const QString& label, bool* ok, qsizetype* errors)
{
    const QByteArray name = iconvName(label);
    if (ok)
        *ok = true;
    if (errors)
        *errors = 0;
    if (bytes.isEmpty())
        return {};
    const char* src = bytes.constData();
    size_t srcLeft = static_cast<size_t>(bytes.size());
    if (name == "UTF-8" && srcLeft >= 3 && std::memcmp(src, "\xEF\xBB\xBF", 3) == 0) {
        src += 3;
        srcLeft -= 3;
    } else if ((name == "UTF-16LE" && srcLeft >= 2 && std::memcmp(src, "\xFF\xFE", 2) == 0) ||
               (name == "UTF-16BE" && srcLeft >= 2 && std::memcmp(src, "\xFE\xFF", 2) == 0)) {
        src += 2;
        srcLeft -= 2;
    }
    const bool strictGb18030 = label.trimmed().compare(QLatin1String("gb18030"), Qt::CaseInsensitive) == 0;
    if (name == "UTF-8") {
        const QByteArrayView in(src, static_cast<qsizetype>(srcLeft));
        // Qt's decoder is fast; it gives one U+FFFD for each byte of a broken sequence, so a text with one is read
        // again, one U+FFFD for each broken sequence, as browsers read it. A replacement character the text really
        // holds is written EF BF BD.
        QString text = utf8Text(in);
        if (text.count(QChar(0xFFFD)) == in.count(QByteArrayView("\xEF\xBF\xBD")))
            return text;
        qsizetype broken = 0;
        text = decodeUtf8(reinterpret_cast<const uchar*>(in.data()), in.size(), broken);
        if (errors)
            *errors = broken;
        return text;
    }
    if (name == "UTF-16LE") {
        if (errors)
            *errors = srcLeft % 2;
        // The mark is gone already: a second FF FE is a character.
        return utf16LeUnits(reinterpret_cast<const uchar*>(src), static_cast<qsizetype>(srcLeft));
    }

    Converter conv("UTF-16LE", name.constData());
    if (!conv.valid()) {
        if (ok)
            *ok = false;
        return {};
    }
    if (name == "GB18030") {
        QString text;
        if (decodeGbPairs(src, srcLeft, text))
            return text;
    }
    // UTF-16 seldom needs more units than the input has bytes (plus replacements, at most one per byte); iconv says
    // when it is out of room, and a replacement makes room before it is written.
    QString out;
    out.resize(static_cast<qsizetype>(srcLeft) + 8);
    char* dst = reinterpret_cast<char*>(out.data());
    size_t dstLeft = static_cast<size_t>(out.size()) * 2;
    const auto grow = [&] {
        const size_t used = static_cast<size_t>(dst - reinterpret_cast<char*>(out.data()));
        out.resize(out.size() * 2);
        dst = reinterpret_cast<char*>(out.data()) + used;
        dstLeft = static_cast<size_t>(out.size()) * 2 - used;
    };
    char* in = const_cast<char*>(src);
    while (srcLeft > 0) {
        const size_t r = iconv(conv.get(), &in, &srcLeft, &dst, &dstLeft);
        if (r != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG) {
            grow();
            continue;
        }
        // EILSEQ or EINVAL (truncated at the end): one replacement character, skip one byte, go on. A lone 0x80 in
        // a GB page is the euro sign of code page 936, which GB18030 does not have.
        if (dstLeft < 2)
            grow();
        const char16_t repl = (name == "GB18030" && static_cast<uchar>(*in) == 0x80) ? 0x20AC : 0xFFFD;
        std::memcpy(dst, &repl, 2);
        // Only code page 936 (the gb2312/gbk labels) has that euro byte: in a text read as GB18030 itself it is a
        // broken byte like any other, though it still shows as the euro sign.
        if (errors && (repl == 0xFFFD || strictGb18030))
            ++*errors;
        dst += 2;
        dstLeft -= 2;
        ++in;
        --srcLeft;
        iconv(conv.get(), nullptr, nullptr, nullptr, nullptr); // reset shift state
    }
    out.resize(static_cast<qsizetype>((dst - reinterpret_cast<char*>(out.data())) / 2));
    return out;
}

namespace {

// Bytes written into a buffer that makes room before every write. How much a character takes is known only as it is
// written (two bytes as a rule, up to ten as a numeric entity), so no write relies on a size worked out in advance.
class GrowingBytes
{
public:
    explicit GrowingBytes(qsizetype expected)
        : bytes_(qMax<qsizetype>(expected, 16), Qt::Uninitialized), data_(bytes_.data())
    {}
    // Where the next `count` bytes go; they count once advance() is called.
    char* room(qsizetype count)
    {
        if (bytes_.size() - used_ < count) {
            bytes_.resize(qMax(used_ + count, bytes_.size() + bytes_.size() / 2));
            data_ = bytes_.data();
        }
        return data_ + used_;
    }
    void advance(qsizetype count) { used_ += count; }
    QByteArray take()
    {
        bytes_.resize(used_);
        return std::move(bytes_);
    }

private:
    QByteArray bytes_;
    char* data_;
    qsizetype used_ = 0;
};

// "&#1114111;" at most.
constexpr qsizetype kLongestReference = 10;

// Writes "&#NNNN;" for the code point at `at`, which has room for kLongestReference bytes; the bytes written.
qsizetype writeReference(char* at, char32_t cp)
{
    // "&#" and ";" around at most seven digits: no code point has more.
    char digits[kLongestReference - 3];
    int count = 0;
    do {
        digits[count++] = char('0' + cp % 10);
        cp /= 10;
    } while (cp != 0 && count < int(sizeof digits));
    qsizetype n = 0;
    at[n++] = '&';
    at[n++] = '#';
    while (count > 0)
        at[n++] = digits[--count];
    at[n++] = ';';
    return n;
}

// What stands for a character the charset lacks, as `mode` says; false for Unencodable::Fail (and *ok false).
bool writeUnencodable(QByteArray& out, char32_t cp, Unencodable mode, bool* ok)
{
    if (mode == Unencodable::Fail) {
        if (ok)
            *ok = false;
        return false;
    }
    if (mode == Unencodable::NumericEntity) {
        char reference[kLongestReference];
        out.append(reference, writeReference(reference, cp));
    } else {
        out += '?';
    }
    return true;
}

// The text in the charset iconv knows as `name`, character by character where iconv stops.
QByteArray encodeThrough(const QString& text, const QByteArray& name, Unencodable mode, bool* ok)
{
    Converter conv(name.constData(), "UTF-16LE");
    if (!conv.valid()) {
        if (ok)
            *ok = false;
        return {};
    }
    QByteArray out;
    out.reserve(text.size() * 2);
    char buf[4096];
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    qsizetype pos = 0;
    while (pos < n) {
        char* in = reinterpret_cast<char*>(const_cast<char16_t*>(units + pos));
        size_t inLeft = static_cast<size_t>(n - pos) * 2;
        char* dst = buf;
        size_t dstLeft = sizeof buf;
        const size_t r = iconv(conv.get(), &in, &inLeft, &dst, &dstLeft);
        out.append(buf, dst - buf);
        pos = n - static_cast<qsizetype>(inLeft / 2);
        if (r != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG)
            continue;
        // The character at pos has no code here (or is a lone surrogate).
        char32_t cp = units[pos];
        qsizetype width = 1;
        if (QChar::isHighSurrogate(cp) && pos + 1 < n && QChar::isLowSurrogate(units[pos + 1])) {
            cp = QChar::surrogateToUcs4(units[pos], units[pos + 1]);
            width = 2;
        }
        if (!writeUnencodable(out, cp, mode, ok))
            return out;
        pos += width;
        iconv(conv.get(), nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

} // namespace

QByteArray encode(const QString& text, const QString& label, Unencodable mode, bool* ok)
{
    if (ok)
        *ok = true;
    if (text.isEmpty())
        return {};
    QByteArray name = iconvName(label);
    const QByteArray upper = label.trimmed().toLatin1().toUpper();
    // Writing: GBK proper when asked for gb2312/gbk (what code page 936 holds), not the four-byte GB18030 forms.
    if (name == "GB18030" && upper != "GB18030")
        name = "GBK";
    if (name == "UTF-8")
        return text.toUtf8();
    if (name != "GBK")
        return encodeThrough(text, name, mode, ok);
    // Through the table. GBK as strict readers take it (iconv's GBK reader, Python's gbk codec) is ASCII and two-byte
    // codes with a lead byte 81-FE: iconv's writer also gives the euro sign as code page 936's lone byte 80, which
    // those readers refuse, and GB18030's own two-byte codes (A3 A0, FE 50 …) are no GBK either. Such characters are
    // written as any other character GBK lacks: a reference in markup, "?" in plain text.
    const GbkCodes& codes = GbkCodes::get();
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    GrowingBytes out(n * 2);
    const quint16* table = codes.table();
    for (qsizetype pos = 0; pos < n; ++pos) {
        // ASCII and the table's two-byte codes, with room made once for the rest of the text: four ASCII
        // characters (markup, line breaks, references) at a time.
        char* const start = out.room(2 * (n - pos));
        char* at = start;
        while (pos < n) {
            const char16_t c = units[pos];
            if (c >= 0x80) {
                const quint16 code = table[c];
                if (!code)
                    break;
                at[0] = char(code >> 8);
                at[1] = char(code & 0xFF);
                at += 2;
                ++pos;
                continue;
            }
            for (quint64 four; pos + 4 <= n; pos += 4, at += 4) {
                std::memcpy(&four, units + pos, sizeof four);
                if ((four & 0xFF80FF80FF80FF80ull) != 0)
                    break;
                at[0] = char(units[pos]);
                at[1] = char(units[pos + 1]);
                at[2] = char(units[pos + 2]);
                at[3] = char(units[pos + 3]);
            }
            if (pos < n && units[pos] < 0x80)
                *at++ = char(units[pos++]);
        }
        out.advance(at - start);
        if (pos >= n)
            break;
        const char16_t c = units[pos];
        const qsizetype width =
            QChar::isHighSurrogate(c) && pos + 1 < n && QChar::isLowSurrogate(units[pos + 1]) ? 2 : 1;
        bool fits = true;
        if (width == 1 && codes.askIconv(c)) {
            const QByteArray one = encodeThrough(text.mid(pos, width), name, mode, &fits);
            std::memcpy(out.room(one.size()), one.constData(), size_t(one.size()));
            out.advance(one.size());
        } else if (mode == Unencodable::Fail) { // beyond the plane, a lone surrogate, or a character GBK lacks
            fits = false;
        } else if (mode == Unencodable::NumericEntity) {
            const qsizetype written = writeReference(
                out.room(kLongestReference), width == 2 ? QChar::surrogateToUcs4(c, units[pos + 1]) : char32_t(c));
            out.advance(written);
        } else {
            *out.room(1) = '?';
            out.advance(1);
        }
        if (!fits) {
            if (ok)
                *ok = false;
            return out.take();
        }
        pos += width - 1;
    }
    return out.take();
}

QByteArray toGbk(const QString& text, Unencodable mode, bool* ok)
{
    return encode(text, QStringLiteral("gbk"), mode, ok);
}

QString fromGbk(const QByteArray& bytes)
{
    return decode(bytes, QStringLiteral("gbk"));
}

bool fitsGbk(const QString& text)
{
    bool ok = true;
    encode(text, QStringLiteral("gbk"), Unencodable::Fail, &ok);
    return ok;
}

bool gbkCode(char32_t codePoint, QByteArray* bytes)
{
    const QString s = codePointText(codePoint);
    bool ok = true;
    const QByteArray b = encode(s, QStringLiteral("gbk"), Unencodable::Fail, &ok);
    if (bytes)
        *bytes = ok ? b : QByteArray();
    return ok && !b.isEmpty();
}

QString utf8Text(QByteArrayView bytes)
{
    if (!bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes);
    // Stateless: a sequence cut short at the end is read as broken, not kept for input that never comes.
    QStringDecoder utf8(QStringConverter::Utf8,
                        QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    return utf8.decode(bytes);
}

QString codePointText(char32_t codePoint)
{
    if (codePoint < 0x10000)
        return QString(QChar(char16_t(codePoint)));
    const QChar pair[2] = {QChar(QChar::highSurrogate(codePoint)), QChar(QChar::lowSurrogate(codePoint))};
    return QString(pair, 2);
}

QByteArray toUtf16LeWithBom(const QString& text)
{
    QByteArray out("\xFF\xFE", 2);
    out.reserve(2 + text.size() * 2);
    for (QChar c : text) {
        const char16_t u = c.unicode();
        out.append(static_cast<char>(u & 0xFF));
        out.append(static_cast<char>(u >> 8));
    }
    return out;
}

QString fromUtf16Le(const QByteArray& bytes)
{
    qsizetype start = 0;
    if (bytes.size() >= 2 && static_cast<uchar>(bytes[0]) == 0xFF && static_cast<uchar>(bytes[1]) == 0xFE)
        start = 2;
    return utf16LeUnits(reinterpret_cast<const uchar*>(bytes.constData()) + start, bytes.size() - start);
}

} // namespace core::charset
