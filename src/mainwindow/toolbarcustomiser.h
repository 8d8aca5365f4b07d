// The two lists of the browser-toolbar customisation (frmToolBar) and their moves, without widgets: the buttons on
// the toolbar and the catalogue entries available beside them.
#pragma once

#include "mainwindow/browsertoolbarcatalogue.h"

#include <QList>
#include <QString>

namespace mainwindow {

struct ToolbarListEntry
{
    QString key;
    QString text;  // the tooltip, or "分隔符"
    QString image; // the picture key, "Line" for a separator

    bool operator==(const ToolbarListEntry&) const = default;
};

class ToolbarCustomiser
{
public:
    // Filled from the toolbar's visible entries in order; the available list holds every other catalogue entry.
    explicit ToolbarCustomiser(const QList<TbrWebEntry>& toolbar);

    const QList<ToolbarListEntry>& current() const { return current_; }
    const QList<ToolbarListEntry>& available() const { return available_; }
    int currentSelection() const { return currentSel_; }
    int availableSelection() const { return availableSel_; }
    void selectCurrent(int row) { currentSel_ = valid(current_, row) ? row : -1; }
    void selectAvailable(int row) { availableSel_ = valid(available_, row) ? row : -1; }

    void cmdAdd();    // "添加->"
    void cmdRemove(); // "<-移除"
    void cmdAll();    // "全部->"
    void cmdAllNot(); // "<-清空"
    void cmdLine();   // "分隔符->"
    void cmdUp();     // "上移"
    void cmdDown();   // "下移"
    void cmdReset();  // "默认"

    // OK is refused while the current list is empty.
    bool canAccept() const { return !current_.isEmpty(); }
    // The tbrWebKey value of the current list.
    QString tbrWebKey() const;

    static ToolbarListEntry entryFor(const QString& key);
    static QString emptyMessage() { return QStringLiteral("当前工具栏按钮不能为空项，请添加"); }
    static QString separatorText() { return QStringLiteral("分隔符"); }

private:
    static bool valid(const QList<ToolbarListEntry>& list, int row) { return row >= 0 && row < list.size(); }
    // Moves an entry to the end of the other list. A separator whose key that list holds already gets the next
    // number free in both lists, so no list ever holds one key twice.
    void moveEntry(QList<ToolbarListEntry>& from, int& fromSel, QList<ToolbarListEntry>& to, int row);
    int highestSeparator() const;
    void swapWith(int offset);

    QList<ToolbarListEntry> current_;
    QList<ToolbarListEntry> available_;
    int currentSel_ = -1;
    int availableSel_ = -1;
};

} // namespace mainwindow
