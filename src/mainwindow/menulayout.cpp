/*
 * Holds one table with the entry order of each listed menu and answers questions from it as names
 * or commands. The order is written with command constants and one shared separator mark; order()
 * turns that mark into a distinct name for each separator when it builds its list. Submenus are
 * not nested in the table: they appear as an entry in their parent and again as a menu with an
 * order of their own. The table is not changed after it is built.
 */
#include "mainwindow/menulayout.h"

#include "core/commands/chapternames.h"
#include "core/commands/chromenames.h"
#include "core/commands/ebooksnames.h"
#include "core/commands/editornames.h"
#include "core/commands/librarynames.h"
#include "core/commands/readingnames.h"
#include "core/commands/runnames.h"
#include "core/commands/sitesnames.h"
#include "core/commands/toolsnames.h"
#include "core/commands/windownames.h"
#include "core/commands/writernames.h"

#include <vector>

namespace mainwindow {

namespace {

namespace cmd = core::cmd;

// A separator line; the window declares one for each, named after its menu and place.
constexpr core::CommandName kLine{"-"};

// One menu with its entries from top to bottom; kLine may occur several times among them.
struct Order
{
    core::CommandName menu;
    std::vector<core::CommandName> entries;
};

// To place a submenu, both parts are needed: mnuInOut is an entry of mnuNovel, and its own row
// gives what it contains. Without that row order() would return an empty list for it.
const std::vector<Order>& orders()
{
    // Built at the first call and kept, so the reference returned stays valid for later callers.
    static const std::vector<Order> list = {
        {cmd::mnuNovel,
         {cmd::mnuNew,
          cmd::mnuEdit,
          cmd::mnuDelete,
          kLine,
          cmd::mnuReNew,
          cmd::mnuReNewLB,
          cmd::mnuAllReNew,
          cmd::mnuStop,
          kLine,
          cmd::mnuBook,
          cmd::mnuBookTxt,
          cmd::mnuBookMore,
          kLine,
          cmd::mnuBookFind,
          cmd::mnuLastSearch,
          cmd::mnuBookOrder,
          cmd::mnuBookGo,
          cmd::mnuNovelFolder,
          cmd::mnuLB,
          cmd::mnuWriter,
          cmd::mnuTotalView,
          kLine,
          cmd::mnuInOut,
          cmd::mnuBackUp,
          cmd::N19,
          cmd::mnuExit}},
        {cmd::mnuInOut,
         {cmd::mnuGetchm, cmd::mnuGetFolder, cmd::mnuGetDownNovel, cmd::mnuImportList, kLine, cmd::mnuExportList, kLine,
          cmd::mnuChm2Htm}},
        {cmd::mnuBookMore, {cmd::mnuVolumeText, cmd::mnuBookDoc, cmd::mnuBookText2, cmd::mnuVolText2}},
        {cmd::extmnuTitle,
         {cmd::mnuReNewMenu,
          cmd::extNewContent,
          cmd::extInsertContent,
          cmd::mnuBatchContent,
          cmd::extContentProp,
          cmd::extContentEdit,
          cmd::extIEOpen,
          cmd::extTitleDel,
          kLine,
          cmd::extLog,
          cmd::mnuContentOrder,
          cmd::mnuApartTogether,
          cmd::mnuContentGo,
          cmd::mnuVolumeSet,
          cmd::mnuListAgain,
          cmd::mnuGetLocalFile,
          kLine,
          cmd::mnuSelect,
          kLine,
          cmd::mnuJump,
          kLine,
          cmd::extEdit,
          cmd::mnuBookmark,
          cmd::mnuBookmarkEnter,
          cmd::mnuAllText,
          kLine,
          cmd::mnuSetGood,
          cmd::mnuTranContent,
          cmd::mnuAutoTypeset,
          cmd::mnuAllSetGood}},
        {cmd::mnuReNewMenu,
         {cmd::extContentReNew, cmd::mnuReNewEmpty, cmd::mnuLackPicReNew, cmd::mnuPic2TxtReNew, kLine,
          cmd::mnuVolumeReNew, cmd::mnuOtherInfoReNew, kLine, cmd::mnuEqual}},
        {cmd::mnuView,
         {cmd::mnuToolbar, cmd::mnuStatusBar, cmd::mnuNav, cmd::mnuCellLine, kLine, cmd::mnuSkin, kLine,
          cmd::mnuAllScreen, cmd::mnuDownList, cmd::mnuDownLog, cmd::mnuTitleWidth, cmd::mnuToolbarDefine, kLine,
          cmd::mnuBookmarkList, cmd::mnuBookmarkManage}},
        {cmd::mnuDownLog,
         {cmd::mnuDownToday, cmd::mnuDownYesterday, cmd::mnuDownBefDay, kLine, cmd::mnuDown100, cmd::mnuDown200,
          cmd::mnuDown500, cmd::mnuDown1000, kLine, cmd::mnuDownWait, cmd::mnuDownError}},
        {cmd::mnuInfo,
         {cmd::mnuMyBooks, kLine, cmd::mnuProp, cmd::mnuContentSet, cmd::mnuSite, cmd::mnuSiteSignSet, cmd::mnuModel,
          kLine, cmd::mnuCheck, cmd::mnuNovelArray}},
        {cmd::mnuH, {cmd::mnuHelp, cmd::mnuDayTip, cmd::mnuNews, cmd::mnuMail, kLine, cmd::mnuAbout}},
        {cmd::extBookBatch,
         {cmd::mnuChangeListUrl, kLine, cmd::mnuBatchNotReNew, cmd::mnuBatchReNew, cmd::mnuBatchSiteSign,
          cmd::mnuBatchBookReNew, cmd::mnuVolumeBatchReNew, cmd::mnuOtherInfoBatchReNew, cmd::mnuBatchDelete, kLine,
          cmd::extContentSetGood, cmd::mnuBatchAddBook, kLine, cmd::extBooks, cmd::extVolumeFileGen,
          cmd::extListFileGen}},
        {cmd::mnuBookGo, {cmd::mnuBookUp, cmd::mnuBookDown, cmd::mnuMoveToType}},
        {cmd::mnuTray, {cmd::mnuViewTray, cmd::mnuExitTray}},
    };
    return list;
}

} // namespace

// Gives an empty list for a menu that has no row.
QStringList MenuLayout::order(core::CommandName menu)
{
    QStringList names;
    // The loop does not stop at the first match, so two rows for the same menu would be joined
    // into one list, with the separator numbers running on.
    for (const Order& o : orders()) {
        if (o.menu != menu)
            continue;
        // A separator's number is the count of names already in the list, which is its zero-based
        // place. In mnuNovel three entries precede the first separator, so its name ends in "-3",
        // and the second one, at place 8, ends in "-8". The place keeps names apart within a menu
        // and the menu's name keeps them apart between menus. Adding or removing an entry above a
        // separator therefore changes that separator's name.
        for (const core::CommandName entry : o.entries)
            names << (entry == kLine ? QStringLiteral("-%1-%2").arg(menu.toString()).arg(names.size())
                                     : entry.toString());
    }
    return names;
}

QList<core::CommandName> MenuLayout::menus()
{
    // Follows the table's row order, submenus included.
    QList<core::CommandName> names;
    for (const Order& o : orders())
        names << o.menu;
    return names;
}

} // namespace mainwindow
