// The add/edit-novel dialog: name, address and category, the seven rule markers with the site rule buttons, and
// the other properties, in a simple or a full layout. Its mode is fixed when it opens.
#pragma once

#include "core/storage/novelrecord.h"
#include "core/data/sitesignrecord.h"

#include <QDialog>
#include <QTimer>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace core {
class ProgramContext;
struct RecordArrays;
} // namespace core

namespace library {

class LibraryCommands;

class frmAddNovel : public QDialog
{
    Q_OBJECT
public:
    // isAdd: add a novel (handOff: an address handed in, "address||title"; empty: the clipboard's text);
    // otherwise edit the novel `novelId`. categoryName: the category to preselect when adding.
    frmAddNovel(core::ProgramContext& ctx, LibraryCommands& commands, core::RecordArrays& arrays, bool isAdd,
                const QString& novelId, const QString& handOff, const QString& categoryName, QWidget* parent = nullptr);

    bool isAdd() const { return isAdd_; }

    // The multi-site search and the rule-set manager join here when they stand; until then their buttons stay off.
    // The search tool's button and menu items by key: "Search" (by name), "Author", "LastSearch", "MoreSite",
    // "Cartoon".
    void joinSearch(std::function<void(const QString& key)> searchTool);
    void joinSiteSignManager(std::function<void()> showManager);
    bool bIsSearching = false; // a search runs: closing waits for it
    bool bIsStop = false;      // stop request to the running search
    bool bIsSearchStop = false;
    bool showsAll() const { return bIsShowMore; }
    core::NovelRecord NovelData;

    // The controls, named as the user sees them.
    QLineEdit* txtNovelName;
    QLineEdit* txtListUrl;
    QToolButton* cmdFind;
    QComboBox* cboLB;
    QLineEdit *txtListStart, *txtListEnd, *txtContentStart, *txtContentEnd, *txtVolumeStart, *txtVolumeEnd,
        *txtNeedDelStr;
    QPushButton *cmdNeedDelUrl, *cmdSiteSign, *cmdSiteSignGet, *cmdSiteSignSave;
    QLineEdit* txtAuthor;
    QPlainTextEdit* txtBrief;
    QLineEdit* txtBookImg;
    QPushButton* cmdBookImage;
    QCheckBox *chkbIsEnd, *chkAutoRead;
    QPushButton *cmdMoreSet, *cmdOK, *cmdCancel;
    QLabel* lblDownInfo;
    QLabel* lblNoRule; // shown while the address's site has no rule set
    QGroupBox *fraBasic, *fraRule, *fraOther;

    // The cover picture step after the file dialog: copies a picture from outside the data folder into chm/ when
    // the user agrees; the path to keep.
    QString takeCoverPicture(const QString& chosen);

public slots:
    void cmdOK_Click();
    void cmdCancel_Click();
    void cmdMoreSet_Click();
    void cmdSiteSignGet_Click();
    void cmdSiteSignSave_Click();
    void cmdNeedDelUrl_Click();
    void cmdBookImage_Click();

protected:
    void done(int result) override;

private:
    void SetLayoutMode();
    void FillControls();
    void ReadControls();
    void ClearData(const QString& handOff);
    void txtListUrl_Change();
    // The address's rule set (none: empty), with the notice that a new novel's site has none shown or hidden.
    core::SiteSignRecord showRuleState();
    void fillMarkers(const QString& listStart, const QString& listEnd, const QString& volumeStart,
                     const QString& volumeEnd, const QString& contentStart, const QString& contentEnd,
                     const QString& needDelStr);
    QList<QLineEdit*> markerBoxes() const;

    core::ProgramContext& ctx_;
    LibraryCommands& commands_;
    core::RecordArrays& arrays_;
    const bool isAdd_;
    bool bIsShowMore = false;
    QString OldNovelName;
    QString OldListUrl;
    QString clipboardTaken_;
    std::function<void(const QString&)> searchTool_;
    std::function<void()> showSiteSignManager_;
    QTimer Timer2;
    int pendingResult_ = Rejected;
};

} // namespace library
