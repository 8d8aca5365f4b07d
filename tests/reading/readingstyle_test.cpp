/*
 * Checks how reading-style values become files in a temporary data folder, and how named schemes
 * of those values are kept. Applying values stores them in the context's settings and book.ini and
 * rebuilds chm/style.css and chm/head.js, which the tests then read back as text. A page's body
 * class decides which look a background belongs to, and a later apply takes the other looks'
 * backgrounds from the sheet already written. Schemes are saved, overwritten and deleted by
 * position and name, with refusals and confirmations observed through a recording message sink.
 */
#include "support/markupforms.h"
#include "core/storage/fileroutines.h"
#include "core/storage/inifile.h"
#include "core/programcontext.h"
#include "core/data/readingdata.h"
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
    // The sink has to be attached before a test acts, since the scheme tests read its messages and
    // steer confirmations through its answer flag.
    void SetUp() override
    {
        ctx = std::make_unique<core::ProgramContext>(dir.path());
        ctx->setMessageSink(&sink);
    }
    // Reads the file anew on each call, so an expectation after a second apply sees the rebuilt
    // sheet and not an earlier copy.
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
    // The script holds ten times this setting: "1" gives "= 10;" and "10" further down gives "=
    // 100;". The semicolon in the expected text keeps the first from matching the second.
    v.ScrollSpeed = "1";
    v.FontSize = "10.5";
    ASSERT_TRUE(style.apply(v));
    EXPECT_EQ(ctx->settings.BgImg, QStringLiteral("bg1.jpg"));
    // An unset bold flag is stored as the word None, while the sheet must say "font-weight:
    // normal"; the setting's word is never valid as CSS output.
    EXPECT_EQ(ctx->settings.FontBold, QStringLiteral("None"));
    EXPECT_TRUE(sheet().contains("background: url(../bgimage/bg1.jpg);"));
    EXPECT_FALSE(sheet().contains("#E7F4FE"));
    EXPECT_TRUE(sheet().contains("color: #FF0000"));
    EXPECT_TRUE(sheet().contains("font-size: 10.5pt; font-weight: normal; font-style: normal;"));
    EXPECT_TRUE(sheet().contains("line-height: 160%"));
    // No opening placeholder bracket may survive, so each placeholder in the sheet's template has
    // been filled in.
    EXPECT_FALSE(sheet().contains("[["));
    EXPECT_TRUE(script().contains("= 10;"));
    const QString ini = core::ReadTextFile(dir.file("book.ini"));
    EXPECT_TRUE(ini.contains("FontColor=#FF0000"));
    EXPECT_TRUE(ini.contains("FontBold=None"));

    // With the picture cleared, the background falls back to the colour; while a picture was set,
    // the colour was absent from the sheet altogether.
    v.BgImg.clear();
    v.ScrollSpeed = "10";
    v.FontBold = true;
    ASSERT_TRUE(style.apply(v));
    EXPECT_TRUE(sheet().contains("background: #E7F4FE;"));
    EXPECT_TRUE(sheet().contains("font-weight: bold;"));
    EXPECT_FALSE(sheet().contains("None"));
    EXPECT_TRUE(script().contains("= 100;"));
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
        // The body tag the parser reads: not one in a comment or a title, nor a class named in another value.
        {"<html><!-- <body class=pv-simple> --><head><title><body class=pv-simple></title></head><body>",
         PageLook::Plain},
        {"<body data-x=' class=pv-simple' class=\"pv-framed\">", PageLook::Framed},
    };
    for (const auto& p : pages)
        EXPECT_EQ(ReadingStyle::lookOfPage(QString::fromUtf8(p.page)), p.look) << p.page;
    // Whatever markup form stands in the head, the real body tag after it must still be found and
    // its class read.
    for (const testsupport::markupforms::Form& f : testsupport::markupforms::forms())
        EXPECT_EQ(ReadingStyle::lookOfPage("<html><head>" + f.markup + "</head><body class=\"pv-page pv-framed\">"),
                  PageLook::Framed)
            << f.name;

    ReadingStyle style(*ctx);
    // Returns the value between "background: " (12 characters) and the next semicolon. The search
    // runs on from the selector, so the rule must declare its own background or a later rule's
    // would be returned. A selector that is not in the sheet gives an empty string.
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
    // The same values now go to the framed look; the simple look must keep #101010 from the
    // previous apply, which shows that one look's colour does not spill into another.
    v.BgColor = "#202020";
    ASSERT_TRUE(style.apply(v, PageLook::Framed));
    EXPECT_EQ(background("body.pv-simple"), "#101010");
    EXPECT_EQ(background(".pv-frame"), "#202020");
    EXPECT_EQ(style.current(PageLook::Simple).BgColor, "#101010");
    EXPECT_EQ(style.current(PageLook::Framed).BgColor, "#202020");
    // The sheet has this colour in lower case, #f7f3e8, but current hands it back in upper case.
    EXPECT_EQ(style.current(PageLook::Plain).BgColor, "#F7F3E8");
}

TEST(StyleBackground, PictureNamesCannotBreakTheSheet)
{
    // An empty name yields the plain colour and a simple name goes into url() unquoted. A space
    // forces quotes, and a quote inside the name is escaped with a backslash, so the text after it
    // stays part of the string instead of closing the rule and opening another.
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
    // A name of blanks only is refused with -1; otherwise the result is the scheme's position in
    // the list. Surrounding blanks are trimmed before the name is stored.
    EXPECT_EQ(style.saveScheme("  ", v), -1);
    EXPECT_EQ(sink.messages.last(), QStringLiteral("请输入方案名称"));
    EXPECT_EQ(style.saveScheme(" 夜间 ", v, &added), 0);
    EXPECT_TRUE(added);
    EXPECT_EQ(sink.messages.last(), QStringLiteral("\"夜间\"方案保存成功"));
    EXPECT_EQ(style.saveScheme("Night", v), 1);
    // Names differ by case here, so "night" becomes a third entry and does not overwrite "Night".
    EXPECT_EQ(style.saveScheme("night", v), 2);
    v.FontColor = "#445566";
    // Declining the overwrite question returns -1. Accepting it keeps the scheme at position 0 and
    // reports added as false.
    sink.answer = false;
    EXPECT_EQ(style.saveScheme("夜间", v), -1);
    sink.answer = true;
    EXPECT_EQ(style.saveScheme("夜间", v, &added), 0);
    EXPECT_FALSE(added);
    EXPECT_EQ(sink.questions.last(), QStringLiteral("该方案名称已存在，是否覆盖?"));

    // A second instance has to load the list from what the first one stored, in the order the
    // schemes were added.
    ReadingStyle again(*ctx);
    EXPECT_EQ(again.loadSchemes(), (QStringList{"夜间", "Night", "night"}));
    StyleValues other;
    other.LineHeight = "200%";
    // The scheme supplies the font colour, but the line height of the values passed in survives:
    // 200% stays although the scheme was saved from values with the default.
    const StyleValues applied = again.withScheme(other, again.findScheme("夜间"));
    EXPECT_EQ(applied.FontColor, QStringLiteral("#445566"));
    EXPECT_EQ(applied.LineHeight, QStringLiteral("200%"));

    EXPECT_FALSE(again.deleteScheme(-1, ""));
    EXPECT_EQ(sink.messages.last(), QStringLiteral("请选择具体的方案"));
    ASSERT_TRUE(again.deleteScheme(1, "Night"));
    EXPECT_EQ(again.loadSchemes(), (QStringList{"夜间", "night"}));
    ASSERT_TRUE(again.deleteScheme(0, "夜间"));
    // Positions shift after each deletion: once the entry at 0 is gone, "night" moves from 1 to 0.
    // Deleting the last scheme also removes the file.
    ASSERT_TRUE(again.deleteScheme(0, "night"));
    EXPECT_FALSE(core::FileExists(dir.file("showtype.xml")));
    EXPECT_EQ(sink.messages.last(), QStringLiteral("方案删除成功"));
}

TEST_F(Style, BrokenSchemeFileIsPutAsideAndTheListStartsEmpty)
{
    dir.write("showtype.xml", "<<broken");
    ReadingStyle style(*ctx);
    EXPECT_TRUE(style.loadSchemes().isEmpty());
    // The unreadable file is renamed, not deleted, so its content is still there when the next
    // save writes a new list starting at position 0.
    EXPECT_EQ(QDir(dir.path()).entryList({"showtype.xml.bad-*"}).size(), 1);
    EXPECT_EQ(style.saveScheme("新", StyleValues()), 0);
}
