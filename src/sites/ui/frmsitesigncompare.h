// The comparison of a rule set in the list with an imported one of the same address: both side by side, the
// differing imported values in red; 覆盖 takes the imported values, 取消 keeps the row.
#pragma once

#include "sites/sitesignlist.h"

#include <QDialog>

class QCheckBox;
class QKeyEvent;
class QPushButton;
class QTextBrowser;

namespace sites {

class frmSiteSignCompare : public QDialog
{
    Q_OBJECT
public:
    frmSiteSignCompare(const CompareValues& oldValues, const CompareValues& newValues, QWidget* parent = nullptr);

    // The comparison page: one row per value, a differing new value in red. Values are shown as typed.
    static QString BuildPage(const CompareValues& oldValues, const CompareValues& newValues);

    // 1 after 覆盖, 2 after 取消, 0 when closed otherwise.
    int CompareResult = 0;
    bool applyAll() const;

    QTextBrowser* Web1;
    QCheckBox* chkAll;
    QPushButton *cmdOK, *cmdCancel;

protected:
    // Esc is the 取消 button; only the close box leaves the answer open.
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace sites
