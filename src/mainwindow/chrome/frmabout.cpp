/*
 * Builds the about box as one painted picture with the labels laid out on top of it, and handles
 * its clicks and keys in a single event filter. The constructor creates the picture and labels,
 * fills in the texts, installs the filter and gives the picture the focus. The filter then either
 * opens one of the two links through the program context or closes the box. The context is held by
 * reference and must outlive the dialog.
 */
#include "mainwindow/chrome/frmabout.h"

#include "core/programcontext.h"
#include "core/widgets/windowhelpers.h"
#include "mainwindow/makercontact.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace mainwindow {

namespace {

// The about picture: a quiet gradient with the program's name, drawn to any size.
class AboutPicture : public QWidget
{
public:
    AboutPicture(const QString& name, QWidget* parent) : QWidget(parent), name_(name)
    {
        // A plain QWidget takes no keyboard focus by default; the picture needs it to receive the
        // Esc key that the dialog's filter watches for.
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, QColor(0x2B, 0x4C, 0x7E));
        // The stops at 0.3 and 0.32 lie so close together that they draw an edge: at the initial
        // height of 260 the dark band ends between about 78 and 83 pixels, just above the labels,
        // which start at 90.
        g.setColorAt(0.3, QColor(0x6F, 0x8F, 0xBF));
        g.setColorAt(0.32, QColor(0xF2, 0xF5, 0xFA));
        g.setColorAt(1, QColor(0xDD, 0xE6, 0xF2));
        p.fillRect(rect(), g);
        QFont f = font();
        f.setPointSize(26);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        // The 24 pixels left free on both sides match the side margins of the label layout, so the
        // name lines up with the labels.
        p.drawText(QRect(24, 20, width() - 48, 60), Qt::AlignLeft | Qt::AlignVCenter, name_);
    }

private:
    QString name_;
};

} // namespace

frmAbout::frmAbout(core::ProgramContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx)
{
    setWindowTitle(QStringLiteral("关于"));
    resize(420, 260);
    Pic = new AboutPicture(ctx.ProductName, this);
    Pic->setObjectName(QStringLiteral("Pic"));
    Pic->setAccessibleName(QStringLiteral("关于") + ctx.ProductName);

    lblVersion = new QLabel(Pic);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblLeftHomePage = new QLabel(QStringLiteral("主页："), Pic);
    lblHomePage = new QLabel(MakerContact::homePage(), Pic);
    lblHomePage->setObjectName(QStringLiteral("lblHomePage"));
    lblPhone = new QLabel(Pic);
    lblPhone->setObjectName(QStringLiteral("lblPhone"));
    // The two links are Tab stops of their own, shown when they have the focus, and open by Enter or Space as by a
    // click.
    for (QLabel* link : {lblHomePage, lblPhone}) {
        link->setCursor(Qt::PointingHandCursor);
        link->setFocusPolicy(Qt::StrongFocus);
        link->setStyleSheet(QStringLiteral("QLabel { border: 1px solid transparent; } "
                                          "QLabel:focus { border: 1px dotted palette(text); }"));
        link->setAccessibleDescription(QStringLiteral("链接"));
    }
    lblRight = new QLabel(MakerContact::makerName(), Pic);
    lblRight->setObjectName(QStringLiteral("lblRight"));

    auto* layout = new QVBoxLayout(Pic);
    layout->setContentsMargins(24, 90, 24, 16);
    layout->addWidget(lblVersion);
    auto* home = new QHBoxLayout;
    home->addWidget(lblLeftHomePage);
    home->addWidget(lblHomePage, 1);
    layout->addLayout(home);
    layout->addWidget(lblPhone);
    layout->addStretch();
    layout->addWidget(lblRight, 0, Qt::AlignRight);

    core::widgets::SetFormFont(this);
    for (QLabel* label : {lblHomePage, lblPhone}) {
        // Read after SetFormFont, so the copy starts from the label's font as it then stands; only
        // the list of families changes, with the former family as fallback.
        QFont f = label->font();
        f.setFamilies({QStringLiteral("MS Sans Serif"), f.family()});
        label->setFont(f);
    }
    lblPhone->setText(QStringLiteral("Email:") + MakerContact::ContactEmail());
    lblVersion->setText(QStringLiteral("版本：V") + ctx.ProductVersion);

    // eventFilter sees events of these five widgets only; a new label that should close the box or
    // act as a link has to be added here.
    for (QWidget* w : {Pic, static_cast<QWidget*>(lblVersion), static_cast<QWidget*>(lblRight),
                       static_cast<QWidget*>(lblHomePage), static_cast<QWidget*>(lblPhone)})
        w->installEventFilter(this);
    // Puts the first focus on the picture instead of a link, so Enter or Space opens nothing until
    // the user tabs to one.
    Pic->setFocus();
}

// Pic is in no layout of the dialog, so it is stretched by hand here; the labels then follow
// through Pic's own layout. The first resize event arrives when the box is shown, by which time
// Pic exists.
void frmAbout::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    Pic->setGeometry(0, 0, width(), height());
}

void frmAbout::lblHomePage_Click()
{
    // The shell's result is not looked at; the box stays open.
    ctx_.shellOpen(lblHomePage->text());
}

void frmAbout::lblPhone_Click()
{
    // The maker's address in the desktop's mail program, as 给作者写信 opens it; the box stays open.
    ctx_.shellOpen(QStringLiteral("mailto:") + MakerContact::ContactEmail());
}

// A left release opens a link or, on the other watched widgets, closes the box; keys act on links
// by Enter or Space and on the picture by Esc. Everything else goes to QDialog.
bool frmAbout::eventFilter(QObject* watched, QEvent* event)
{
    const auto openLink = [this, watched] {
        if (watched == lblHomePage)
            lblHomePage_Click();
        else
            lblPhone_Click();
    };
    const bool link = watched == lblHomePage || watched == lblPhone;
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (link)
            openLink();
        else
            close();
        // Stops the event here. The labels are children of Pic, so a link's release passed on
        // could reach the picture, and the same filter would then close the box.
        return true;
    }
    if (event->type() == QEvent::KeyPress && link) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Key_Return is the main Enter key and Key_Enter the one on the numeric keypad, so both
        // are tested.
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            openLink();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress && watched == Pic &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace mainwindow
