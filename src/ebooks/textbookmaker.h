// Text exports of a stored novel: the whole novel as a text file or a ".doc" HTML text (recorded in the bookcase),
// one text file per chapter, the whole text for the full-text reader, and one text file per volume together with
// the volume reading pages.
#pragma once

#include <QList>
#include <QString>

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
        QString text;         // the whole-novel text (Text, Document, TextOnly)
        int files = 0;        // files written (Chapters, volumes)
    };

    // status: the main window's first status panel; stopRequested: tested after each yield.
    TextBookMaker(core::ProgramContext& ctx, std::function<void(const QString&)> status,
                  std::function<bool()> stopRequested);

    // Exports the novel. categoryCode is recorded with the whole-novel file (empty: none); folder is the target of
    // Chapters. Refusals (no chapters) are reported through the message sink.
    Result MakeTextBook(const QString& NovelID, Mode mode, const QString& categoryCode = QString(),
                        const QString& folder = QString());
    // One text file per volume group into folder, and the volume pages vol<N>.htm.
    Result MakeVolumeTexts(const QString& NovelID, const QString& folder);

    // NovelChmPath (the data folder's chm/ when empty) with a trailing "/".
    QString OutputFolder() const;
    // 1 -> "001", 42 -> "042", 1000 -> "1000".
    static QString ChapterNumber(int n);
    // A chapter page made plain; "" when it is missing.
    QString ChapterText(const QString& NovelID, qint64 id) const;
    // The body between the BookContent markers of a chapter page.
    QString ChapterBody(const QString& NovelID, qint64 id) const;

    // ChapterText of each id, the pages read and made plain on every core: each is a function of its file alone.
    QList<QString> ChapterTexts(const QString& NovelID, const QList<qint64>& ids) const;

private:
    QString readPage(const QString& NovelID, qint64 id) const;
    QString normalize(const QString& text) const;
    bool stop();
    // False, with a message, for an id that names no folder.
    bool wellFormed(const QString& NovelID) const;

    core::ProgramContext& ctx_;
    std::function<void(const QString&)> status_;
    std::function<bool()> stopRequested_;
};

} // namespace ebooks
