// The bookmark manager dialog "书签整理": remove, clear, move and sort the bookmarks, applied on OK.
#pragma once

#include "reading/bookmarkmanager.h"

#include <QDialog>

class QTreeWidget;

namespace reading {

class frmBookmark : public QDialog
{
    Q_OBJECT
public:
    frmBookmark(core::ProgramContext& ctx, QWidget* parent = nullptr);

    // Shows the dialog modally: true when OK stored the bookmarks, false after Cancel or the close box.
    static bool ask(core::ProgramContext& ctx, QWidget* parent = nullptr);

    QTreeWidget* ListView1 = nullptr;
    BookmarkManager& manager() { return manager_; }

    void cmdDelete_Click();
    void cmdClear_Click();
    void cmdUp_Click();
    void cmdDown_Click();
    void cmdOK_Click();
    void cmdCancel_Click();

private:
    void showRows();
    void takeSelection();

    core::ProgramContext& ctx_;
    BookmarkManager manager_;
};

} // namespace reading
