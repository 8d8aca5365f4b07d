#include "update/substringset.h"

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
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        for (qint8 k = first_[bucket(text[i], text[i + 1])]; k >= 0; k = words_[k].next) {
            const Word& w = words_[k];
            if (!(found & w.bit) && text.mid(i).startsWith(w.text))
                found |= w.bit;
        }
    }
    return found;
}

} // namespace update
