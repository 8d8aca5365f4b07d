/*
 * Builds a settings form for the compiled e-book viewer from two small factory lambdas and moves
 * its values between widgets and the program settings. Each check box and text field is filed in a
 * hash under the name of the setting it edits, so ShowChmSettings and SaveChmSettings are plain
 * walks over those hashes and name no widget themselves. The constructor makes the widgets first
 * and loads the stored values last. OK writes the values back and closes the dialog if the
 * settings file was written.
 */
#include "ebooks/ui/frmchmset.h"

#include "core/programcontext.h"
#include "core/library/settingsstore.h"
#include "core/widgets/windowhelpers.h"
#include "ebooks/ui/viewercaptions.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ebooks {

frmChmSet::frmChmSet(core::ProgramContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("frmChmSet"));
    setWindowTitle(QStringLiteral("电子书面板设置"));
    auto check = [this](const char* key, const char* caption) {
        auto* box = new QCheckBox(QString::fromUtf8(caption), this);
        box->setObjectName(QStringLiteral("chk") + QString::fromLatin1(key));
        // The hash key ties the box to its setting: loading and saving look the setting up by this
        // exact name, so a box under a misspelt key would show and keep nothing.
        checks.insert(QString::fromLatin1(key), box);
        return box;
    };
    auto text = [this](const char* key, int length) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("txt") + QString::fromLatin1(key));
        // The limit is in characters and binds typing as well as text set by ShowChmSettings; a
        // longer stored value is cut when shown.
        edit->setMaxLength(length);
        texts.insert(QString::fromLatin1(key), edit);
        return edit;
    };

    auto* basic = new QGroupBox(QStringLiteral("导航面板设置"), this);
    basic->setObjectName(QStringLiteral("fraBasic"));
    auto* basicRow = new QHBoxLayout(basic);
    basicRow->addWidget(check("chmList", "目录"));
    basicRow->addWidget(check("chmIndex", "索引"));
    basicRow->addWidget(check("chmBookmark", "书签"));
    basicRow->addStretch();

    auto* buttons = new QGroupBox(QStringLiteral("工具栏按钮设置"), this);
    buttons->setObjectName(QStringLiteral("Frame4"));
    auto* grid = new QGridLayout(buttons);
    const std::pair<const char*, const char*> plain[] = {
        {"chmHide", "隐藏"}, {"chmLocate", "定位"},  {"chmPrev", "上一步"}, {"chmNext", "下一步"},
        {"chmBack", "后退"}, {"chmForward", "前进"}, {"chmStop", "停止"},   {"chmRefresh", "刷新"},
        {"chmFont", "字体"}, {"chmPrint", "打印"},   {"chmOption", "选项"},
    };
    int i = 0;
    for (const auto& [key, caption] : plain) {
        // Four boxes to a row: the sixth entry, i = 5, lands in row 1, column 1.
        grid->addWidget(check(key, caption), i / 4, i % 4);
        ++i;
    }
    // The viewer's commands that the help window shows too have the keys they have there.
    checks.value(QStringLiteral("chmBack"))->setText(ViewerCaptions::back());
    checks.value(QStringLiteral("chmForward"))->setText(ViewerCaptions::forward());
    // Rounds up to the first free row: the 11 plain boxes fill rows 0 to 2, and (11 + 3) / 4 gives
    // 3. The home page takes that row and the two custom jumps take rows 4 and 5.
    int row = (i + 3) / 4;
    // The fields after a check box are named for it: their group's title would name them otherwise.
    grid->addWidget(check("chmHome", "主页"), row, 0);
    checks.value(QStringLiteral("chmHome"))->setText(ViewerCaptions::home());
    grid->addWidget(text("chmHomeUrl", 100), row, 1, 1, 3);
    texts.value(QStringLiteral("chmHomeUrl"))->setAccessibleName(QStringLiteral("主页网址"));
    for (int n = 1; n <= 2; ++n) {
        ++row;
        // Gives "chmJump1" and "chmJump2"; the suffixes "Title" and "Url" added below complete the
        // names of the text settings. All of them must match the setting names.
        const QByteArray jump = "chmJump" + QByteArray::number(n);
        const QString caption = QStringLiteral("自定义%1").arg(n);
        grid->addWidget(check(jump.constData(), caption.toUtf8().constData()), row, 0);
        grid->addWidget(text((jump + "Title").constData(), 50), row, 1);
        grid->addWidget(new QLabel(QStringLiteral("链接"), this), row, 2);
        grid->addWidget(text((jump + "Url").constData(), 100), row, 3);
        texts.value(QString::fromLatin1(jump + "Title"))->setAccessibleName(caption + QStringLiteral("名称"));
        texts.value(QString::fromLatin1(jump + "Url"))->setAccessibleName(caption + QStringLiteral("链接"));
    }

    auto* position = new QGroupBox(QStringLiteral("窗口位置"), this);
    position->setObjectName(QStringLiteral("Frame1"));
    auto* positionRow = new QHBoxLayout(position);
    positionRow->addWidget(check("chmSavePos", "保存窗口位置和大小"));

    cmdOK = new QPushButton(QStringLiteral("确定"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("取消"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(cmdOK);
    bottom->addWidget(cmdCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(basic);
    layout->addWidget(buttons);
    layout->addWidget(position);
    layout->addLayout(bottom);

    // The dialog closes after a successful save; when the file cannot be written it stays open
    // with the user's entries, after SaveChmSettings has reported it.
    connect(cmdOK, &QPushButton::clicked, this, [this] {
        if (SaveChmSettings())
            accept();
    });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    core::widgets::SetFormFont(this);
    // Must follow the last check() and text() call, because it fills just the widgets already in
    // the hashes.
    ShowChmSettings();
}

void frmChmSet::ShowChmSettings()
{
    for (auto it = checks.cbegin(); it != checks.cend(); ++it) {
        // A name the settings do not know is skipped, leaving its box unticked. Just the exact
        // text "1" ticks a box; an empty or other value counts as off.
        if (const core::Settings::Key* key = core::Settings::findKey(it.key()))
            it.value()->setChecked(ctx_.settings.value(*key) == QLatin1String("1"));
    }
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        if (const core::Settings::Key* key = core::Settings::findKey(it.key()))
            it.value()->setText(ctx_.settings.value(*key));
    }
}

bool frmChmSet::SaveChmSettings()
{
    for (auto it = checks.cbegin(); it != checks.cend(); ++it) {
        // The values go into the settings in memory here; SaveChmSettingsToIni below then writes
        // the file from the context, so both loops must come before it.
        if (const core::Settings::Key* key = core::Settings::findKey(it.key()))
            ctx_.settings.value(*key) = it.value()->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    }
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        // Blanks around the text are dropped, so a field holding just spaces is stored as empty.
        if (const core::Settings::Key* key = core::Settings::findKey(it.key()))
            ctx_.settings.value(*key) = it.value()->text().trimmed();
    }
    if (core::SaveChmSettingsToIni(ctx_))
        return true;
    ctx_.message(QStringLiteral("设置无法保存到") + ctx_.IniFilePath);
    return false;
}

} // namespace ebooks
