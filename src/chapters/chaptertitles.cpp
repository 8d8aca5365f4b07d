/*
 * Proposes the title of a new chapter from titles already stored. nextTitle reads the number
 * between 第 and its marker, in ASCII digits or Chinese numerals, and writes the following number
 * in the same kind. newTitleAfter works from the largest number found behind the 新章节 prefix. The
 * two methods that take a context query the database and hand the titles to these, so the parsing
 * itself needs no database.
 */
#include "chapters/chaptertitles.h"

#include "core/text/chinesescript.h"
#include "core/storage/dbaccess.h"
#include "core/programcontext.h"

namespace chapters {

namespace {
const QChar kFirst(u'第');
const QString kNewPrefix = QStringLiteral("新章节");

long digit(QChar c)
{
    return core::ChineseDigitValue(QString(c));
}

bool isAsciiNumber(const QString& text, long& value)
{
    // Nine digits at most, so that value and value + 1 both fit a 32-bit long: 999999999 becomes
    // 1000000000.
    if (text.isEmpty() || text.size() > 9)
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    value = text.toLong();
    return true;
}
} // namespace

long ChapterTitles::Get2Num(const QString& num)
{
    if (num.isEmpty())
        return 0;
    // The second character is not tested here; nextTitle has already found 十 there. "四十" gives 40,
    // "四十七" gives 47.
    long n = 10 * digit(num.at(0));
    if (num.size() == 3)
        n += digit(num.at(2));
    return n;
}

QString ChapterTitles::nextTitle(const QString& newest)
{
    const QString& s = newest;
    if (!s.startsWith(kFirst) || s.size() <= 2)
        return QString();
    qsizetype p = -1;
    QChar marker;
    // Tried by preference, not by place in the title: a 章 anywhere is taken before a 回.
    for (QChar m : {QChar(u'章'), QChar(u'回'), QChar(u'节')}) {
        p = s.indexOf(m);
        if (p >= 0) {
            marker = m;
            break;
        }
    }
    if (p <= 1)
        return QString(); // no marker, or nothing between 第 and it
    QString num = s.mid(1, p - 1);

    long value = 0;
    // Leading zeros are lost: "第012章" gives "第13章".
    if (isAsciiNumber(num, value))
        return kFirst + QString::number(value + 1) + marker;

    for (QChar c : num)
        if (digit(c) < 0)
            return QString();
    long n = 0;
    if (num.size() < 2) {
        n = digit(num.at(0));
    } else {
        // The hundreds are taken off first and the rest is read as a number below 100. "一百二十三"
        // gives 100, then "二十三" gives 23, so n is 123; "一百零五" gives 100 + 5.
        if (num.at(1) == u'百') {
            n = 100 * digit(num.at(0));
            num = num.mid(2);
            // "三百五" is three hundred and fifty, as it is read.
            if (num.size() == 1 && digit(num.at(0)) >= 1 && digit(num.at(0)) <= 9) {
                n += 10 * digit(num.at(0));
                num.clear();
            }
        }
        if (!num.isEmpty()) {
            const long first = digit(num.at(0));
            if (num.at(0) == u'十') {
                n += 10;
                if (num.size() == 2)
                    n += digit(num.at(1));
            } else if (first >= 1 && first <= 9) {
                if (num.size() >= 2 && num.at(1) == u'十')
                    n += Get2Num(num);
            } else if (num.at(0) == u'零' && num.size() == 2) {
                n += digit(num.at(1));
            }
        }
    }
    // Nothing was added when no form matched, as with "二三", and then no title is proposed.
    if (n <= 0)
        return QString();
    const QString next = core::NumberToChinese(n + 1);
    return next.isEmpty() ? QString() : kFirst + next + marker;
}

QString ChapterTitles::newTitleAfter(const QStringList& titles)
{
    double max = 0;
    for (const QString& title : titles) {
        QString r = title;
        r.remove(kNewPrefix);
        bool ok = false;
        // An empty rest leaves ok false, so a bare "新章节" does not count.
        const double v = r.trimmed().isEmpty() ? 0 : r.toDouble(&ok);
        if (ok && v > max)
            max = v;
    }
    // Fifteen digits keep a large whole number out of exponent form; a fraction survives, so 2.5
    // gives 3.5.
    return kNewPrefix + QString::number(max + 1, 'g', 15);
}

QString ChapterTitles::GetNextContentTitle(core::ProgramContext& ctx, const QString& novelId, bool listEmpty)
{
    if (listEmpty)
        return QStringLiteral("第一章");
    core::Recordset& rs = ctx.SharedRecordset2;
    if (!core::OpenRecordset(rs,
                             QStringLiteral("select title from book_novelcontent where NovelID=? and "
                                            "substr(title,1,1)='第' order by id desc limit 1"),
                             ctx.DBConnection, {novelId}) ||
        rs.atEnd())
        return QString();
    return nextTitle(core::FieldText(rs.field(0)));
}

QString ChapterTitles::GetNewContentTitle(core::ProgramContext& ctx, const QString& novelId)
{
    QStringList titles;
    core::Recordset& rs = ctx.SharedRecordset1;
    // A failed query leaves the list empty, which gives "新章节1".
    if (core::OpenRecordset(rs,
                            QStringLiteral("select title from book_novelcontent where substr(title,1,3)='新章节' "
                                           "and novelid=?"),
                            ctx.DBConnection, {novelId}))
        for (const auto& row : rs.rows())
            titles << core::FieldText(row[0]);
    return newTitleAfter(titles);
}

} // namespace chapters
