// The skip-list dialog of one novel (CurrentNovelID): one checked row per skipped link; OK keeps the checked rows.
#pragma once

#include "library/skiplist.h"

#include <QDialog>

class QCheckBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace core {
class ProgramContext;
}

namespace library {

class LibraryCommands;

class frmNeedDelUrl : public QDialog
{
    Q_OBJECT
public:
    frmNeedDelUrl(core::ProgramContext& ctx, LibraryCommands& commands, QWidget* parent = nullptr);

    QTreeWidget* ListView1;
    QCheckBox *chkAll, *chkNext;
    QPushButton *cmdAdd, *cmdEdit, *cmdOK, *cmdCancel;

    // Adds a checked row (the next free key) or replaces the selected row's texts.
    void addRow(const SkipEntry& entry);
    void editSelectedRow(const SkipEntry& entry);
    QList<SkipEntry> checkedEntries() const;
    // The rows left unchecked on OK: opened from the chapter selection, they go back into it.
    QList<SkipEntry> uncheckedEntries() const;

public slots:
    void cmdAdd_Click();
    void cmdEdit_Click();
    void cmdOK_Click();

private:
    QList<SkipEntry> entries(bool checked) const;
    QTreeWidgetItem* makeRow(int number, const SkipEntry& entry);
    core::ProgramContext& ctx_;
    LibraryCommands& commands_;
    int lastNumber_ = 0;
};

} // namespace library
