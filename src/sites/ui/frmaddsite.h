// The search-site learner "新增网站"/"修改网站": a name and a home address; OK learns the site's search from its own
// pages and, when that succeeds, puts the site into the site table. The learning runs while the window stays live;
// closing during it stops the fetch in progress. The marker boxes show what was learnt (or stored); markers the user
// corrects there are what OK stores, without learning again.
#pragma once

#include "sites/searchrulelearner.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace core {
class ProgramContext;
}

namespace sites {

class frmAddSite : public QDialog
{
    Q_OBJECT
public:
    // isAdd: a new site; otherwise the site at `row` (0-based) of the table is edited.
    frmAddSite(core::ProgramContext& ctx, QNetworkAccessManager& nam, bool isAdd, int row, QWidget* parent = nullptr);

    // Shows the dialog modally: true when OK stored the learnt site, false after Cancel or the close box.
    static bool ask(core::ProgramContext& ctx, QNetworkAccessManager& nam, bool isAdd, int row,
                    QWidget* parent = nullptr);

    void cmdOK_Click();
    bool CheckInput();
    bool learning() const { return learner_.isLearning(); }
    // The record the boxes hold: `base` with every marker box read back.
    core::SiteRecord recordFromBoxes(const core::SiteRecord& base) const;

    QLineEdit *txtName, *txtUrl;
    QLineEdit *txtSearchStr, *txtContentStart, *txtContentEnd, *txtGetUrlLeftStr, *txtGetUrlRightStr,
        *txtGetTitleLeftStr, *txtGetTitleRightStr, *txtGetNewLeftStr, *txtGetNewRightStr, *txtFindStr, *txtReplaceStr,
        *txtFindStr2, *txtReplaceStr2, *txtiType, *txtNameCode;
    QLineEdit *txtOneUrlCode, *txtGetUrlLeftStr2, *txtGetUrlRightStr2, *txtGetTitleLeftStr2, *txtGetTitleRightStr2,
        *txtGetNewLeftStr2, *txtGetNewRightStr2;
    QLabel *lblDesp, *lblView;
    QPushButton *cmdOK, *cmdCancel;

protected:
    void done(int result) override;

private:
    void FillControls();
    void showRecord(const core::SiteRecord& s);
    void onLearnt(SearchRuleLearner::Outcome outcome);
    void store(core::SiteRecord record);
    QList<QLineEdit*> markerBoxes() const;

    core::ProgramContext& ctx_;
    SearchRuleLearner learner_;
    const bool isAdd_;
    const int row_;
    bool closing_ = false;
    int pendingResult_ = Rejected;
    // A marker box was typed into since the boxes were last filled.
    bool markersEdited_ = false;
};

} // namespace sites
