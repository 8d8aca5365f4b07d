// The rule manager "小说正文标志设置": the site rule sets as a list that is only a working copy until OK; add, edit,
// delete, find and sort rows; import, export and the online update; OK saves and may re-apply the rules to every
// novel.
#pragma once

#include "sites/ruleupdate.h"
#include "sites/sitesignlist.h"

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QPushButton;
class QTreeWidget;

namespace core {
class ProgramContext;
}

namespace sites {

class frmSiteSign : public QDialog
{
    Q_OBJECT
public:
    // addNovelAddress: the add-novel dialog's contents address when opened from there (the matching rule is
    // preselected); empty otherwise.
    frmSiteSign(core::ProgramContext& ctx, QNetworkAccessManager& nam, const QString& addNovelAddress,
                QWidget* parent = nullptr);
    ~frmSiteSign() override;

    void cmdAdd_Click();
    void cmdEdit_Click();
    void DeleteSelectedRules();
    void cmdGet_Click();
    void cmdOut_Click() { exportRules(false); }
    void cmdOutSelect_Click() { exportRules(true); }
    void cmdRefresh_Click();
    void cmdOK_Click();
    // Merges a rule file's rules into the list; false (with the warning) when it is no rule file.
    bool GetNewSiteSign(const QString& path);
    bool mergeRules(const QList<core::SiteSignRecord>& rules);

    // File choosers; tests replace them.
    std::function<QString(const QString& folder)> chooseImportFile;
    std::function<QString(const QString& suggested)> chooseExportFile;
    // The comparison dialog; tests replace it.
    SiteSignList::CompareHook compare;

    SiteSignList list;
    QTreeWidget* ListView1;
    QLineEdit* txtFind;
    QLabel *lblSelect, *lblSum;
    QPushButton *cmdAdd, *cmdEdit, *cmdDelete, *cmdGet, *cmdOut, *cmdOutSelect, *cmdRefresh, *cmdOK, *cmdCancel;

protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillList();
    void takeSelection();
    void showSelection(int scrollTo);
    void txtFind_Change();
    void ColumnClick(int column);
    void exportRules(bool onlySelected);
    void onRulesFetched(RuleUpdate::Outcome outcome, const QList<core::SiteSignRecord>& rules, const QString& why);

    core::ProgramContext& ctx_;
    QNetworkAccessManager& nam_;
    std::unique_ptr<RuleUpdate> update_;
    bool descending_ = false;
    bool fetching_ = false;
};

} // namespace sites
