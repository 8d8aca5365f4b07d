/*
 * Runs a small notice window whose content lives in the program context. Form_Load copies the
 * title and the page into the labels, shows and places the window and starts Timer1, whose refresh
 * copies them again until the window closes. Clicks on the two labels arrive through eventFilter,
 * and callbacks set by the owner do the work; an unset callback is skipped. bIsMessageVisible in
 * the context is set by Form_Load and cleared by closeEvent or the destructor.
 */
#include "mainwindow/chrome/frmmessage.h"

#include "core/programcontext.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace mainwindow {

frmMessage::frmMessage(core::ProgramContext& ctx, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), ctx_(ctx)
{
    setWindowTitle(QStringLiteral("消息"));
    // The popup appears without taking the keyboard focus from the window in use.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(260, 130);
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(0xEE, 0xF4, 0xFF));
    setPalette(background);

    lblMessage = new QLabel(this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setWordWrap(true);
    lblMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblMessage->setTextFormat(Qt::PlainText); // titles come from web pages
    lblMessage->setStyleSheet(QStringLiteral("color: blue;"));
    lblMessage->setCursor(Qt::PointingHandCursor);
    Label2 = new QLabel(this);
    Label2->setTextFormat(Qt::PlainText);
    Label2->setVisible(false);
    Label1 = new QLabel(QStringLiteral("查看最新下载的100章"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    Label1->setCursor(Qt::PointingHandCursor);
    Label1->setAlignment(Qt::AlignRight);
    // QLabel has no clicked signal, so eventFilter watches both labels for a release of the left
    // button.
    lblMessage->installEventFilter(this);
    Label1->installEventFilter(this);

    auto* heading = new QLabel(QStringLiteral("消息"), this);
    heading->setStyleSheet(QStringLiteral("font-weight: bold; color: #2B4C7E; border-bottom: 1px solid #9DB3DA;"));
    // A QWidget subclass needs this attribute to paint the border of its style sheet. In the
    // selector below, Qt writes the :: of the namespace as --.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("mainwindow--frmMessage { border: 1px solid #7A96C8; }"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(lblMessage, 1);
    layout->addWidget(Label1);

    Timer1.setInterval(2000);
    connect(&Timer1, &QTimer::timeout, this, &frmMessage::refresh);
}

frmMessage::~frmMessage()
{
    // A popup deleted while open gets no closeEvent, so the flag is cleared here too; ctx_ must
    // therefore outlive the popup.
    ctx_.bIsMessageVisible = false;
}

QPoint frmMessage::cornerPosition(const QRect& screen, const QSize& window)
{
    // On a 1920 x 1080 screen at (0, 0), a window of 260 x 130 goes to (1660, 922). Adding the
    // screen's origin keeps the result right on a screen that starts elsewhere.
    return {screen.x() + screen.width() - window.width(), screen.y() + screen.height() - window.height() - 28};
}

void frmMessage::refresh()
{
    // Checked before the texts are copied: they are emptied when the chapter goes, and the popup
    // would turn blank.
    if (noticeGone && noticeGone()) {
        close();
        return;
    }
    showTexts();
}

void frmMessage::showTexts()
{
    lblMessage->setText(ctx_.MessageTitle);
    Label2->setText(ctx_.MessageText);
}

void frmMessage::Form_Load()
{
    showTexts();
    ctx_.bIsMessageVisible = true;
    show(); // the frame's size is known once shown
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(cornerPosition(screen->geometry(), frameGeometry().size()));
    raise();
    Timer1.start();
}

void frmMessage::lblMessage_Click()
{
    // The chapter may have gone since the last tick of the timer.
    if (noticeGone && noticeGone()) {
        close();
        return;
    }
    // Taken from the label and not from ctx_, so the page opened belongs to the title on show even
    // if a newer notice has arrived since the last refresh.
    const QString page = Label2->text();
    if (openPage)
        openPage(page);
    if (bringMainWindowForward)
        bringMainWindowForward();
    close();
}

void frmMessage::Label1_Click()
{
    if (viewRecentDown)
        viewRecentDown();
    if (bringMainWindowForward)
        bringMainWindowForward();
    close();
}

bool frmMessage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == lblMessage) {
            lblMessage_Click();
            return true;
        }
        if (watched == Label1) {
            Label1_Click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmMessage::closeEvent(QCloseEvent* event)
{
    // A closed popup no longer refreshes; Form_Load starts the timer again.
    Timer1.stop();
    ctx_.bIsMessageVisible = false;
    QWidget::closeEvent(event);
}

} // namespace mainwindow
