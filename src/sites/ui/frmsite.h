// The search-site list "小说网站设置": which sites the novel search asks, the user's own sites (delete, import,
// export; add and edit through the learner), OK stores the ticks and the site file.
#pragma once

#include "sites/sitelist.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;

namespace core {
class ProgramContext;
}

namespace sites {

class frmSite : public QDialog
{
    Q_OBJECT
public:
    explicit frmSite(core::ProgramContext& ctx, QWidget* parent = nullptr);

    void LoadSiteList();
    void EditSite();
    void DeleteSite();
    void cmdGet_Click();
    void cmdOut_Click();
    void cmdOK_Click();
    int GetSelectedItemIndex() const; // 1-based, 0 for none
    QList<bool> ticks() const;

    // The learner (add: isAdd true; edit: the row, 0-based); true when the table changed. Unset: add and edit off.
    std::function<bool(bool isAdd, int row)> showLearner;
    void setLearner(std::function<bool(bool isAdd, int row)> learner);
    // File choosers; tests replace them.
    std::function<QString(const QString& folder)> chooseImportFile;
    std::function<QString(const QString& suggested)> chooseExportFile;

    QTreeWidget* ListView1;
    QCheckBox *chkAll, *chkNext;
    QPushButton *cmdAdd, *cmdEdit, *cmdDelete, *cmdGet, *cmdOut, *cmdOK, *cmdCancel;
    QLabel* lblSelect;
    QMenu* mnuFile;

private:
    core::ProgramContext& ctx_;
    SiteList sites_;
};

} // namespace sites
