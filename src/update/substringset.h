// Tells which words of a fixed set occur in a text, in one pass over the text. The link filters test every address
// and title of a contents page against a score of words each; one pass per word costs more than the rest of the loop.
#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <array>

namespace update {

class SubstringSet
{
public:
    SubstringSet() { first_.fill(-1); }
    // Adds a word (not empty; letter case respected) and returns its bit in the masks find() gives. At most 64 words.
    quint64 add(const QString& word);
    // The bits of every word the text contains.
    quint64 find(QStringView text) const;

private:
    static constexpr unsigned kBuckets = 1024;
    static unsigned bucket(QChar a, QChar b) { return (a.unicode() * 31u + b.unicode()) & (kBuckets - 1); }
    // Which characters may begin a word of two characters or more, by their last ten bits: most characters of a text
    // are passed over after one look.
    static constexpr unsigned kStarts = 1024;
    bool mayStart(char16_t c) const { return starts_[(c & (kStarts - 1)) / 64] >> (c & 63) & 1; }
    std::array<quint64, kStarts / 64> starts_{};

    struct Word
    {
        QString text;
        quint64 bit;
        qint8 next; // the next word of the same bucket, or -1
    };
    std::array<qint8, kBuckets> first_{}; // per bucket of the first two characters: its last word added, or -1
    QList<Word> words_;                   // two characters and more
    QList<Word> singles_;                 // one character
};

} // namespace update
