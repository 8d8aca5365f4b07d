#include "core/fileroutines.h"
#include "core/programcontext.h"
#include "reading/ui/frmcontentset.h"
#include "support/tempdatadir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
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
    EXPECT_EQ(form.cboBossKey->count(), 53);
    EXPECT_EQ(form.cboBossKey->itemText(52), QStringLiteral("Shift+Z"));
    EXPECT_EQ(form.cboFontSize->count(), 16);
    EXPECT_TRUE(form.Picture1->isHidden());
    EXPECT_EQ(form.values().FontName, QStringLiteral("宋体"));
    EXPECT_EQ(form.values().BgColor, QStringLiteral("#E7F4FE"));

    form.cmdCancel_Click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_FALSE(core::FileExists(dir.file("chm/style.css")));
}

TEST_F(ContentSet, PictureImportAndOk)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(dir.file("x.bmp")));
    QDir().mkpath(dir.file("bgimage"));
    ASSERT_TRUE(image.save(dir.file("bgimage/old.bmp")));
    frmContentSet form(*ctx);
    ASSERT_EQ(form.cboBgImg->count(), 2);
    QString next = dir.file("missing.bmp");
    form.choosePicture = [&] { return next; };
    form.cmdBgImgSel_Click();
    EXPECT_EQ(sink.messages.last(), QStringLiteral("无此文件"));
    next = dir.file("bgimage/old.bmp");
    form.cmdBgImgSel_Click();
    EXPECT_EQ(sink.messages.last(), QStringLiteral("在可选择的背景图片中已有同名的图片，请改名或者另选"));
    next = dir.file("x.bmp");
    form.cmdBgImgSel_Click();
    EXPECT_EQ(form.cboBgImg->currentText(), QStringLiteral("x.bmp"));
    EXPECT_TRUE(core::FileExists(dir.file("bgimage/x.bmp")));
    EXPECT_FALSE(form.Picture1->isHidden());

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
    EXPECT_TRUE(core::ReadTextFile(dir.file("chm/style.css")).contains("url(../bgimage/x.bmp)"));
}
