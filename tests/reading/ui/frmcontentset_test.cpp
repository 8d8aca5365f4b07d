/*
 * Drives the content settings dialog by calling its handlers and reading its boxes, over a
 * temporary data folder. Tests that need the shipped style sheet copy it to chm/style.css before
 * they build the dialog, because the opening values depend on it: the background is #E7F4FE
 * without the sheet and #F7F3E8 with it. OK carries the choices into the context's settings and
 * into the sheet. paneLook then has a browser compute the styles of a chapter page, so the sheet
 * is judged by its effect as well as by its text.
 */
#include "core/programcontext.h"
#include "core/storage/fileroutines.h"
#include "reading/ui/frmcontentset.h"
#include "support/browserprobe.h"
#include "support/focus.h"
#include "support/tempdatadir.h"
#include "support/testfolders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

using reading::frmContentSet;

class ContentSet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ctx = std::make_unique<core::ProgramContext>(dir.path());
        ctx->setMessageSink(&sink);
    }
    // Declared before ctx, so the context built on this path is destroyed before the directory
    // object.
    testsupport::TempDataDir dir;
    std::unique_ptr<core::ProgramContext> ctx;
    core::RecordingMessageSink sink;
};

TEST_F(ContentSet, OpensOnTheSettingsAndKeepsAFontTheSystemLacks)
{
    frmContentSet form(*ctx);
    EXPECT_EQ(form.cboFontSize->currentText(), QStringLiteral("12"));
    EXPECT_EQ(form.cboTitleFontSize->currentText(), QStringLiteral("19"));
    EXPECT_EQ(form.cboLineHeight->currentText(), QStringLiteral("160%"));
    EXPECT_EQ(form.cboScrollSpeed->currentText(), QStringLiteral("5"));
    EXPECT_EQ(form.cboBgImg->currentText(), QStringLiteral("无"));
    EXPECT_EQ(form.cboBossKey->currentText(), QStringLiteral("无"));
    // The 53 entries run from index 0 to 52, so the next check reads the last one.
    EXPECT_EQ(form.cboBossKey->count(), 53);
    EXPECT_EQ(form.cboBossKey->itemText(52), QStringLiteral("Shift+Z"));
    EXPECT_EQ(form.cboFontSize->count(), 16);
    // isHidden works on a form that was never shown; isVisible would be false here whatever the
    // dialog did.
    EXPECT_TRUE(form.Picture1->isHidden());
    EXPECT_EQ(form.values().FontName, QStringLiteral("宋体"));
    EXPECT_EQ(form.values().BgColor, QStringLiteral("#E7F4FE"));

    // Cancel must leave no sheet behind; the folder had none when the dialog opened.
    form.cmdCancel_Click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_FALSE(core::FileExists(dir.file("chm/style.css")));
}

TEST_F(ContentSet, PictureImportAndOk)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(dir.file("x.bmp")));
    // The folder is filled before the dialog is built. The list then holds 无 and old.bmp, which
    // makes 2; x.bmp lies outside bgimage and is not counted.
    QDir().mkpath(dir.file("bgimage"));
    ASSERT_TRUE(image.save(dir.file("bgimage/old.bmp")));
    frmContentSet form(*ctx);
    ASSERT_EQ(form.cboBgImg->count(), 2);
    QString next = dir.file("missing.bmp");
    // Captures next by reference, so assigning next is enough to change what the following click
    // picks.
    form.choosePicture = [&] { return next; };
    form.cmdBgImgSel_Click();
    EXPECT_EQ(sink.messages.last(), QStringLiteral("无此文件"));
    next = dir.file("bgimage/old.bmp");
    form.cmdBgImgSel_Click();
    EXPECT_EQ(sink.messages.last(), QStringLiteral("在可选择的背景图片中已有同名的图片，请改名或者另选"));
    // A picture from outside bgimage with an unused name is accepted: it is copied in, selected
    // and previewed.
    next = dir.file("x.bmp");
    form.cmdBgImgSel_Click();
    EXPECT_EQ(form.cboBgImg->currentText(), QStringLiteral("x.bmp"));
    EXPECT_TRUE(core::FileExists(dir.file("bgimage/x.bmp")));
    EXPECT_FALSE(form.Picture1->isHidden());

    // An invalid QColor stands for a colour dialog that was cancelled, and the old colour has to
    // stay.
    form.chooseColour = [](const QColor&) { return QColor(); };
    form.lblFontColor_Click();
    EXPECT_EQ(form.values().FontColor, QStringLiteral("#000000"));
    form.chooseColour = [](const QColor&) { return QColor(Qt::red); };
    form.lblFontColor_Click();
    form.cboFontSize->setCurrentText("10.5");
    form.cmdOK_Click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(ctx->settings.FontColor, QStringLiteral("#FF0000"));
    EXPECT_EQ(ctx->settings.FontSize, QStringLiteral("10.5"));
    EXPECT_EQ(ctx->settings.BgImg, QStringLiteral("x.bmp"));
    // The address is relative to the sheet in chm, so it climbs one level to reach bgimage beside
    // it.
    EXPECT_TRUE(core::ReadTextFile(dir.file("chm/style.css")).contains("url(../bgimage/x.bmp)"));
}

// What the pane shows of a chapter page written from the shipped template: background, text colour, font, sizes,
// weight, style and line height as the browser computes them.
QString paneLook(const testsupport::TempDataDir& dir)
{
    // QFile::copy does not overwrite, and this function runs several times in one test, so the
    // earlier page has to go first.
    QFile::remove(dir.file("chm/000001/1.htm"));
    QDir().mkpath(dir.file("chm/000001"));
    QFile::copy(testsupport::fixturesDir() + QStringLiteral("/../../model/vbArticle1.htm"),
                dir.file("chm/000001/1.htm"));
    // The values are joined by | in a fixed order. Weight and style are the fifth and sixth, side
    // by side, and the bold and italic check relies on that.
    return testsupport::evaluateInPage(
        QUrl::fromLocalFile(dir.file("chm/000001/1.htm")),
        "var b = getComputedStyle(document.body), t = getComputedStyle(document.querySelector('.pv-text')),"
        " h = getComputedStyle(document.querySelector('.pv-title'));"
        // A family named twice in a list is one font.
        "function fonts(f) { return f.split(',').map(function (x) { return x.trim(); })"
        "  .filter(function (x, i, all) { return all.indexOf(x) == i; }).join(','); }"
        "[b.backgroundColor, b.color, fonts(t.fontFamily), t.fontSize, t.fontWeight, t.fontStyle, t.lineHeight,"
        " fonts(h.fontFamily), h.fontSize].join('|')");
}

TEST_F(ContentSet, ShowsWhatThePaneUsesAndAnUnchangedOkChangesNothing)
{
    // The data folder as a first start leaves it: the shipped sheet, the settings' defaults in book.ini.
    QDir().mkpath(dir.file("chm"));
    ASSERT_TRUE(QFile::copy(testsupport::fixturesDir() + QStringLiteral("/../../model/chm/style.css"),
                            dir.file("chm/style.css")));
    // Taken before any dialog opens, as the reference for the look after an unchanged OK.
    const QString before = paneLook(dir);
    // Without this, two empty results would compare equal below. A transparent background,
    // computed as rgba(0, 0, 0, 0), fails here too.
    ASSERT_TRUE(before.startsWith("rgb(")) << qPrintable(before);
    {
        // The block destroys this dialog before the next is built, so the later one has to read
        // back what was stored.
        frmContentSet form(*ctx);
        EXPECT_EQ(form.values().BgColor, QStringLiteral("#F7F3E8"));
        // A CSS inch is 96px or 72pt, so 18 * 72 / 96 = 13.5.
        EXPECT_EQ(form.cboFontSize->currentText(), QStringLiteral("13.5")); // the sheet's 18px
        EXPECT_EQ(form.cboFontName->currentText(), QStringLiteral("WenQuanYi Zen Hei"));
        form.cmdOK_Click();
    }
    const QString sheet = core::ReadTextFile(dir.file("chm/style.css"));
    EXPECT_FALSE(sheet.contains("None")) << qPrintable(sheet);
    // Unticked boxes are written out as normal, not left out of the sheet.
    EXPECT_TRUE(sheet.contains("font-weight: normal; font-style: normal;")) << qPrintable(sheet);
    EXPECT_EQ(paneLook(dir).toStdString(), before.toStdString());

    // Bold and italic chosen reach the pane, and the dialog shows them again.
    {
        frmContentSet form(*ctx);
        EXPECT_EQ(form.values().BgColor, QStringLiteral("#F7F3E8"));
        form.chkFontBold->setChecked(true);
        form.chkFontItalic->setChecked(true);
        form.cmdOK_Click();
    }
    // Bold in the weight that shows bold with the font installed (800 for a single face of 500).
    EXPECT_TRUE(paneLook(dir).contains(QRegularExpression("\\|[7-9]00\\|italic\\|"))) << qPrintable(paneLook(dir));
    // A third dialog, opened after the second OK, shows that the ticks and the size survive being
    // stored.
    frmContentSet again(*ctx);
    EXPECT_TRUE(again.chkFontBold->isChecked());
    EXPECT_TRUE(again.chkFontItalic->isChecked());
    EXPECT_EQ(again.cboFontSize->currentText(), QStringLiteral("13.5"));
}

// The shipped sheet's 13.5 (18px) and its line height 1.9 are no entries of their lists: each stands between its
// neighbours, so the keys step from it to the next smaller and larger value, not to the list's end.
TEST_F(ContentSet, AValueTheListLacksStepsToItsNeighbours)
{
    QDir().mkpath(dir.file("chm"));
    ASSERT_TRUE(QFile::copy(testsupport::fixturesDir() + QStringLiteral("/../../model/chm/style.css"),
                            dir.file("chm/style.css")));
    frmContentSet form(*ctx);
    // Key events need a shown window with the box in focus.
    form.show();
    ASSERT_EQ(form.cboFontSize->currentText(), QStringLiteral("13.5"));
    // Takes its text by value because remove edits the string in place. "160%" gives 160, and a
    // size without a percent sign passes unchanged.
    const auto number = [](QString text) { return text.remove('%').toDouble(); };
    for (QComboBox* box : {form.cboFontSize, form.cboLineHeight}) {
        const QString shown = box->currentText();
        ASSERT_TRUE(testsupport::focusOn(box));
        QTest::keyClick(box, Qt::Key_Down);
        EXPECT_GT(number(box->currentText()), number(shown));
        const QString larger = box->currentText();
        // Going back up must land on the unlisted value itself, so it has to remain an entry after
        // the selection has left it.
        QTest::keyClick(box, Qt::Key_Up);
        EXPECT_EQ(box->currentText(), shown);
        // One step further is the smaller neighbour: from 13.5 this is 12, as the last check of
        // the test confirms.
        QTest::keyClick(box, Qt::Key_Up);
        EXPECT_LT(number(box->currentText()), number(shown));
        // The neighbours are the list's: every entry before is smaller, every entry after larger.
        for (int i = 0; i < box->count(); ++i)
            EXPECT_EQ(number(box->itemText(i)) < number(shown), i < box->findText(shown)) << qPrintable(box->itemText(i));
        EXPECT_NE(larger, shown);
    }
    // Adjacent indexes prove that no entry lies between 12 and 13.5.
    EXPECT_EQ(form.cboFontSize->findText("12") + 1, form.cboFontSize->findText("13.5"));
}
