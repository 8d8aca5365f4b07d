#include "mainwindow/menulayout.h"


namespace mainwindow {

namespace {

const std::pair<const char*, const char*> kOrders[] = {
    {"mnuNovel", "mnuNew mnuEdit mnuDelete -novel mnuReNew mnuReNewLB mnuAllReNew mnuStop -update mnuBook mnuBookTxt "
                 "mnuBookMore -ebook mnuBookFind mnuLastSearch mnuBookOrder mnuBookGo mnuNovelFolder mnuLB "
                 "mnuWriter mnuTotalView -library mnuInOut mnuBackUp N19 mnuExit"},
    {"mnuInOut", "mnuGetchm mnuGetFolder mnuGetDownNovel mnuImportList -inout1 mnuExportList -inout2 mnuChm2Htm"},
    {"mnuBookMore", "mnuVolumeText mnuBookDoc mnuBookText2 mnuVolText2"},
    {"extmnuTitle", "mnuReNewMenu extNewContent extInsertContent mnuBatchContent extContentProp extContentEdit "
                    "extIEOpen extTitleDel -chapter extLog mnuContentOrder mnuApartTogether mnuContentGo "
                    "mnuVolumeSet mnuListAgain mnuGetLocalFile -arrange mnuSelect -select mnuJump -jump extEdit mnuBookmark mnuBookmarkEnter "
                    "mnuAllText -reading mnuSetGood mnuTranContent mnuAutoTypeset mnuAllSetGood"},
    {"mnuReNewMenu", "extContentReNew mnuReNewEmpty mnuLackPicReNew mnuPic2TxtReNew -renew1 mnuVolumeReNew "
                     "mnuOtherInfoReNew -renew2 mnuEqual"},
    {"mnuView", "mnuToolbar mnuStatusBar mnuNav mnuCellLine -bars mnuSkin -skin mnuAllScreen mnuDownList "
                "mnuDownLog mnuTitleWidth mnuToolbarDefine -lists mnuBookmarkList mnuBookmarkManage"},
    {"mnuDownLog", "mnuDownToday mnuDownYesterday mnuDownBefDay -log1 mnuDown100 mnuDown200 mnuDown500 mnuDown1000 "
                   "-log2 mnuDownWait mnuDownError"},
    {"mnuInfo", "mnuMyBooks -books mnuProp mnuContentSet mnuSite mnuSiteSignSet mnuModel -settings mnuCheck "
                "mnuNovelArray"},
    {"mnuH", "mnuHelp mnuDayTip mnuNews mnuMail -help mnuAbout"},
    {"extBookBatch", "mnuChangeListUrl -batch1 mnuBatchNotReNew mnuBatchReNew mnuBatchSiteSign mnuBatchBookReNew "
                     "mnuVolumeBatchReNew mnuOtherInfoBatchReNew mnuBatchDelete -batch2 extContentSetGood "
                     "mnuBatchAddBook -batch3 extBooks extVolumeFileGen extListFileGen"},
    {"mnuBookGo", "mnuBookUp mnuBookDown mnuMoveToType"},
    {"mnuTray", "mnuViewTray mnuExitTray"},
};

} // namespace

QStringList MenuLayout::order(const QString& menu)
{
    for (const auto& [name, order] : kOrders) {
        if (menu == QLatin1String(name))
            return QString::fromLatin1(order).split(QLatin1Char(' '));
    }
    return {};
}

QStringList MenuLayout::menus()
{
    QStringList names;
    for (const auto& entry : kOrders)
        names << QString::fromLatin1(entry.first);
    return names;
}

} // namespace mainwindow
