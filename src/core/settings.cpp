/*
 * Ties each setting's section and key name to a Settings member and to the rule for its default,
 * and looks rows up by name. The load and save routines in settingsstore.cpp walk this table or
 * find a row in it, then reach the text through Settings::value, which applies the row's member
 * pointer to a Settings object. The table holds no user values, so one shared copy serves every
 * Settings object. Row order matters: loading from the registry treats the Main rows up to
 * bIsAddMore differently from the Main rows after it.
 */
#include "core/settings.h"

namespace core {

// The table is a function-local static, so it is built once, on the first call, and is ready even
// when that call comes from another file's static initialisation. Callers get a reference to the
// one const copy; pointers to its rows stay valid until the program's statics are destroyed.
const std::vector<Settings::Key>& Settings::keys()
{
    using R = DefaultRule;
    // Each row gives section, key name, member pointer, default rule and default text. A new Main
    // row placed before bIsAddMore is also read from the registry; one placed after it is cleared
    // by that load instead. The default column has no effect under None, and OnlyOne writes its
    // own "0". The other defaults repeat the member initialisers in settings.h, which hold until a
    // load runs, so a default has to be changed in both places. The texts may be non-ASCII, as the
    // font names are, and are decoded as UTF-8 when applied.
    static const std::vector<Key> table = {
        {"Main", "bIsNovelNewDown", &Settings::bIsNovelNewDown, R::WhenEmpty, "1"},
        {"Main", "bIsNovelPicDown", &Settings::bIsNovelPicDown, R::WhenEmpty, "1"},
        {"Main", "bIsNovelSetGood", &Settings::bIsNovelSetGood, R::WhenEmpty, "1"},
        {"Main", "ArticleStyle", &Settings::ArticleStyle, R::WhenEmpty, "普通样式"},
        {"Main", "NovelConnTimeOut", &Settings::NovelConnTimeOut, R::WhenEmpty, "30"},
        {"Main", "NovelChmPath", &Settings::NovelChmPath, R::ChmFolder, ""},
        {"Main", "bIsNotReadChm", &Settings::bIsNotReadChm, R::WhenEmpty, "0"},
        {"Main", "bIsStartLastArticle", &Settings::bIsStartLastArticle, R::WhenEmpty, "1"},
        {"Main", "LastNovelID", &Settings::LastNovelID, R::None, ""},
        {"Main", "LastArticleID", &Settings::LastArticleID, R::None, ""},
        {"Main", "bIsVisibleToolBar", &Settings::bIsVisibleToolBar, R::WhenEmpty, "1"},
        {"Main", "bIsVisibleNav", &Settings::bIsVisibleNav, R::WhenEmpty, "1"},
        {"Main", "bIsVisibleStatusBar", &Settings::bIsVisibleStatusBar, R::WhenEmpty, "1"},
        {"Main", "bIsVisibleCellLine", &Settings::bIsVisibleCellLine, R::WhenEmpty, "1"},
        {"Main", "BgColor", &Settings::BgColor, R::WhenEmpty, "#E7F4FE"},
        {"Main", "BgImg", &Settings::BgImg, R::None, ""},
        {"Main", "ScrollSpeed", &Settings::ScrollSpeed, R::WhenEmpty, "5"},
        {"Main", "LineHeight", &Settings::LineHeight, R::WhenEmpty, "160%"},
        {"Main", "FontColor", &Settings::FontColor, R::WhenEmpty, "#000000"},
        {"Main", "FontSize", &Settings::FontSize, R::WhenEmpty, "12"},
        {"Main", "FontName", &Settings::FontName, R::WhenEmpty, "宋体"},
        {"Main", "FontBold", &Settings::FontBold, R::WhenEmpty, "none"},
        {"Main", "FontItalic", &Settings::FontItalic, R::WhenEmpty, "none"},
        {"Main", "TitleFontSize", &Settings::TitleFontSize, R::WhenEmpty, "19"},
        {"Main", "TitleFontName", &Settings::TitleFontName, R::WhenEmpty, "宋体"},
        {"Main", "BossKey", &Settings::BossKey, R::None, ""},
        {"Main", "IntervalTime", &Settings::IntervalTime, R::None, ""},
        {"Main", "bIsNewMessageView", &Settings::bIsNewMessageView, R::None, ""},
        {"Main", "bIsManualSelect", &Settings::bIsManualSelect, R::None, ""},
        {"Main", "ListPerLineNums", &Settings::ListPerLineNums, R::WhenEmpty, "2"},
        {"Main", "bIsNotify", &Settings::bIsNotify, R::None, ""},
        {"Main", "DelayTime", &Settings::DelayTime, R::WhenEmpty, "0"},
        {"Main", "bIsJudgePicExt", &Settings::bIsJudgePicExt, R::WhenEmpty, "0"},
        {"Main", "bIsAutoType", &Settings::bIsAutoType, R::WhenEmpty, "0"},
        {"Main", "bIsAutoDisplayorder", &Settings::bIsAutoDisplayorder, R::None, ""},
        {"Main", "Left1", &Settings::Left1, R::None, ""},
        {"Main", "Right1", &Settings::Right1, R::None, ""},
        {"Main", "bIsChmDefine", &Settings::bIsChmDefine, R::None, ""},
        {"Main", "chmAuthor", &Settings::chmAuthor, R::None, ""},
        {"Main", "TitleWidth1", &Settings::TitleWidth1, R::WhenNotNumber, "5000"},
        {"Main", "TitleWidth2", &Settings::TitleWidth2, R::WhenNotNumber, "2000"},
        {"Main", "TitleWidth3", &Settings::TitleWidth3, R::WhenNotNumber, "4000"},
        {"Main", "TitleWidth4", &Settings::TitleWidth4, R::WhenNotNumber, "2000"},
        {"Main", "TitleWidth5", &Settings::TitleWidth5, R::WhenNotNumber, "2000"},
        {"Main", "bIsOneBookMark", &Settings::bIsOneBookMark, R::WhenEmpty, "0"},
        {"Main", "bIsDeleteUrl", &Settings::bIsDeleteUrl, R::WhenEmpty, "0"},
        {"Main", "bIsVolumeSet", &Settings::bIsVolumeSet, R::WhenEmpty, "1"},
        {"Main", "bIsEntireScreen", &Settings::bIsEntireScreen, R::WhenEmpty, "0"},
        {"Main", "bIsIERButton", &Settings::bIsIERButton, R::WhenEmpty, "1"},
        {"Main", "bIsCenterPic", &Settings::bIsCenterPic, R::WhenEmpty, "0"},
        {"Main", "MultGetNums", &Settings::MultGetNums, R::WhenEmpty, "5"},
        {"Main", "MaxFailedUpdates", &Settings::MaxFailedUpdates, R::WhenEmpty, "5"},
        {"Main", "Skin", &Settings::Skin, R::WhenNotNumber, "1"},
        {"Main", "bIsAutoShutdown", &Settings::bIsAutoShutdown, R::OnlyOne, "0"},
        {"Main", "charset", &Settings::charset, R::WhenEmpty, "gb2312"},
        {"Main", "bIsSearchSelSite", &Settings::bIsSearchSelSite, R::WhenEmpty, "0"},
        {"Main", "bIsEndSearchOnce", &Settings::bIsEndSearchOnce, R::WhenEmpty, "0"},
        {"Main", "bIsViewLyric", &Settings::bIsViewLyric, R::WhenEmpty, "0"},
        {"Main", "bIsRndPlay", &Settings::bIsRndPlay, R::WhenEmpty, "0"},
        {"Main", "LinkDepth", &Settings::LinkDepth, R::WhenEmpty, "1"},
        {"Main", "bIsAddMore", &Settings::bIsAddMore, R::WhenEmpty, "0"},
        {"Main", "DownSiteStr", &Settings::DownSiteStr, R::None, ""},
        {"Main", "bIsAutoStart", &Settings::bIsAutoStart, R::WhenEmpty, "0"},
        {"Main", "bIsOtherEditor", &Settings::bIsOtherEditor, R::WhenEmpty, "0"},
        {"Main", "OtherEditor", &Settings::OtherEditor, R::None, ""},
        {"Main", "bIsAutoAllReNew", &Settings::bIsAutoAllReNew, R::WhenEmpty, "0"},
        {"Main", "bIsAutoMin", &Settings::bIsAutoMin, R::WhenEmpty, "0"},
        {"Main", "tbrWebKey", &Settings::tbrWebKey, R::None, ""},
        {"Chm", "chmList", &Settings::chmList, R::WhenEmpty, "1"},
        {"Chm", "chmIndex", &Settings::chmIndex, R::WhenEmpty, "1"},
        {"Chm", "chmHide", &Settings::chmHide, R::WhenEmpty, "1"},
        {"Chm", "chmLocate", &Settings::chmLocate, R::WhenEmpty, "0"},
        {"Chm", "chmPrev", &Settings::chmPrev, R::WhenEmpty, "0"},
        {"Chm", "chmNext", &Settings::chmNext, R::WhenEmpty, "0"},
        {"Chm", "chmBack", &Settings::chmBack, R::WhenEmpty, "1"},
        {"Chm", "chmForward", &Settings::chmForward, R::WhenEmpty, "1"},
        {"Chm", "chmStop", &Settings::chmStop, R::WhenEmpty, "0"},
        {"Chm", "chmRefresh", &Settings::chmRefresh, R::WhenEmpty, "0"},
        {"Chm", "chmHome", &Settings::chmHome, R::WhenEmpty, "0"},
        {"Chm", "chmHomeUrl", &Settings::chmHomeUrl, R::None, ""},
        {"Chm", "chmFont", &Settings::chmFont, R::WhenEmpty, "0"},
        {"Chm", "chmPrint", &Settings::chmPrint, R::WhenEmpty, "1"},
        {"Chm", "chmOption", &Settings::chmOption, R::WhenEmpty, "1"},
        {"Chm", "chmJump1", &Settings::chmJump1, R::WhenEmpty, "0"},
        {"Chm", "chmJump1Title", &Settings::chmJump1Title, R::None, ""},
        {"Chm", "chmJump1Url", &Settings::chmJump1Url, R::None, ""},
        {"Chm", "chmJump2", &Settings::chmJump2, R::WhenEmpty, "0"},
        {"Chm", "chmJump2Title", &Settings::chmJump2Title, R::None, ""},
        {"Chm", "chmJump2Url", &Settings::chmJump2Url, R::None, ""},
        {"Chm", "chmSavePos", &Settings::chmSavePos, R::None, ""},
        {"Chm", "chmBookmark", &Settings::chmBookmark, R::None, ""},
    };
    return table;
}

// Returns a pointer into the shared table, which the caller must not delete, or nullptr when no
// row has that name. The search takes a name alone and ignores the section, so names have to stay
// unique across Main and Chm: with a duplicate, the earlier row would hide the later one. A caller
// that cares about the section checks key->section itself.
const Settings::Key* Settings::findKey(const QString& name)
{
    // A plain walk from the first row, so the cost grows with the table; that is small beside the
    // file access that surrounds it when settings are saved.
    for (const Key& k : keys()) {
        // Case is ignored, so "bgcolor" finds the BgColor row. The names are compared as Latin-1,
        // so a key name in the table has to stay plain ASCII, unlike the default texts.
        if (name.compare(QLatin1String(k.name), Qt::CaseInsensitive) == 0)
            return &k;
    }
    // Reached for an unknown or empty name, since no row has an empty name. Callers have to test
    // for this before they use the row.
    return nullptr;
}

} // namespace core
