#include "update/progresspage.h"

#include "core/fileroutines.h"
#include "core/paths.h"
#include "update/services.h"
#include "update/updatestate.h"

#include <algorithm>

namespace update {

QString ProgressPage::loadModel()
{
    const QString model = core::ReadTextFile(core::paths::modelFolder() + QStringLiteral("/vbdownload.htm"));
    if (model.contains(QLatin1String("[[Content]]")))
        return model;
    return QStringLiteral("<html><head><title>") + title() +
           QStringLiteral("</title></head><body><h3>[[BookName]]</h3><table>[[Content]]</table></body></html>");
}

QString ProgressPage::row(qint64 n, const QString& address, const QString& volume, const QString& title)
{
    return QStringLiteral("<tr><td>") + address.toHtmlEscaped() + QStringLiteral("</td><td>") + volume.toHtmlEscaped() +
           QStringLiteral("</td><td>") + title.toHtmlEscaped() +
           QStringLiteral("</td><td align=center id=downloadview") + QString::number(n) +
           QStringLiteral("></td></tr>\r\n");
}

QString ProgressPage::inBlocks(const QString& model, const QString& rows)
{
    // The block that holds [[Content]] opens with the wrapper and its table; every further block opens the same way.
    const QString wrapper = QStringLiteral("<div class=\"pv-block\">");
    const qsizetype content = model.indexOf(QStringLiteral("[[Content]]"));
    const qsizetype open = content < 0 ? -1 : model.lastIndexOf(wrapper, content);
    const qsizetype tableEnd = open < 0 ? -1 : model.indexOf(QLatin1Char('>'), model.indexOf(QStringLiteral("<table"), open));
    if (tableEnd < 0 || tableEnd > content)
        return rows;
    const QString next = QStringLiteral("</table></div>\r\n") + model.mid(open, tableEnd + 1 - open) + QStringLiteral("\r\n");
    const QString rowEnd = QStringLiteral("</tr>\r\n");
    QString out;
    out.reserve(rows.size() + rows.size() / 10 + next.size());
    qsizetype from = 0;
    int inBlock = 0;
    for (qsizetype at = rows.indexOf(rowEnd); at >= 0; at = rows.indexOf(rowEnd, at + rowEnd.size())) {
        if (++inBlock < kBlockRows)
            continue;
        const qsizetype end = at + rowEnd.size();
        if (end >= rows.size())
            break;
        out += QStringView(rows).mid(from, end - from);
        out += next;
        from = end;
        inBlock = 0;
    }
    out += QStringView(rows).mid(from);
    return out;
}

QString ProgressPage::build(const QString& model, const QString& novelName, const QString& rows)
{
    QString html = model;
    html.replace(QStringLiteral("[[BookName]]"), novelName.toHtmlEscaped());
    html.replace(QStringLiteral("[[Content]]"), rows.isEmpty() ? noContentRow() : inBlocks(model, rows));
    return html;
}

void ProgressPage::markText(QString& html, qint64 n, const QString& stateText)
{
    // Ids are unique and a marked cell no longer matches, so one search and an insert do (no copy of the page).
    const QString waiting = QStringLiteral("downloadview") + QString::number(n) + QStringLiteral("></td>");
    const qsizetype at = html.indexOf(waiting);
    if (at >= 0)
        html.insert(at + waiting.size() - 5, stateText);
}

void ProgressPage::mark(UpdateState& state, MainWindowView& view, qint64 n, const QString& stateText)
{
    state.DownListCells.mark(state.DownListHtml, n, stateText);
    if (view.isShowingPage(title()))
        view.setElementInnerHtml(QStringLiteral("downloadview") + QString::number(n), stateText);
}

void ProgressPage::addFailures(UpdateState& state, const QList<NovelFailure>& failures)
{
    if (failures.isEmpty())
        return;
    if (state.DownListHtml.isEmpty())
        state.DownListHtml =
            build(state.DownListModel.isEmpty() ? loadModel() : state.DownListModel, QString(), QString());
    QString table = QStringLiteral("<h3>") + failuresHeading() + QStringLiteral("</h3><table id=failednovels>\r\n");
    for (const NovelFailure& f : failures)
        table += QStringLiteral("<tr><td>") + f.NovelName.toHtmlEscaped() + QStringLiteral("</td><td>") +
                 f.reason.toHtmlEscaped() + QStringLiteral("</td></tr>\r\n");
    table += QStringLiteral("</table>\r\n");
    const qsizetype end = state.DownListHtml.lastIndexOf(QStringLiteral("</body>"), -1, Qt::CaseInsensitive);
    state.DownListHtml.insert(end < 0 ? state.DownListHtml.size() : end, table);
}

void ProgressPage::show(const UpdateState& state, MainWindowView& view)
{
    if (view.isShowingPage(title()) || view.isShowingPage(QString()))
        view.ShowHtml(state.DownListHtml);
}

namespace {
const QString kCellId = QStringLiteral("id=downloadview");
} // namespace

void ProgressCellIndex::mark(QString& html, qint64 n, const QString& stateText)
{
    if (markInBlock(html, n, stateText) != Found::Missing)
        return;
    rebuild(html);
    if (markInBlock(html, n, stateText) == Found::Missing)
        ProgressPage::markText(html, n, stateText); // cells out of order: the whole page
}

ProgressCellIndex::Found ProgressCellIndex::markInBlock(QString& html, qint64 n, const QString& stateText)
{
    // The last block whose first cell is not after n.
    const auto next =
        std::upper_bound(blocks_.begin(), blocks_.end(), n, [](qint64 v, const Block& b) { return v < b.first; });
    if (next == blocks_.begin())
        return Found::Missing;
    const auto block = next - 1;
    const qsizetype from = block->at;
    const qsizetype to = next == blocks_.end() ? html.size() : next->at;
    if (from > html.size() || to > html.size() || from > to)
        return Found::Missing;
    const QString cell = kCellId + QString::number(n) + QLatin1Char('>');
    const qsizetype at = QStringView(html).mid(from, to - from).indexOf(cell);
    if (at < 0)
        return Found::Missing;
    const qsizetype after = from + at + cell.size();
    if (!QStringView(html).mid(after).startsWith(QLatin1String("</td>")))
        return Found::Marked; // a cell keeps its first state
    html.insert(after, stateText);
    for (auto b = next; b != blocks_.end(); ++b)
        b->at += stateText.size();
    return Found::Waiting;
}

void ProgressCellIndex::rebuild(const QString& html)
{
    blocks_.clear();
    qsizetype count = 0;
    for (qsizetype at = html.indexOf(kCellId); at >= 0; at = html.indexOf(kCellId, at + kCellId.size())) {
        if (count++ % ProgressPage::kBlockRows != 0)
            continue;
        bool ok = false;
        qsizetype end = at + kCellId.size();
        while (end < html.size() && html.at(end).isDigit())
            ++end;
        const qint64 number = QStringView(html).mid(at + kCellId.size(), end - at - kCellId.size()).toLongLong(&ok);
        if (ok)
            blocks_.push_back({number, at});
    }
}

void RowBlocks::add(qint64 n, const QString& row)
{
    const qsizetype block = qsizetype(n / 100);
    if (blocks_.size() <= block)
        blocks_.resize(block + 1);
    blocks_[block] += row;
}

QString RowBlocks::join() const
{
    qsizetype size = 0;
    for (const QString& b : blocks_)
        size += b.size();
    QString out;
    out.reserve(size);
    for (const QString& b : blocks_)
        out += b;
    return out;
}

} // namespace update
