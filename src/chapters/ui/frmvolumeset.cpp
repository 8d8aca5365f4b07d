/*
 * Asks for one volume name and hands it on in one of two ways, decided at OK: to applyToRows if
 * the caller has set it, otherwise to commands_.setVolume. An empty name or a failed setVolume
 * leaves the dialog open. The static ask serves the storing way, since it leaves applyToRows
 * unset.
 */
#include "chapters/ui/frmvolumeset.h"

#include "chapters/chaptercommands.h"
#include "chapters/ui/dialogbuttons.h"
#include "core/programcontext.h"
#include "core/widgets/windowhelpers.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace chapters {

frmVolumeSet::frmVolumeSet(core::ProgramContext& ctx, ChapterCommands& commands, const QString& novelId,
                           const QString& preset, QWidget* parent)
    : QDialog(parent), ctx_(ctx), commands_(commands), novelId_(novelId)
{
    setWindowTitle(QStringLiteral("设定分卷名"));
    auto* basic = new QGroupBox(this);
    auto* grid = new QVBoxLayout(basic);
    grid->addWidget(new QLabel(QStringLiteral("在这里您可为所有选中的章节设定分卷的名称"), basic));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("分卷名称"), basic));
    txtVolume = new QLineEdit(preset, basic);
    row->addWidget(txtVolume, 1);
    cmdLast = new QPushButton(QStringLiteral("最后分卷名"), basic);
    row->addWidget(cmdLast);
    grid->addLayout(row);
    // okCancel supplies cmdOK and cmdCancel, which the connects below need.
    QHBoxLayout* buttons = DialogButtons::okCancel(this, cmdOK, cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(basic);
    layout->addLayout(buttons);
    resize(420, sizeHint().height());
    core::widgets::SetFormFont(this);
    connect(cmdLast, &QPushButton::clicked, this, &frmVolumeSet::cmdLast_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmVolumeSet::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool frmVolumeSet::ask(core::ProgramContext& ctx, ChapterCommands& commands, const QString& novelId,
                       const QString& preset, QWidget* parent)
{
    frmVolumeSet dialog(ctx, commands, novelId, preset, parent);
    return dialog.exec() == QDialog::Accepted;
}

// An empty answer means the novel has no volume name yet; the text already typed then stays.
void frmVolumeSet::cmdLast_Click()
{
    const QString name = commands_.lastVolume(novelId_);
    if (name.isEmpty())
        ctx_.message(QStringLiteral("该小说尚未分卷"), core::MessageIcon::Information);
    else
        txtVolume->setText(name);
}

// Blanks alone count as empty: two spaces are refused and the focus returns to the field.
bool frmVolumeSet::CheckInput()
{
    if (!txtVolume->text().trimmed().isEmpty())
        return true;
    ctx_.message(QStringLiteral("分卷名称不能为空"), core::MessageIcon::Exclamation);
    txtVolume->setFocus();
    return false;
}

void frmVolumeSet::cmdOK_Click()
{
    if (!CheckInput())
        return;
    // Trimmed as in the check, so the name is handed on without blanks around it.
    const QString name = txtVolume->text().trimmed();
    // applyToRows reports no failure, so that way goes straight on to accept.
    if (applyToRows)
        applyToRows(name);
    else if (!commands_.setVolume(name))
        return;
    accept();
}

} // namespace chapters
