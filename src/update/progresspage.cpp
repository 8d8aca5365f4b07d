/*
 * Builds a run's progress page as text and keeps its status cells current in two places. build()
 * fills the template with rows whose cells carry numbered ids; mark() then queues a cell's state
 * in DownListCells and, if the pane shows this very page, writes it there too. The queue reaches
 * DownListHtml only when text() runs, so readers of the page go through text() or textToShow().
 * DownListPage counts the pages, and DownListShownPage remembers which one was last handed to the
 * pane.
 */
#include "update/progresspage.h"

#include "core/storage/fileroutines.h"
#include "core/system/paths.h"
#include "update/services.h"
#include "update/updatestate.h"

namespace update {

namespace {
// Has to match the id that row() writes, unquoted and directly before the number, because
// ProgressCellMarks::apply() searches the page text for it.
const QString kCellId = QStringLiteral("id=downloadview");
} // namespace

QString ProgressPage::loadModel()
{
    const QString model = core::ReadTextFile(core::paths::modelFolder() + QStringLiteral("/vbdownload.htm"));
    if (model.contains(QLatin1String("[[Content]]")))
        return model;
    return QStringLiteral("<html><head><title>") + title() +
           QStringLiteral("</title></head><body><h3>[[BookName]]</h3><table>[[Content]]</table></body></html>");
}

namespace {
// A row's cells up to its state cell's attributes.
QString rowUpToState(const QString& address, const QString& volume, const QString& title)
{
    // The last cell's tag stays open here: row() adds an id before closing it, finishedRow()
    // closes it at once.
    return QStringLiteral("<tr><td>") + address.toHtmlEscaped() + QStringLiteral("</td><td>") + volume.toHtmlEscaped() +
           QStringLiteral("</td><td>") + title.toHtmlEscaped() + QStringLiteral("</td><td align=center");
}
} // namespace

QString ProgressPage::row(qint64 n, const QString& address, const QString& volume, const QString& title)
{
    // For n = 7 the cell gets the id downloadview7 and stays empty; apply() fills a cell only if
    // its end tag follows at once.
    return rowUpToState(address, volume, title) + QStringLiteral(" id=downloadview") + QString::number(n) +
           QStringLiteral("></td></tr>\r\n");
}

QString ProgressPage::finishedRow(const QString& address, const QString& volume, const QString& title,
                                  const QString& stateHtml)
{
    return rowUpToState(address, volume, title) + QLatin1Char('>') + stateHtml + QStringLiteral("</td></tr>\r\n");
}

QString ProgressPage::inBlocks(const QString& model, const QString& rows)
{
    // The block that holds [[Content]] opens with the wrapper and its table; every further block opens the same way.
    const QString wrapper = QStringLiteral("<div class=\"pv-block\">");
    const qsizetype content = model.indexOf(QStringLiteral("[[Content]]"));
    const qsizetype open = content < 0 ? -1 : model.lastIndexOf(wrapper, content);
    const qsizetype tableEnd =
        open < 0 ? -1 : model.indexOf(QLatin1Char('>'), model.indexOf(QStringLiteral("<table"), open));
    // Without a wrapper before the placeholder, or a table tag that ends before it, there is
    // nothing to repeat and the rows stay in one piece.
    if (tableEnd < 0 || tableEnd > content)
        return rows;
    // Closes the running block and opens the next with the template's own text from the wrapper to
    // the end of its table tag, so attributes carry over. The template itself closes the last
    // block.
    const QString next =
        QStringLiteral("</table></div>\r\n") + model.mid(open, tableEnd + 1 - open) + QStringLiteral("\r\n");
    const QString rowEnd = QStringLiteral("</tr>\r\n");
    QString out;
    out.reserve(rows.size() + rows.size() / 10 + next.size());
    qsizetype from = 0;
    int inBlock = 0;
    for (qsizetype at = rows.indexOf(rowEnd); at >= 0; at = rows.indexOf(rowEnd, at + rowEnd.size())) {
        if (++inBlock < kBlockRows)
            continue;
        const qsizetype end = at + rowEnd.size();
        // No new block after the last row: 200 rows make two blocks, not a third empty one, while
        // 250 make blocks of 100, 100 and 50.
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
    // The name goes in before the rows, so a chapter title that happens to contain the name's
    // placeholder is left as it is.
    html.replace(QStringLiteral("[[BookName]]"), novelName.toHtmlEscaped());
    html.replace(QStringLiteral("[[Content]]"), rows.isEmpty() ? noContentRow() : inBlocks(model, rows));
    return html;
}

void ProgressPage::mark(UpdateState& state, MainWindowView& view, qint64 n, const QString& stateText)
{
    state.DownListCells.mark(n, stateText);
    // After replace() the two numbers differ until textToShow() runs, which keeps a new run's
    // states out of an old page with the same title and cell ids.
    if (state.DownListShownPage == state.DownListPage && view.isShowingPage(title()))
        view.setElementInnerHtml(QStringLiteral("downloadview") + QString::number(n), stateText);
}

const QString& ProgressPage::text(UpdateState& state)
{
    state.DownListCells.apply(state.DownListHtml);
    return state.DownListHtml;
}

void ProgressPage::replace(UpdateState& state, QString html)
{
    // Cell numbers can repeat from page to page, so a leftover mark would land in the new page's
    // cell of that number.
    state.DownListCells.clear();
    state.DownListHtml = std::move(html);
    ++state.DownListPage;
}

const QString& ProgressPage::textToShow(UpdateState& state)
{
    state.DownListShownPage = state.DownListPage;
    return text(state);
}

QString ProgressPage::failedCell(const QString& why)
{
    return why.isEmpty() ? failedText() : failedText() + QStringLiteral("<br>") + why.toHtmlEscaped();
}

QString ProgressPage::doneCell(const QString& done, qsizetype lostPictures)
{
    return lostPictures <= 0 ? done
                             : done + QStringLiteral("<br><font color=red>") + QString::number(lostPictures) +
                                   QStringLiteral("张图片没有下载</font>");
}

void ProgressPage::insertAtTop(UpdateState& state, const QString& block)
{
    text(state);
    if (state.DownListHtml.isEmpty())
        replace(state, build(state.DownListModel.isEmpty() ? loadModel() : state.DownListModel, QString(), QString()));
    insertAtTop(state.DownListHtml, block);
}

void ProgressPage::insertAtTop(QString& html, const QString& block)
{
    const qsizetype body = html.indexOf(QStringLiteral("<body"), 0, Qt::CaseInsensitive);
    // A body tag that never ends gives -1 + 1 = 0, so the block goes to the very start, as it does
    // without a body tag.
    const qsizetype at = body < 0 ? 0 : html.indexOf(QLatin1Char('>'), body) + 1;
    html.insert(at > 0 ? at : 0, block);
}

void ProgressPage::addFailures(UpdateState& state, const QList<NovelFailure>& failures)
{
    const QString report = failuresBlock(failures);
    if (!report.isEmpty())
        insertAtTop(state, report);
}

QString ProgressPage::contentsFailurePage(const QString& model, const QString& novelId, const QString& novelName,
                                          const QString& listUrl, const QString& why)
{
    QString page = build(model.isEmpty() ? loadModel() : model, novelName,
                         finishedRow(listUrl, QString(), contentsPageName(), failedCell(why)));
    insertAtTop(page, failuresBlock({{novelId, novelName, contentsPageName(), why}}));
    return page;
}

QString ProgressPage::failuresBlock(const QList<NovelFailure>& failures)
{
    using Kind = NovelFailure::Kind;
    const struct
    {
        QList<Kind> kinds;
        QString heading;
        QString id;
    } sections[] = {
        {{Kind::Failed}, failuresHeading(), QStringLiteral("failednovels")},
        {{Kind::Markers, Kind::LeftOut}, notedHeading(), QStringLiteral("notednovels")},
        {{Kind::Pictures}, picturesHeading(), QStringLiteral("lostpicturenovels")},
        {{Kind::Moved}, movedHeading(), QStringLiteral("movednovels")},
    };
    QString report;
    // The order of the sections sets the order of the report, and within one the failures keep
    // their own. A section without rows loses its heading too, so an empty list gives an empty
    // text.
    for (const auto& section : sections) {
        QString rows;
        for (const NovelFailure& f : failures)
            if (section.kinds.contains(f.kind))
                rows += QStringLiteral("<tr><td>") + f.NovelName.toHtmlEscaped() + QStringLiteral("</td><td>") +
                        f.page.toHtmlEscaped() + QStringLiteral("</td><td>") + f.reason.toHtmlEscaped() +
                        QStringLiteral("</td></tr>\r\n");
        if (!rows.isEmpty())
            report += QStringLiteral("<h3>") + section.heading + QStringLiteral("</h3><table id=") + section.id +
                      QStringLiteral(">\r\n") + rows + QStringLiteral("</table>\r\n");
    }
    return report;
}

void ProgressPage::show(UpdateState& state, MainWindowView& view)
{
    // textToShow() runs only when the page is about to be shown, because it records this page as
    // the one in the pane.
    if (view.isShowingPage(title()) || view.isShowingPage(QString()))
        view.ShowHtml(textToShow(state));
}

void ProgressCellMarks::mark(qint64 n, const QString& stateText)
{
    if (!pending_.contains(n))
        pending_.insert(n, stateText);
}

void ProgressCellMarks::apply(QString& html)
{
    if (pending_.isEmpty())
        return;
    QString out;
    qsizetype from = 0;
    for (qsizetype at = html.indexOf(kCellId); at >= 0 && !pending_.isEmpty();
         at = html.indexOf(kCellId, at + kCellId.size())) {
        qsizetype end = at + kCellId.size();
        // Reads the whole number, so that a mark for cell 1 does not land in cell 12.
        while (end < html.size() && html.at(end).isDigit())
            ++end;
        bool ok = false;
        const qint64 number = QStringView(html).mid(at + kCellId.size(), end - at - kCellId.size()).toLongLong(&ok);
        // Only a waiting cell takes a state: a marked one keeps its first.
        if (!ok || !QStringView(html).mid(end).startsWith(QLatin1String("></td>")))
            continue;
        const auto it = pending_.constFind(number);
        if (it == pending_.constEnd())
            continue;
        if (out.isEmpty())
            out.reserve(html.size() + html.size() / 8);
        // Here end stands on the tag's closing bracket, so end + 1 copies that too and the state
        // lands just inside the cell.
        out += QStringView(html).mid(from, end + 1 - from);
        out += it.value();
        from = end + 1;
        // A second cell with the same number stays empty, and the search stops once no marks are
        // left.
        pending_.erase(it);
    }
    pending_.clear();
    if (from == 0)
        return;
    out += QStringView(html).mid(from);
    html = std::move(out);
}

void RowBlocks::add(qint64 n, const QString& row)
{
    // Row 99 goes to block 0 and row 250 to block 2, with skipped blocks left empty. Blocks are
    // joined by number, but inside one the rows keep the order they were added in.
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
