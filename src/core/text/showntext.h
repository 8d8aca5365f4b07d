// A page's text as its reader's tools read it: markup (tags, comments, declarations, the content of script and
// style) as written, text as the characters it shows, so "&#54620;" is 한 and "&amp;" is "&". Find, replace in every
// mode and the split by pattern search this one stream, whatever form the page is stored in: a GB page (where what
// GB lacks is written "&#NNNN;"), a UTF-8 or a UTF-16 page give the same hits. Each hit is mapped back to the
// page's own spelling, where an edit is made; no hit begins or ends inside a reference.
#pragma once

#include "core/text/regex.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <vector>

namespace core {

// Where the markup that begins at `at` ends, as the HTML tokenizer reads it: a tag with its quoted values up to its
// ">", a comment up to its "-->", a declaration or processing instruction up to its ">". `at` when no markup begins
// there (a "<" before a blank or a digit is text). *closed tells whether the markup ends before the text does.
qsizetype MarkupEnd(QStringView text, qsizetype at, bool* closed = nullptr);

class ShownText
{
public:
    ShownText() = default;
    explicit ShownText(const QString& page) { read(page); }

    // Reads another page; the room of the last one is reused.
    void read(const QString& page);
    const QString& page() const { return page_; }
    // What the tools search: the page itself when it holds no reference.
    const QString& text() const { return text_; }

    // Whether a hit may begin or end at the position of the text: not inside what one reference stands for.
    bool isBoundary(qsizetype at) const;
    // Where the position of the text stands in the page (a position inside a reference: where that begins).
    qsizetype pageAt(qsizetype at) const;
    // Where the position ends in the page: past the reference it is inside of, else as pageAt.
    qsizetype pageEnd(qsizetype at) const;

    // A change of the stretch [from, to) of the text (both boundaries) to `spelling`, page text as it goes in.
    struct Edit
    {
        qsizetype from = 0;
        qsizetype to = 0;
        QString spelling;
    };
    // The page with the edits (ascending, not overlapping) made; what stands around each keeps reading as it did.
    QString edited(const QList<Edit>& edits) const;
    // A match of the text as a match of the page: its subject the page, its groups the page's spelling of them.
    Regex::Match onPage(const Regex::Match& match) const;

private:
    struct Reference
    {
        qsizetype shown;     // where it stands in the text
        qsizetype at;        // where it stands in the page
        qsizetype shownSize; // UTF-16 units it stands for
        qsizetype size;      // units it is written in
    };
    // The last reference that begins at or before the position of the text; null when none does.
    const Reference* referenceBefore(qsizetype at) const;

    QString page_;
    QString text_;
    std::vector<Reference> references_;
};

// Whether a replacement typed by the user is markup to be written as such: it holds a whole tag and every "<" and
// ">" in it belongs to one. Anything else is text.
bool IsMarkup(QStringView typed);
// How a replacement typed in plain or between-markers mode goes into a page: markup as written, text with "&", "<"
// and ">" as references, so the reader sees what was typed.
QString TypedAsPage(const QString& typed);

// Every occurrence of `find` in the characters the page shows (exactly, letter case included) replaced by
// `spelling`; the page itself when there is none.
QString ReplaceShown(const QString& page, const QString& find, const QString& spelling);
// Every match of the expression in what the page shows replaced by what `spelling` makes of the match as the page
// spells it (Regex::Match over the page: its groups as written there). The page itself when nothing matched or the
// matching gave up (*status says which).
QString ReplaceShown(const QString& page, const Regex& expression,
                     const std::function<QString(const Regex::Match&)>& spelling, Regex::Status* status = nullptr);
// The shown texts of every match of the expression (empty ones included), in order.
QStringList ShownMatches(const QString& page, const Regex& expression, Regex::Status* status = nullptr);

} // namespace core
