// Numbered series from one address pattern: "(*)" stands for each number from the start to the end, zero-filled to
// a width. In chapters mode every number becomes a chapter waiting for its text at the end of the novel; in novels
// mode a new novel whose contents page is that address.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace core {
class ProgramContext;
}

namespace chapters {

class ChapterSeries
{
public:
    enum class Field { None, Url, First, End, Width };
    static constexpr int kMinWidth = 1;
    static constexpr int kMaxWidth = 20;

    struct Input
    {
        QString pattern; // as typed; trimmed when used
        QString first;
        QString end;
        int width = 1;
        bool novels = false;
    };

    explicit ChapterSeries(core::ProgramContext& ctx) : ctx_(ctx) {}

    static QString busyText() { return QStringLiteral("当前正在下载中，请在停止下载后再进行该项操作"); }
    static QString widthText();
    // The shortest decimal form of a number (7, 2.5).
    static QString decimal(double n);
    static QString numberText(double n, int width);
    static QString address(const QString& pattern, double n, int width);
    // The numbers from the smaller to the larger, one apart.
    static QList<double> series(double start, double end);

    // The three preview lines; empty when the pattern has no "(*)". message/field tell a faulty field.
    static QString preview(const Input& in, QString& message, Field& field);
    // The check of OK: empty when the input may be used, else the message and the field to focus.
    static QString check(const Input& in, Field& field);

    // Appends one waiting chapter per number, in one transaction; the new ids in ascending number order.
    QList<qint64> addChapters(const QString& novelId, const Input& in);
    // One novel per number, in the category `code`, with the markers of the first rule set whose address it holds;
    // rows in one transaction, then each folder with an empty List.htm and its bookcase entry. The new records.
    struct NewNovel
    {
        QString NovelID;
        QString NovelName;
    };
    QList<NewNovel> addNovels(const Input& in, const QString& code);

private:
    core::ProgramContext& ctx_;
};

} // namespace chapters
