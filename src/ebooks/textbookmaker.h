// Text exports of a stored novel: the whole novel as a text file or a ".doc" HTML text (recorded in the bookcase),
// one text file per chapter, the whole text for the full-text reader, and one text file per volume together with
// the volume reading pages.
#pragma once

#include "download/storedchaptertext.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace core {
class ProgramContext;
}

namespace ebooks {

class TextBookMaker
{
public:
    enum class Mode { Text, Document, Chapters, TextOnly };

    struct Result
    {
        bool done = false;    // ran to its end (not refused, not stopped)
        bool stopped = false; // the stop request ended it
        QString file;         // the whole-novel file (Text, Document)
        QString text;         // the whole-novel text (TextOnly)
        int files = 0;        // files written (Chapters, volumes)
        QStringList leftOut;  // titles of the chapters without a stored page, which the export leaves out
    };

    // status: the main window's first status panel; stopRequested: tested after each yield.
    TextBookMaker(core::ProgramContext& ctx, std::function<void(const QString&)> status,
                  std::function<bool()> stopRequested);

    // Exports the novel. categoryCode is recorded with the whole-novel file (empty: none); folder is the target of
    // Chapters. Refusals (no chapters) are reported through the message sink. Chapters without a stored page have no
    // text: they are left out, and a finished export names them.
    Result MakeTextBook(const QString& NovelID, Mode mode, const QString& categoryCode = QString(),
                        const QString& folder = QString());
    // One text file per volume group into folder, and the volume pages vol<N>.htm.
    Result MakeVolumeTexts(const QString& NovelID, const QString& folder);

    // The e-book folder (ProgramContext::ebookFolder) with a trailing "/".
    QString OutputFolder() const;
    // The number of the n-th of `count` files, as wide as the count and at least three digits, so that the names
    // sort in reading order: 42 of 999 -> "042", 42 of 1,200 -> "0042".
    static QString ChapterNumber(int n, int count);
    // A chapter page made plain: its title and its text when the page tells its text apart, else the page's body
    // without links and lines of bare separators; "" when it is missing.
    QString ChapterText(const QString& NovelID, qint64 id) const;
    // The text without its lines of bare "|" separators (blanks, no-break and ideographic spaces and at least one "|",
    // between line breaks), each with the break before it; a first line so goes and leaves its break.
    static QString WithoutSeparatorLines(const QString& text);
    // The chapter's text in its page: between the BookContent markers, or where the template of a page without
    // them put it; "" when the page does not tell.
    QString ChapterBody(const QString& NovelID, qint64 id) const;

    // The whole-novel text is the chapters' texts one after another, every run of k line breaks ("\r\n") in it cut
    // to k / 8 (rounded up), and NULs taken out after that. A chapter's text is cut on the thread that made it plain:
    // only the breaks at its two ends can join those of its neighbours, so they are kept apart (head, tail) and cut
    // where the chapters meet. A text of breaks alone is all head.
    struct TextPiece
    {
        QString head;   // the breaks (and lone "\r" or "\n") before the first other character
        QString middle; // from the first to the last other character, its runs cut
        QString tail;   // the breaks after the last other character
        bool anchored = false; // false: no other character, the text is all head
    };
    static TextPiece SplitText(const QString& text);
    // Every run of k line breaks cut to ceil(k / 8).
    static QString ShortenBreaks(QStringView text);
    // Joins pieces in order: `out` gets the text piece by piece, each part with `middle` true when it is a piece's
    // own middle and false for the cut breaks between pieces.
    class PieceJoin
    {
    public:
        using Out = std::function<void(const QString& part, bool middle)>;
        explicit PieceJoin(Out out) : out_(std::move(out)) {}
        void add(const TextPiece& piece);
        void finish();

    private:
        Out out_;
        QString pending_; // breaks since the last middle
    };

private:
    struct MadeChapter;
    QString readPage(const QString& NovelID, qint64 id) const;
    QString novelFolder(const QString& NovelID) const; // with a trailing "/"
    void tellLeftOut(const Result& result) const;
    // A chapter of a whole-novel export: split, its middle normalised (and encoded for a file).
    MadeChapter makeChapter(const QString& text, Mode mode) const;
    QString normalize(const QString& text) const;
    bool stop();
    // False, with a message, for an id that names no folder.
    bool wellFormed(const QString& NovelID) const;

    core::ProgramContext& ctx_;
    std::function<void(const QString&)> status_;
    std::function<bool()> stopRequested_;
    // The chapter's text in its page, read on several threads at once: its templates are taken when the maker is
    // made.
    download::StoredChapterText storedText_;
};

} // namespace ebooks
