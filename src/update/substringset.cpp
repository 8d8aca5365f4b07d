#include "update/substringset.h"

#include <cstring>

namespace update {

quint64 SubstringSet::add(const QString& word)
{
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
    first_[b] = qint8(words_.size() - 1);
    return bit;
}

quint64 SubstringSet::find(QStringView text) const
{
    quint64 found = 0;
    for (const Word& w : singles_)
        if (text.contains(w.text[0]))
            found |= w.bit;
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i + 1 < n; ++i) {
        if (!mayStart(p[i]))
            continue;
        for (qint8 k = first_[bucket(p[i], p[i + 1])]; k >= 0; k = words_[k].next) {
            const Word& w = words_[k];
            const qsizetype m = w.text.size();
            if (!(found & w.bit) && m <= n - i && std::memcmp(p + i, w.text.utf16(), size_t(m) * sizeof(char16_t)) == 0)
                found |= w.bit;
        }
    }
    return found;
}

} // namespace update
