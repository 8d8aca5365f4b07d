#include "core/fileroutines.h"
#include "core/inifile.h"
#include "core/programcontext.h"
#include "core/readingdata.h"
#include "reading/readingstyle.h"
#include "support/tempdatadir.h"

#include <QDir>
#include <QHash>
#include <gtest/gtest.h>

using reading::ReadingStyle;
using reading::StyleValues;

class Style : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ctx = std::make_unique<core::ProgramContext>(dir.path());
        ctx->setMessageSink(&sink);
    }
    QString sheet() { return core::ReadTextFile(dir.file("chm/style.css")); }
    QString script() { return core::ReadTextFile(dir.file("chm/head.js")); }
    testsupport::TempDataDir dir;
    std::unique_ptr<core::ProgramContext> ctx;
    core::RecordingMessageSink sink;
};

TEST_F(Style, OkStoresTheSettingsAndRebuildsSheetAndScript)
{
    ReadingStyle style(*ctx);
    StyleValues v;
    v.BgImg = "bg1.jpg";
    v.FontColor = "#FF0000";
    v.ScrollSpeed = "1";
    v.FontSize = "10.5";
    ASSERT_TRUE(style.apply(v));
    EXPECT_EQ(ctx->settings.BgImg, QStringLiteral("bg1.jpg"));
    EXPECT_EQ(ctx->settings.FontBold, QStringLiteral("None"));
    EXPECT_TRUE(sheet().contains("background: url(../bgimage/bg1.jpg);"));
    EXPECT_FALSE(sheet().contains("#E7F4FE"));
    EXPECT_TRUE(sheet().contains("color: #FF0000"));
    EXPECT_TRUE(sheet().contains("font-size: 10.5pt; font-weight: normal; font-style: normal;"));
    EXPECT_TRUE(sheet().contains("line-height: 160%"));
    EXPECT_FALSE(sheet().contains("[["));
    EXPECT_TRUE(script().contains("= 10;"));
    const QString ini = core::ReadTextFile(dir.file("book.ini"));
    EXPECT_TRUE(ini.contains("FontColor=#FF0000"));
    EXPECT_TRUE(ini.contains("FontBold=None"));

    v.BgImg.clear();
    v.ScrollSpeed = "10";
    v.FontBold = true;
    ASSERT_TRUE(style.apply(v));
    EXPECT_TRUE(sheet().contains("background: #E7F4FE;"));
    EXPECT_TRUE(sheet().contains("font-weight: bold;"));
    EXPECT_FALSE(sheet().contains("None"));
    EXPECT_TRUE(script().contains("= 100;"));
}

// Bold is asked for in the weight that draws bold with the fonts the text is drawn in: a browser draws a face as it
// is when it is no more than 200 lighter than the weight asked for, so a single face of 500 (WenQuanYi Zen Hei) needs
// 800. The families count up to the first that draws Chinese; one not installed is passed over, and a generic family
// comes by the browser's fallback, which makes bold as asked.
TEST(StyleBold, TheWeightDrawsBoldWithTheFontsInUse)
{
    const QHash<QString, reading::FontFaces> installed{
        {"WenQuanYi Zen Hei", {{500}, true}},
        {"Noto Sans CJK SC", {{100, 300, 350, 400, 500, 700, 900}, true}},
        {"DejaVu Sans", {{200, 400, 700}, false}},
        {"Light Song", {{300}, true}},
        {"Medium Latin", {{400, 550}, false}},
    };
    const auto fonts = [&](const QString& family) { return installed.value(family); };
    const struct
    {
        QStringList families;
        int weight;
    } cases[] = {
        {{"WenQuanYi Zen Hei", "Noto Sans CJK SC", "sans-serif"}, 800},
        {{"宋体", "WenQuanYi Zen Hei", "sans-serif"}, 800},
        {{"Noto Sans CJK SC", "WenQuanYi Zen Hei"}, 700},
        {{"DejaVu Sans", "WenQuanYi Zen Hei"}, 800},
        {{"DejaVu Sans", "Noto Sans CJK SC"}, 700},
        {{"Light Song"}, 700},
        {{"Medium Latin", "Noto Sans CJK SC"}, 800},
        {{"sans-serif", "WenQuanYi Zen Hei"}, 700},
        {{"宋体"}, 700},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadingStyle::boldWeight(c.families, fonts), c.weight) << qPrintable(c.families.join(','));
}

TEST_F(Style, TheSheetAsksForBoldInTheWeightItsFontsNeed)
{
    ReadingStyle style(*ctx);
    style.fonts = [](const QString& family) {
        return family == "WenQuanYi Zen Hei" ? reading::FontFaces{{500}, true} : reading::FontFaces{};
    };
    StyleValues v;
    v.FontName = "WenQuanYi Zen Hei";
    v.FontBold = true;
    ASSERT_TRUE(style.apply(v));
    EXPECT_TRUE(sheet().contains("font-weight: 800;")) << qPrintable(sheet());
    // Read back, it is bold.
    EXPECT_TRUE(style.current().FontBold);
    v.FontBold = false;
    ASSERT_TRUE(style.apply(v));
    EXPECT_TRUE(sheet().contains("font-weight: normal;"));
}

// A sheet written bold for other fonts (or by an earlier version, which asked for "bold") is made to show bold with the
// fonts installed now, its body text's weight alone changed; a sheet not bold, or settings not bold, stay as they are.
TEST_F(Style, ABoldSheetWrittenForOtherFontsShowsBoldAgain)
{
    ReadingStyle style(*ctx);
    StyleValues v;
    v.FontName = "WenQuanYi Zen Hei";
    v.FontBold = true;
    ASSERT_TRUE(style.apply(v)); // no fonts known: "bold"
    const QString before = sheet();
    ASSERT_TRUE(before.contains("font-weight: bold;"));
    style.fonts = [](const QString& family) {
        return family == "WenQuanYi Zen Hei" ? reading::FontFaces{{500}, true} : reading::FontFaces{};
    };
    EXPECT_TRUE(style.refreshBold());
    // The body text's weight alone: the frame's heading keeps its bold.
    QString expected = before;
    const qsizetype at = expected.indexOf("font-weight: bold;", expected.indexOf(".pv-text {"));
    expected.replace(at, 18, "font-weight: 800;");
    EXPECT_EQ(sheet().toStdString(), expected.toStdString());
    EXPECT_FALSE(style.refreshBold()) << "nothing more to change";
    // A font with a bold face installed meanwhile: bold again.
    style.fonts = [](const QString& family) {
        return family == "Noto Sans CJK SC" ? reading::FontFaces{{400, 700}, true} : reading::FontFaces{};
    };
    EXPECT_TRUE(style.refreshBold());
    EXPECT_EQ(sheet(), before);
    ctx->settings.FontBold = "None";
    style.fonts = [](const QString&) { return reading::FontFaces{{500}, true}; };
    EXPECT_FALSE(style.refreshBold());
    EXPECT_EQ(sheet(), before);
}

// The background chosen belongs to the look the dialog was opened on; the other looks keep theirs, as the present
// sheet gives them (the shipped sheet's where it says nothing).
TEST_F(Style, EachLookKeepsItsOwnBackground)
{
    using reading::PageLook;
    const struct
    {
        const char* page;
        PageLook look;
    } pages[] = {
        {"<html><body class=\"pv-page pv-simple\">", PageLook::Simple},
        {"<BODY id=x CLASS='pv-framed pv-page'>", PageLook::Framed},
        {"<body class=pv-simple>", PageLook::Simple},
        {"<body class=\"pv-page pv-plain\">", PageLook::Plain},
        {"<body class=\"pv-page\"><p class=\"pv-simple\">", PageLook::Plain},
        {"<html><head></head><body>", PageLook::Plain},
    };
    for (const auto& p : pages)
        EXPECT_EQ(ReadingStyle::lookOfPage(QString::fromUtf8(p.page)), p.look) << p.page;

    ReadingStyle style(*ctx);
    const auto background = [&](const QString& selector) {
        const qsizetype at = sheet().indexOf(selector + " {");
        const qsizetype from = sheet().indexOf("background: ", at) + 12;
        return at < 0 ? QString() : sheet().mid(from, sheet().indexOf(';', from) - from);
    };
    StyleValues v = style.current(PageLook::Simple);
    EXPECT_EQ(v.BgColor, QStringLiteral("#E7F4FE")); // no sheet yet: the setting
    v.BgColor = "#101010";
    ASSERT_TRUE(style.apply(v, PageLook::Simple));
    EXPECT_EQ(background("body.pv-simple"), "#101010");
    EXPECT_EQ(background(".pv-frame"), "#fffdf6");
    EXPECT_EQ(background("body.pv-page"), "#f7f3e8");
    v.BgColor = "#202020";
    ASSERT_TRUE(style.apply(v, PageLook::Framed));
    EXPECT_EQ(background("body.pv-simple"), "#101010");
    EXPECT_EQ(background(".pv-frame"), "#202020");
    EXPECT_EQ(style.current(PageLook::Simple).BgColor, "#101010");
    EXPECT_EQ(style.current(PageLook::Framed).BgColor, "#202020");
    EXPECT_EQ(style.current(PageLook::Plain).BgColor, "#F7F3E8");
}

TEST(StyleBackground, PictureNamesCannotBreakTheSheet)
{
    const struct
    {
        const char* image;
        const char* css;
    } cases[] = {{"", "#123456"},
                 {"bg1.jpg", "url(../bgimage/bg1.jpg)"},
                 {"a b.jpg", "url(\"../bgimage/a b.jpg\")"},
                 {"x\");}body{color:red.gif", "url(\"../bgimage/x\\\");}body{color:red.gif\")"}};
    for (const auto& c : cases)
        EXPECT_EQ(ReadingStyle::backgroundValue("#123456", QString::fromUtf8(c.image)), QString::fromUtf8(c.css))
            << c.image;
}

TEST_F(Style, SchemesSaveOverwriteAndDelete)
{
    ReadingStyle style(*ctx);
    EXPECT_TRUE(style.loadSchemes().isEmpty());
    StyleValues v;
    v.FontColor = "#112233";
    bool added = false;
    EXPECT_EQ(style.saveScheme("  ", v), -1);
    EXPECT_EQ(sink.messages.last(), QStringLiteral("请输入方案名称"));
    EXPECT_EQ(style.saveScheme(" 夜间 ", v, &added), 0);
    EXPECT_TRUE(added);
    EXPECT_EQ(sink.messages.last(), QStringLiteral("\"夜间\"方案保存成功"));
    EXPECT_EQ(style.saveScheme("Night", v), 1);
    EXPECT_EQ(style.saveScheme("night", v), 2);
    v.FontColor = "#445566";
    sink.answer = false;
    EXPECT_EQ(style.saveScheme("夜间", v), -1);
    sink.answer = true;
    EXPECT_EQ(style.saveScheme("夜间", v, &added), 0);
    EXPECT_FALSE(added);
    EXPECT_EQ(sink.questions.last(), QStringLiteral("该方案名称已存在，是否覆盖?"));

    ReadingStyle again(*ctx);
    EXPECT_EQ(again.loadSchemes(), (QStringList{"夜间", "Night", "night"}));
    StyleValues other;
    other.LineHeight = "200%";
    const StyleValues applied = again.withScheme(other, again.findScheme("夜间"));
    EXPECT_EQ(applied.FontColor, QStringLiteral("#445566"));
    EXPECT_EQ(applied.LineHeight, QStringLiteral("200%"));

    EXPECT_FALSE(again.deleteScheme(-1, ""));
    EXPECT_EQ(sink.messages.last(), QStringLiteral("请选择具体的方案"));
    ASSERT_TRUE(again.deleteScheme(1, "Night"));
    EXPECT_EQ(again.loadSchemes(), (QStringList{"夜间", "night"}));
    ASSERT_TRUE(again.deleteScheme(0, "夜间"));
    ASSERT_TRUE(again.deleteScheme(0, "night"));
    EXPECT_FALSE(core::FileExists(dir.file("showtype.xml")));
    EXPECT_EQ(sink.messages.last(), QStringLiteral("方案删除成功"));
}

TEST_F(Style, BrokenSchemeFileIsPutAsideAndTheListStartsEmpty)
{
    dir.write("showtype.xml", "<<broken");
    ReadingStyle style(*ctx);
    EXPECT_TRUE(style.loadSchemes().isEmpty());
    EXPECT_EQ(QDir(dir.path()).entryList({"showtype.xml.bad-*"}).size(), 1);
    EXPECT_EQ(style.saveScheme("新", StyleValues()), 0);
}
