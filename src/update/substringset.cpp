/*
 * Finds which of up to 64 words occur in a text and gives them as a bit mask. One-character words
 * sit in a plain list, longer ones in hash chains keyed by their first two characters. Both
 * searches end in findFrom(), which calls matchAt() only where a longer word may start. Add the
 * words before calling prefix(): its result is a snapshot that later words are missing from.
 */
#include "update/substringset.h"

#include <cstring>

namespace update {

quint64 SubstringSet::add(const QString& word)
{
    // Both lists share one bit numbering: adding "ab", "c", "de" gives 1, 2, 4, though "de" is
    // words_[1].
    const qsizetype count = words_.size() + singles_.size();
    Q_ASSERT(!word.isEmpty() && count < 64);
    const quint64 bit = quint64(1) << count;
    if (word.size() == 1) {
        singles_.append({word, bit, -1});
        return bit;
    }
    const unsigned b = bucket(word[0], word[1]);
    const char16_t c = word[0].unicode();
    starts_[(c & (kStarts - 1)) / 64] |= quint64(1) << (c & 63);
    words_.append({word, bit, first_[b]});
    // The new word heads its chain; with at most 64 words the index fits a qint8.
    first_[b] = qint8(words_.size() - 1);
    return bit;
}

quint64 SubstringSet::find(QStringView text) const
{
    return findFrom(text, 0, 0);
}

// Needs i + 1 < n, since the bucket is computed from two characters.
quint64 SubstringSet::matchAt(const char16_t* p, qsizetype n, qsizetype i, quint64 found) const
{
    for (qint8 k = first_[bucket(p[i], p[i + 1])]; k >= 0; k = words_[k].next) {
        const Word& w = words_[k];
        const qsizetype m = w.text.size();
        // Different pairs can share a bucket, so the whole word is compared; the length test
        // before it keeps memcmp inside the text.
        if (!(found & w.bit) && m <= n - i && std::memcmp(p + i, w.text.utf16(), size_t(m) * sizeof(char16_t)) == 0)
            found |= w.bit;
    }
    return found;
}

quint64 SubstringSet::findFrom(QStringView text, qsizetype from, quint64 found) const
{
    const QStringView rest = text.sliced(from);
    for (const Word& w : singles_)
        if (rest.contains(w.text[0]))
            found |= w.bit;
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = from; i + 1 < n; ++i)
        if (mayStart(p[i]))
            found = matchAt(p, n, i, found);
    return found;
}

SubstringSet::Prefix SubstringSet::prefix(const QString& text) const
{
    Prefix r;
    r.text = text;
    r.bits = find(text);
    for (qsizetype s = 0; s < text.size(); ++s) {
        const QStringView tail = QStringView(text).sliced(s);
        for (const Word& w : words_) {
            // With prefix "a/b/" and word "/12", the tail "/" at 3 is open: the word may be
            // completed by what follows.
            if (w.text.size() > tail.size() && QStringView(w.text).startsWith(tail)) {
                r.open.append(s);
                break;
            }
        }
    }
    return r;
}

quint64 SubstringSet::find(QStringView text, const Prefix& prefix) const
{
    // A word the text holds lies inside the prefix, begins past it, or begins where the prefix's end is its start.
    quint64 found = prefix.bits;
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    for (const qsizetype s : prefix.open)
        if (s + 1 < n)
            found = matchAt(p, n, s, found);
    return findFrom(text, prefix.text.size(), found);
}

} // namespace update
