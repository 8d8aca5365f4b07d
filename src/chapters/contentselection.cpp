/*
 * Keeps the rows a user picks chapters from and turns the picks into the records to download. fill
 * builds the rows from the records given at construction, the other methods change or reorder
 * them, and accept writes the result out. The records themselves are never changed, so calling
 * fill again discards checks, volume names, restored rows and the sorted order.
 */
#include "chapters/contentselection.h"

#include "core/storage/dbaccess.h"
#include "core/library/novelqueries.h"
#include "core/programcontext.h"

#include <QCollator>

#include <algorithm>

namespace chapters {

void ContentSelection::fill(const QString& find)
{
    rows_.clear();
    const QString text = find.trimmed();
    for (qsizetype i = 0; i < records_.size(); ++i) {
        const update::ContentSelRecord& r = records_[i];
        if (r.Title.isEmpty() || r.Url.isEmpty() || !r.Title.contains(text, Qt::CaseSensitive))
            continue;
        // The number comes from the record's index, not the row's, so a filter leaves gaps: with
        // records 2 and 5 matching, the rows are numbered 2 and 5.
        rows_.append({qint64(i + 1), r.Title, r.Volume, r.Url, true});
    }
}

void ContentSelection::checkAll(bool checked)
{
    for (Row& r : rows_)
        r.checked = checked;
}

void ContentSelection::invert()
{
    for (Row& r : rows_)
        r.checked = !r.checked;
}

void ContentSelection::setChecked(const QList<int>& positions, bool checked)
{
    for (int p : positions)
        if (p >= 0 && p < rows_.size())
            rows_[p].checked = checked;
}

void ContentSelection::setVolume(const QList<int>& positions, const QString& volume)
{
    for (int p : positions)
        if (p >= 0 && p < rows_.size())
            rows_[p].volume = volume;
}

void ContentSelection::addRestored(const QString& title, const QString& url)
{
    // Starting from the record count keeps clear of records the filter hides: with 5 records and 2
    // rows shown, the first restored row gets 6, the next 7.
    qint64 top = records_.size();
    for (const Row& r : std::as_const(rows_))
        top = qMax(top, r.number);
    rows_.append({top + 1, title, QString(), url, true});
}

void ContentSelection::sortBy(int column)
{
    ascending_ = !ascending_;
    QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    auto key = [column](const Row& r) -> const QString& {
        return column == 2 ? r.title : column == 3 ? r.volume : r.url;
    };
    // Descending uses its own strict comparison instead of negating less, which would call equal
    // rows greater and break the ordering stable_sort requires. Equal rows keep their present
    // order in both directions.
    std::stable_sort(rows_.begin(), rows_.end(), [&](const Row& a, const Row& b) {
        const bool less = column == 1 ? a.number < b.number : collator.compare(key(a), key(b)) < 0;
        const bool greater = column == 1 ? b.number < a.number : collator.compare(key(b), key(a)) < 0;
        return ascending_ ? less : greater;
    });
}

bool ContentSelection::accept(core::ProgramContext& ctx, const QString& novelId, bool autoSkip,
                              QVector<update::ContentSelRecord>& out) const
{
    if (out.size() < rows_.size())
        out.resize(rows_.size());
    qsizetype k = 0;
    QString skip;
    bool unchecked = false;
    for (const Row& r : rows_) {
        if (r.checked) {
            out[k++] = {r.title, r.url, r.volume};
        } else {
            unchecked = true;
            skip += QStringLiteral("||") + r.url + QLatin1Char('(') + r.title + QLatin1Char(')');
        }
    }
    if (autoSkip) {
        // Each unchecked row adds "||url(title)". The leading bars are cut when the stored list
        // was empty. This comes before the test for no checked row, so a choice with everything
        // unchecked is still recorded.
        QString text = core::GetNeedDelUrl(ctx, novelId) + skip;
        if (unchecked && text.startsWith(QLatin1String("||")))
            text.remove(0, 2);
        core::ExecuteSQL(ctx.DBConnection, QStringLiteral("update book_novel set NeedDelUrl=? where NovelID=?"),
                         {text, novelId});
    }
    if (k == 0)
        return false;
    // The array is not shortened; an empty address marks the leftovers. Three records with two
    // checked rows leave the third without one.
    for (qsizetype i = k; i < out.size(); ++i)
        out[i].Url.clear();
    return true;
}

} // namespace chapters
