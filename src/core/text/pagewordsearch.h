// Whether a stored page can hold a word, told from its bytes: the word is encoded once in each form a page may be
// in (GBK read as GB18030, UTF-16LE, UTF-8), so a search over thousands of pages decodes only the pages whose bytes
// hold it, as grep would find them. A page may also spell a character of the word as a reference ("&#54620;" for
// 한 in a GB page, "&amp;" for "&"): a page holding such a reference may hold the word too.
#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace core {

class PageWordSearch
{
public:
    explicit PageWordSearch(const QString& word);

    const QString& word() const { return word_; }
    // False when the page's text, as DecodePage reads it, cannot hold the word; true when it may. A hit of bytes
    // is only a "may": in a GBK page the word's bytes can begin on the trail byte of a character (a trail byte in
    // 40-7E looks like ASCII), in a UTF-16 page on an odd offset, so the caller decodes the page to know. A page
    // read in a charset other than GB, UTF-8 and UTF-16 LE (a foreign page declared Big5) always may.
    bool mayHold(const QByteArray& page) const;

    // Reads the whole file into `bytes`, reusing its room; false (bytes empty) for a missing file, one that is not a
    // plain file, or one that cannot be read. A few calls of the kernel: the cost of a search of many small pages.
    // `mode`, when given, takes the file's st_mode, for a caller that writes the page back; `open`, when given, takes
    // the file read, left open for the caller to close (-1 when the read failed).
    static bool readFile(const QByteArray& nativePath, QByteArray& bytes, unsigned* mode = nullptr, int* open = nullptr);
    // The same for the file `name` of the folder open as `folder` (AT_FDCWD: the path itself): a search of a
    // novel's pages opens its folder once, and the kernel does not walk the whole path again for each page.
    static bool readFileAt(int folder, const char* name, QByteArray& bytes, unsigned* mode = nullptr,
                           int* open = nullptr);

private:
    // Whether the bytes hold a reference to a character of the word (in UTF-16 LE when `utf16`).
    bool referenceMayHold(const char* p, qsizetype n, bool utf16) const;
    // Whether the reference that begins at `amp` stands for a character of the word.
    bool referenceGives(const char* amp, const char* end, bool utf16) const;
    // Whether bytes of one form may hold the word: its bytes `word` (or `other`, the word in a second form the bytes
    // may be in), or a reference to one of its characters.
    bool formMayHold(const char* p, qsizetype n, const QByteArray& word, const QByteArray* other, bool utf16) const;

    QString word_;
    std::vector<char32_t> characters_; // of the word, sorted
    bool named_ = false;               // whether a named reference can stand for one of them
    QByteArray gb_, utf16_, utf8_;
    // False where the bytes cannot tell (a character with two byte forms, or one a bad byte decodes to): every page
    // of that form is decoded.
    bool gbTells_ = true, utf16Tells_ = true, utf8Tells_ = true;
};

} // namespace core
