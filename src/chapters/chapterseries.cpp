/*
 * Turns an address pattern, two typed ends and a width into a run of addresses, and stores one row
 * per number as a chapter or a novel. preview() and check() judge the raw input. The two storing
 * methods parse the ends again but test neither the width, the span nor the "(*)", so check() has
 * to pass first. Both take their numbers from series() and write in a single transaction, handing
 * back results only once it has committed.
 */
#include "chapters/chapterseries.h"

#include "core/library/contentsbehind.h"
#include "core/storage/dbaccess.h"
#include "core/storage/fileroutines.h"
#include "core/library/novelqueries.h"
#include "core/storage/novelrecord.h"
#include "core/programcontext.h"
#include "core/data/sitesigns.h"

#include <QDateTime>

#include <cmath>

namespace chapters {

namespace {
bool numeric(const QString& text, double& value)
{
    bool ok = false;
    value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value);
}
} // namespace

QString ChapterSeries::widthText()
{
    return QStringLiteral("通配符长度应该在") + QString::number(kMinWidth) + QStringLiteral("与") +
           QString::number(kMaxWidth) + QStringLiteral("之间");
}

// Fifteen significant digits hide the binary rounding that repeated adding of 1 to a fraction can
// leave. From 1e15 upwards the form turns to an exponent.
QString ChapterSeries::decimal(double n)
{
    return QString::number(n, 'g', 15);
}

// Pads but never cuts: with width 3, 7 gives "007" and 1234 stays "1234". A decimal point counts
// towards the width, so 2.5 at width 4 gives "02.5".
QString ChapterSeries::numberText(double n, int width)
{
    return decimal(n).rightJustified(width, QLatin1Char('0'));
}

QString ChapterSeries::address(const QString& pattern, double n, int width)
{
    QString text = pattern.trimmed();
    // Every "(*)" in the pattern gets the same number.
    return text.replace(QStringLiteral("(*)"), numberText(n, width));
}

// The order of the ends doesn't matter: 3 to 1 gives 1, 2, 3. Equal ends give one number, and 1 to
// 3.5 stops at 3.
QList<double> ChapterSeries::series(double start, double end)
{
    QList<double> numbers;
    const double low = qMin(start, end), high = qMax(start, end);
    for (double n = low; n <= high; n += 1)
        numbers.append(n);
    return numbers;
}

QString ChapterSeries::preview(const Input& in, QString& message, Field& field)
{
    message.clear();
    field = Field::None;
    // A pattern without the placeholder gives an empty preview and no message; check() is what
    // reports it.
    if (!in.pattern.contains(QStringLiteral("(*)")))
        return QString();
    double start = 0, end = 0;
    if (!numeric(in.first, start)) {
        message = QStringLiteral("起始值需要为数字值");
        field = Field::First;
    } else if (!numeric(in.end, end)) {
        message = QStringLiteral("结束值需要为数字值");
        field = Field::End;
    } else if (in.width < kMinWidth || in.width > kMaxWidth) {
        message = widthText();
        field = Field::Width;
    }
    if (field != Field::None)
        return QString();
    return address(in.pattern, start, in.width) + QStringLiteral("\r\n...\r\n") + address(in.pattern, end, in.width);
}

QString ChapterSeries::check(const Input& in, Field& field)
{
    double start = 0, end = 0;
    if (in.width < kMinWidth || in.width > kMaxWidth) {
        field = Field::Width;
        return widthText();
    }
    if (!numeric(in.first, start)) {
        field = Field::First;
        return QStringLiteral("起始值需要为数字值");
    }
    if (!numeric(in.end, end)) {
        field = Field::End;
        return QStringLiteral("结束值需要为数字值");
    }
    // The distance is measured in either direction, so 100 to 1 counts like 1 to 100. A span too
    // wide is reported on the start field.
    const double limit = in.novels ? 100 : 1000;
    if (std::fabs(end - start) > limit) {
        field = Field::First;
        return in.novels ? QStringLiteral("成批下载数应在100之内") : QStringLiteral("成批下载数应在1000之内");
    }
    if (!in.pattern.contains(QStringLiteral("(*)"))) {
        field = Field::Url;
        return QStringLiteral("网址处必须包含(*)");
    }
    field = Field::None;
    return QString();
}

QList<qint64> ChapterSeries::addChapters(const QString& novelId, const Input& in)
{
    QList<qint64> ids;
    double start = 0, end = 0;
    if (!numeric(in.first, start) || !numeric(in.end, end))
        return ids;
    const QList<double> numbers = series(start, end);
    const double low = numbers.isEmpty() ? 0 : numbers.first();
    const QDateTime now = QDateTime::currentDateTime();
    const bool committed = core::InTransaction(ctx_.DBConnection, [&] {
        if (!core::ContentsBehind::mark(ctx_.DBConnection, novelId))
            return false;
        // Read once, inside the transaction; each row's place is then its distance from the lowest
        // number. With next = 12, the numbers 5 to 7 get 12, 13 and 14.
        const qint64 next = core::NextChapterDisplayOrder(ctx_, novelId);
        for (double n : numbers) {
            // The title carries the bare number and the address the padded one: 7 at width 3 is
            // titled with "7" but fetched from "007".
            const core::SqlStatus st = core::ExecuteSQL(
                ctx_.DBConnection,
                QStringLiteral("insert into book_novelcontent(NovelID,Title,Displayorder,ComeFrom,DownDate,DownTime,"
                               "BIsRead) values(?,?,?,?,?,?,'0')"),
                {novelId, QStringLiteral("章节") + decimal(n), next + qint64(n - low), address(in.pattern, n, in.width),
                 now.toString(QStringLiteral("yyyy-MM-dd")), now.toString(QStringLiteral("HH:mm:ss"))});
            if (!st)
                return false;
            ids.append(st.insertId);
        }
        return true;
    });
    // Ids gathered before a failure belong to rows that were not kept.
    if (!committed)
        ids.clear();
    return ids;
}

QList<ChapterSeries::NewNovel> ChapterSeries::addNovels(const Input& in, const QString& code)
{
    QList<NewNovel> made;
    double start = 0, end = 0;
    if (!numeric(in.first, start) || !numeric(in.end, end))
        return made;
    QString rulePath;
    // Loaded once ahead of the loop, as ApplySiteSignToNovel() uses these arrays for each record.
    core::LoadSiteSigns(ctx_.arrays, ctx_.ProgramFolder, rulePath);
    QList<core::NovelRecord> records;
    const bool committed = core::InTransaction(ctx_.DBConnection, [&] {
        for (double n : series(start, end)) {
            // Every novel starts from an empty record: one that no rule set matches gets no markers.
            core::NovelRecord rec;
            rec.NovelID = core::NewNovelID(ctx_);
            if (rec.NovelID.isEmpty())
                return false;
            rec.NovelName = QStringLiteral("新小说") + decimal(n);
            rec.ListUrl = address(in.pattern, n, in.width);
            // Needs ListUrl already set, because the rule set is chosen by that address.
            core::ApplySiteSignToNovel(ctx_.arrays, rec);
            // The bookcase entry shares the transaction, so a failure of either call gives up the
            // whole batch.
            if (!core::InsertNovel(ctx_, rec, code) || !core::AddToBookcase(ctx_, code, rec))
                return false;
            records.append(rec);
        }
        return true;
    });
    if (!committed)
        return made;
    // Folders are made only after the commit, since a rollback of the database would not remove
    // them. theDir is joined without a separator and must bring its own.
    for (const core::NovelRecord& rec : std::as_const(records)) {
        const QString folder = ctx_.theDir + QStringLiteral("chm/") + rec.NovelID;
        core::EnsureFolder(folder);
        core::WriteTextFile(QString(), folder + QStringLiteral("/List.htm"));
        made.append({rec.NovelID, rec.NovelName});
    }
    return made;
}

} // namespace chapters
