/*
 * Shows a tip on opening, picked at random, and then steps through the collection in its own order
 * at the press of a button. The constructor builds the widgets, fills lblTipText from RandomTip
 * and connects the buttons; cmdNext_Click then draws on NextTip. RandomTip leaves the position of
 * NextTip alone, so with a new collection the walk starts at the first tip, whichever one came up
 * at random.
 */
#include "mainwindow/chrome/frmdaytip.h"

#include "core/widgets/windowhelpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace mainwindow {

// A null tips is replaced by a new cTips with the built-in texts, so tips_ can be used unchecked.
frmDayTip::frmDayTip(QWidget* parent, std::unique_ptr<cTips> tips)
    : QDialog(parent), tips_(tips ? std::move(tips) : std::make_unique<cTips>())
{
    auto* picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48, 48));
    picture->setAlignment(Qt::AlignTop);
    auto* know = new QLabel(QStringLiteral("您知道吗？"), this);
    QFont bold = know->font();
    bold.setBold(true);
    know->setFont(bold);
    lblTipText = new QLabel(this);
    lblTipText->setObjectName(QStringLiteral("lblTipText"));
    lblTipText->setWordWrap(true);
    lblTipText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblTipText->setMinimumSize(360, 120);
    cmdNext = new QPushButton(QStringLiteral("下一条(&N)"), this);
    cmdNext->setObjectName(QStringLiteral("cmdNext"));
    // Without auto-default, Enter goes to cmdOK even while this button has the focus.
    cmdNext->setAutoDefault(false);
    cmdOK = new QPushButton(QStringLiteral("确定"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true); // Enter and Esc both close

    auto* text = new QVBoxLayout;
    text->addWidget(know);
    text->addWidget(lblTipText, 1);
    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addLayout(text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdNext);
    buttons->addWidget(cmdOK);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);

    core::widgets::SetFormFont(this);
    setWindowTitle(QStringLiteral("每日一贴"));
    lblTipText->setText(tips_->RandomTip());
    connect(cmdNext, &QPushButton::clicked, this, &frmDayTip::cmdNext_Click);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
}

frmDayTip::~frmDayTip() = default;

void frmDayTip::cmdNext_Click()
{
    // Never the tip already shown: the walk skips it.
    QString text = tips_->NextTip();
    // If tip 1 is on show when the walk starts, NextTip gives tip 1 again, the texts match and one
    // more step gives tip 2. The count bounds the loop, which would not end with a single tip or
    // with equal texts.
    for (int i = 0; i < tips_->Count() && text == lblTipText->text(); ++i)
        text = tips_->NextTip();
    lblTipText->setText(text);
}

} // namespace mainwindow
