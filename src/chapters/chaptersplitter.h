// Cutting the body of one chapter into pieces, at every match of a pattern or every so many characters, and
// storing each piece as a new chapter right after it (the chapter itself stays as it was).
#pragma once

#include "core/storage/fileroutines.h"

#include <QList>
#include <QString>

namespace core {
class ProgramContext;
}

namespace chapters {

class ChapterSplitter
{
public:
    struct Piece
    {
        QString title;
        QString text;
    };

    explicit ChapterSplitter(core::ProgramContext& ctx) : ctx_(ctx) {}

    static QString emptyPatternText() { return QStringLiteral("拆分字符不能为空"); }
    static QString notNumberText() { return QStringLiteral("字数必须为数字"); }
    static QString tooSmallText() { return QStringLiteral("字数不能小于50"); }
    static QString noMatchText() { return QStringLiteral("没有符合条件的章节"); }
    static QString tooLargeText() { return QStringLiteral("字数大于章节总字数"); }
    static QString confirmText(int count)
    {
        return QStringLiteral("您确定将此章节拆分为") + QString::number(count) + QStringLiteral("个章节吗?");
    }

    // The pieces at the matches of the pattern in the body's text (a match inside a tag, comment or character
    // reference cuts nothing), titled from their own text; count is the number of pieces made (what the question
    // names). A heading's opening tags and leading blanks go with it; a stretch without text makes no piece of its
    // own but joins the next one; each piece's markup is whole (a piece beginning inside elements opens them again,
    // one ending inside elements closes them). Empty when nothing matched or the pattern is not valid.
    static QList<Piece> piecesByPattern(const QString& body, const QString& pattern, int& count);
    // Pieces of n characters (as core::CharacterCount counts them: a character reference, a letter with its marks
    // are one) titled title + "-" + their number, made whole as above; a cut that falls inside a tag moves to just
    // after it, and a last stretch without text joins the piece before.
    static QList<Piece> piecesByLength(const QString& body, int n, const QString& title);

    static QString GetPartTitle(const QString& piece);
    static QString GetPlainText(const QString& html);

    // The chapter's page as it is stored (ChapterPages::read); false, after a message naming it, when it is there
    // but cannot be read. `body` is the text the split cuts.
    bool readSource(const QString& novelId, qint64 chapterId, core::StoredPage& page, QString& body);

    // Makes room after the chapter (later chapters move down by the number of pieces) and stores the pieces as rows
    // and pages, all in one transaction: a page that cannot be written rolls everything back and removes the pages
    // written. Each piece's page is the source page with the piece and its title, in the source's form (the chapter
    // template when the source has no content markers). Returns the new ids, empty on failure.
    QList<qint64> store(const QString& novelId, qint64 chapterId, const QString& comeFrom, const QList<Piece>& pieces,
                        const core::StoredPage& source = core::StoredPage());

private:
    core::ProgramContext& ctx_;
};

} // namespace chapters
