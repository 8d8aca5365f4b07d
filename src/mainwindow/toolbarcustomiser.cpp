/*
 * Holds the state of a two-list toolbar editor: entries move between current_ and available_, and
 * tbrWebKey() turns the result into text. Moves between the lists go through moveEntry(), which
 * keeps separator keys distinct and the source selection in range. Selections are row numbers,
 * with -1 for none.
 */
#include "mainwindow/toolbarcustomiser.h"

#include <QSet>

#include <algorithm>

namespace mainwindow {

ToolbarListEntry ToolbarCustomiser::entryFor(const QString& key)
{
    if (BrowserToolbarCatalogue::isSeparatorKey(key))
        return {key, separatorText(), QStringLiteral("Line")};
    const int record = BrowserToolbarCatalogue::FindToolbarButton(key);
    // A key the catalogue does not know is kept, shown under its own name without a picture.
    if (record < 0)
        return {key, key, QString()};
    const TbrWebButtonRecord& r = BrowserToolbarCatalogue::TbrWebButtons().at(record);
    return {r.Key, r.ToolTipText, r.Image};
}

// Hidden entries and repeats of a key are skipped; a hidden catalogue button thus turns up in the
// available list.
ToolbarCustomiser::ToolbarCustomiser(const QList<TbrWebEntry>& toolbar)
{
    QSet<QString> shown;
    for (const TbrWebEntry& e : toolbar) {
        if (!e.visible || shown.contains(e.key))
            continue;
        shown.insert(e.key);
        current_.append(entryFor(e.key));
    }
    currentSel_ = current_.isEmpty() ? -1 : 0;
    for (const TbrWebButtonRecord& r : BrowserToolbarCatalogue::TbrWebButtons()) {
        if (!shown.contains(r.Key))
            available_.append(entryFor(r.Key));
    }
}

int ToolbarCustomiser::highestSeparator() const
{
    int n = 0;
    for (const auto* list : {&current_, &available_}) {
        for (const ToolbarListEntry& e : *list)
            n = std::max(n, BrowserToolbarCatalogue::separatorNumber(e.key));
    }
    return n;
}

void ToolbarCustomiser::moveEntry(QList<ToolbarListEntry>& from, int& fromSel, QList<ToolbarListEntry>& to, int row)
{
    // The row must be valid: the callers check it or pass 0 on a non-empty list.
    ToolbarListEntry entry = from.takeAt(row);
    const bool taken =
        std::any_of(to.cbegin(), to.cend(), [&](const ToolbarListEntry& e) { return e.key == entry.key; });
    // Moving NN1 to a list that has its own NN1, with NN2 the highest in either list, makes it
    // NN3.
    if (taken && BrowserToolbarCatalogue::isSeparatorKey(entry.key))
        entry.key = QStringLiteral("NN") + QString::number(highestSeparator() + 1);
    to.append(entry);
    // The selection stays on the entry that took the moved one's place, so repeated moves walk down the list.
    if (fromSel >= from.size())
        fromSel = from.size() - 1;
}

void ToolbarCustomiser::cmdAdd()
{
    if (valid(available_, availableSel_))
        moveEntry(available_, availableSel_, current_, availableSel_);
}

void ToolbarCustomiser::cmdRemove()
{
    if (valid(current_, currentSel_))
        moveEntry(current_, currentSel_, available_, currentSel_);
}

void ToolbarCustomiser::cmdAll()
{
    while (!available_.isEmpty())
        moveEntry(available_, availableSel_, current_, 0);
}

void ToolbarCustomiser::cmdAllNot()
{
    while (!current_.isEmpty())
        moveEntry(current_, currentSel_, available_, 0);
}

// Numbers from the current list alone: after NN1 and NN4 comes NN5, gaps stay unfilled. The key
// may match one in the available list; moveEntry() renumbers it if they meet.
void ToolbarCustomiser::cmdLine()
{
    int n = 0;
    for (const ToolbarListEntry& e : current_)
        n = std::max(n, BrowserToolbarCatalogue::separatorNumber(e.key));
    current_.append(entryFor(QStringLiteral("NN") + QString::number(n + 1)));
}

void ToolbarCustomiser::swapWith(int offset)
{
    const int other = currentSel_ + offset;
    // Both rows need the check: with no selection, -1 + 1 gives row 0, which exists. At either end
    // of the list nothing moves.
    if (!valid(current_, currentSel_) || !valid(current_, other))
        return;
    current_.swapItemsAt(currentSel_, other);
    currentSel_ = other;
}

void ToolbarCustomiser::cmdUp()
{
    swapWith(-1);
}

void ToolbarCustomiser::cmdDown()
{
    swapWith(1);
}

// Rebuilds both lists in catalogue order from each button's Visible flag, keeping nothing of the
// earlier arrangement.
void ToolbarCustomiser::cmdReset()
{
    current_.clear();
    available_.clear();
    for (const TbrWebButtonRecord& r : BrowserToolbarCatalogue::TbrWebButtons())
        (r.Visible ? current_ : available_).append(entryFor(r.Key));
    currentSel_ = 0;
    availableSel_ = -1;
}

QString ToolbarCustomiser::tbrWebKey() const
{
    QStringList keys;
    for (const ToolbarListEntry& e : current_)
        keys.append(e.key);
    return keys.join(QLatin1Char(','));
}

} // namespace mainwindow
