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

    // A text that many texts begin with (the folder every relative link of a page resolves into), read once: the
    // words inside it, and where in it a word may begin that runs on past its end.
    struct Prefix
    {
        QString text;
        quint64 bits = 0;
        QList<qsizetype> open;
        bool begins(QStringView t) const { return !text.isEmpty() && t.startsWith(text); }
    };
    Prefix prefix(const QString& text) const;
    // find() for a text that begins with the prefix (prefix.begins(text)): only what comes after it, and the places
    // in it a word may run on from, are read.
    quint64 find(QStringView text, const Prefix& prefix) const;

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
    quint64 findFrom(QStringView text, qsizetype from, quint64 found) const;
    quint64 matchAt(const char16_t* p, qsizetype n, qsizetype i, quint64 found) const;
    std::array<qint8, kBuckets> first_{}; // per bucket of the first two characters: its last word added, or -1
    QList<Word> words_;                   // two characters and more
    QList<Word> singles_;                 // one character
};

} // namespace update
