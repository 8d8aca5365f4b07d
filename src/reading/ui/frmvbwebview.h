// The web-browse window "小说排行榜": the ranking and favourite links in a tree beside a browser; following a link
// to a novel's page on a known site hands the novel to the add-novel dialog.
#pragma once

#include "reading/linktable.h"

#include <QDialog>
#include <QUrl>

#include <functional>

class QLabel;
class QProgressBar;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class QWebEngineView;

namespace reading {

class frmVBWebView : public QDialog
{
    Q_OBJECT
public:
    // `addNovel` opens the add-novel dialog in add mode (it reads the clipboard's "address||name").
    // addNovel: 新增小说 with "contents address||novel name" of a book page the user opened.
    frmVBWebView(core::ProgramContext& ctx, std::function<void(const QString& handOff)> addNovel,
                 QWidget* parent = nullptr);

    QTreeWidget* tvwBar = nullptr;
    QWebEngineView* Web1 = nullptr;
    QToolBar* Toolbar1 = nullptr;
    QLabel* statusText = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QString LinkType = QStringLiteral("0001");
    bool bIsLoading = false;

    void FillLinkTree();
    void tvwBar_NodeClick(QTreeWidgetItem* node);
    void EnableButton(int mode);
    void mnuAdd_Click();
    void mnuEdit_Click();
    void DeleteLink();
    void MoveLinkUp();
    void MoveLinkDown();
    void Web1_ProgressChange(int progress, int progressMax);
    // True: the navigation is cancelled and the novel handed on (after this returns).
    bool CheckNovelPage(const QString& url);
    QAction* key(const QString& name) const;

private:
    qint64 linkId(QTreeWidgetItem* node) const;
    void moveLink(int step);
    void AddNovelFromPage(const QString& url, const QString& listUrl);

    core::ProgramContext& ctx_;
    LinkTable table_;
    std::function<void(const QString& handOff)> addNovel_;
};

} // namespace reading
