/*
 * Works out a new chapter order in memory and stores it in the displayorder column. Addresses can
 * first become padded keys, which sortedPositions turns into positions in the caller's list; the
 * caller maps those to chapter ids before renumber writes them. exchange handles a single swap and
 * falls back on renumber when the stored places cannot tell the two chapters apart.
 */
#include "chapters/chapterordering.h"

#include "core/storage/dbaccess.h"
#include "core/library/novelqueries.h"
#include "core/programcontext.h"
#include "core/text/stringroutines.h"

#include <QCollator>

#include <algorithm>

namespace chapters {

namespace {
bool shortNumber(const QString& text)
{
    // A leading zero disqualifies the text, so "0" and "007" are left as they are.
    if (text.isEmpty() || text.size() > 4 || text.at(0) == u'0')
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true; // at most four digits: below 10000
}

QString twelve(const QString& number)
{
    return number.rightJustified(12, QLatin1Char('0'));
}
} // namespace

// Without padding, text comparison puts "/10." before "/2."; padded, 000000000002 sorts before
// 000000000010. The keys stay parallel to the addresses, and one without a short number keeps its
// text.
QStringList ChapterOrdering::addressSortKeys(const QStringList& addresses, bool& zeroFilled)
{
    QStringList keys = addresses;
    zeroFilled = false;
    for (qsizetype i = 0; i < addresses.size(); ++i) {
        const QString number = core::GetBetweenLast(addresses[i], QStringLiteral("/"), QStringLiteral("."));
        if (!shortNumber(number))
            continue;
        zeroFilled = true;
        keys[i].replace(QLatin1Char('/') + number + QLatin1Char('.'),
                        QLatin1Char('/') + twelve(number) + QLatin1Char('.'));
    }
    // The "=" form is tried only when no address had a short number after its last slash, and only
    // the first address decides whether the list is of that form.
    if (zeroFilled || addresses.isEmpty() || !addresses.first().contains(QLatin1Char('=')))
        return keys;
    for (qsizetype i = 0; i < addresses.size(); ++i) {
        const QString number = core::AfterLast(addresses[i], QStringLiteral("="));
        if (!shortNumber(number))
            continue;
        zeroFilled = true;
        keys[i] = addresses[i].left(addresses[i].size() - number.size()) + twelve(number);
    }
    return keys;
}

QList<int> ChapterOrdering::sortedPositions(const QStringList& keys)
{
    QList<int> order(keys.size());
    for (int i = 0; i < int(keys.size()); ++i)
        order[i] = i;
    QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Positions are sorted rather than the keys, so the caller can reorder any list parallel to
    // them; equal keys keep their earlier order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return collator.compare(keys[a], keys[b]) < 0; });
    return order;
}

bool ChapterOrdering::renumber(const QList<qint64>& ids)
{
    return core::InTransaction(ctx_.DBConnection, [&] {
        for (qsizetype i = 0; i < ids.size(); ++i)
            if (!core::ExecuteSQL(ctx_.DBConnection,
                                  QStringLiteral("update book_NovelContent set displayorder=? where id=?"),
                                  {qint64(i + 1), ids[i]}))
                return false;
        return true;
    });
}

bool ChapterOrdering::exchange(qint64 moving, qint64 other, const QList<qint64>& listOrder)
{
    return core::InTransaction(ctx_.DBConnection, [&] {
        const qint64 a = core::ChapterOrderById(ctx_, moving);
        const qint64 b = core::ChapterOrderById(ctx_, other);
        // Swapping two equal places would change nothing, so the whole list is numbered instead.
        if (a == b)
            return renumber(listOrder);
        return core::ExecuteSQL(ctx_.DBConnection,
                                QStringLiteral("update book_novelcontent set DisplayOrder=? where id=?"), {a, other}) &&
               core::ExecuteSQL(ctx_.DBConnection,
                                QStringLiteral("update book_novelcontent set DisplayOrder=? where id=?"), {b, moving});
    });
}

} // namespace chapters
