// The settings block: every user setting as a text value named by its key in book.ini. Flags are "1"/"0", numbers
// decimal texts. Members start at their defaults; SettingsStore loads and saves them.
#pragma once

#include <QString>

#include <vector>

namespace core {

struct Settings
{
    // [Main]
    QString bIsNovelNewDown = QStringLiteral("1");
    QString bIsNovelPicDown = QStringLiteral("1");
    QString bIsNovelSetGood = QStringLiteral("1");
    QString ArticleStyle = QStringLiteral("普通样式");
    QString NovelConnTimeOut = QStringLiteral("30");
    QString NovelChmPath; // the e-book folder: paths::defaultEbookFolder() once loaded, unless the user chose one
    QString bIsNotReadChm = QStringLiteral("0");
    QString bIsStartLastArticle = QStringLiteral("1");
    QString LastNovelID;
    QString LastArticleID;
    QString bIsVisibleToolBar = QStringLiteral("1");
    QString bIsVisibleNav = QStringLiteral("1");
    QString bIsVisibleStatusBar = QStringLiteral("1");
    QString bIsVisibleCellLine = QStringLiteral("1");
    QString BgColor = QStringLiteral("#E7F4FE");
    QString BgImg;
    QString ScrollSpeed = QStringLiteral("5");
    QString LineHeight = QStringLiteral("160%");
    QString FontColor = QStringLiteral("#000000");
    QString FontSize = QStringLiteral("12");
    QString FontName = QStringLiteral("宋体");
    QString FontBold = QStringLiteral("none");
    QString FontItalic = QStringLiteral("none");
    QString TitleFontSize = QStringLiteral("19");
    QString TitleFontName = QStringLiteral("宋体");
    QString BossKey;
    QString IntervalTime;
    QString bIsNewMessageView;
    QString bIsManualSelect;
    QString ListPerLineNums = QStringLiteral("2");
    QString bIsNotify;
    QString DelayTime = QStringLiteral("0");
    QString bIsJudgePicExt = QStringLiteral("0");
    QString bIsAutoType = QStringLiteral("0");
    QString bIsAutoDisplayorder;
    QString Left1;
    QString Right1;
    QString bIsChmDefine;
    QString chmAuthor;
    QString TitleWidth1 = QStringLiteral("5000");
    QString TitleWidth2 = QStringLiteral("2000");
    QString TitleWidth3 = QStringLiteral("4000");
    QString TitleWidth4 = QStringLiteral("2000");
    QString TitleWidth5 = QStringLiteral("2000");
    QString bIsOneBookMark = QStringLiteral("0");
    QString bIsDeleteUrl = QStringLiteral("0");
    QString bIsVolumeSet = QStringLiteral("1");
    QString bIsEntireScreen = QStringLiteral("0");
    QString bIsIERButton = QStringLiteral("1");
    QString bIsCenterPic = QStringLiteral("0");
    QString MultGetNums = QStringLiteral("5");
    QString MaxFailedUpdates = QStringLiteral("5"); // updates in a row a chapter link may fail before it is left out
    QString Skin = QStringLiteral("1");
    QString bIsAutoShutdown = QStringLiteral("0");
    QString charset = QStringLiteral("gb2312");
    QString bIsSearchSelSite = QStringLiteral("0");
    QString bIsEndSearchOnce = QStringLiteral("0");
    QString bIsViewLyric = QStringLiteral("0");
    QString bIsRndPlay = QStringLiteral("0");
    QString LinkDepth = QStringLiteral("1");
    QString bIsAddMore = QStringLiteral("0");
    QString DownSiteStr;
    QString bIsAutoStart = QStringLiteral("0");
    QString bIsOtherEditor = QStringLiteral("0");
    QString OtherEditor;
    QString bIsAutoAllReNew = QStringLiteral("0");
    QString bIsAutoMin = QStringLiteral("0");
    QString tbrWebKey;

    // [Chm]
    QString chmList = QStringLiteral("1");
    QString chmIndex = QStringLiteral("1");
    QString chmHide = QStringLiteral("1");
    QString chmLocate = QStringLiteral("0");
    QString chmPrev = QStringLiteral("0");
    QString chmNext = QStringLiteral("0");
    QString chmBack = QStringLiteral("1");
    QString chmForward = QStringLiteral("1");
    QString chmStop = QStringLiteral("0");
    QString chmRefresh = QStringLiteral("0");
    QString chmHome = QStringLiteral("0");
    QString chmHomeUrl;
    QString chmFont = QStringLiteral("0");
    QString chmPrint = QStringLiteral("1");
    QString chmOption = QStringLiteral("1");
    QString chmJump1 = QStringLiteral("0");
    QString chmJump1Title;
    QString chmJump1Url;
    QString chmJump2 = QStringLiteral("0");
    QString chmJump2Title;
    QString chmJump2Url;
    QString chmSavePos;
    QString chmBookmark;

    // How a key's default is applied when it is loaded.
    enum class DefaultRule {
        None,          // no default: stays as read (possibly empty)
        WhenEmpty,     // the default replaces an empty value
        WhenNotNumber, // the default replaces a value that is not a number
        OnlyOne,       // anything but "1" becomes "0"
        ChmFolder,     // empty (or the data folder's "chm", earlier versions' default) becomes paths::defaultEbookFolder()
    };
    struct Key
    {
        const char* section; // "Main" or "Chm"
        const char* name;
        QString Settings::*member;
        DefaultRule rule;
        const char* defaultValue; // UTF-8
    };
    // All ninety keys: Main in table order, then Chm.
    static const std::vector<Key>& keys();
    static const Key* findKey(const QString& name);

    QString& value(const Key& key) { return this->*key.member; }
    const QString& value(const Key& key) const { return this->*key.member; }
};

} // namespace core
