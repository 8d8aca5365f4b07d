#include "app/handoff.h"

namespace app {

HandOff::HandOff(QObject* parent) : QObject(parent)
{
    tmrAdd.setInterval(100);
    tmrAdd.setSingleShot(true);
    connect(&tmrAdd, &QTimer::timeout, this, &HandOff::tmrAdd_Timer);
}

QString HandOff::textFor(const QString& address)
{
    return QStringLiteral("addnew ") + address + QLatin1Char('\n');
}

QString HandOff::addressOf(const QString& text)
{
    return text.mid(7, std::max<qsizetype>(0, text.size() - 8));
}

void HandOff::setText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    Text1_Change();
}

void HandOff::Text1_Change()
{
    // While the dialog shows, the text waits in the field until a later hand-off changes it again.
    if ((novelDialogOpen && novelDialogOpen()) || text_ == restingText())
        return;
    // Already armed: a burst of hand-offs is taken once, with the last text.
    if (!tmrAdd.isActive())
        tmrAdd.start();
}

void HandOff::tmrAdd_Timer()
{
    tmrAdd.stop();
    if (dropping && dropping()) {
        text_ = restingText();
        return;
    }
    if (text_ == restingText())
        return;
    if (mnuViewTray)
        mnuViewTray();
    if (text_.left(6).toLower() == QLatin1String("addnew")) {
        // The address goes to the dialog itself: the user's clipboard is theirs and stays as it was.
        const QString address = addressOf(text_);
        text_ = restingText();
        if (mnuNew)
            mnuNew(address);
    }
    text_ = restingText();
}

} // namespace app
