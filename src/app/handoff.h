// The hand-off of an address from outside: the hidden field Text1 that a later start (through the local socket)
// writes into, and tmrAdd, which takes the text 100 ms later and runs the New command with the address.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace app {

class HandOff : public QObject
{
    Q_OBJECT
public:
    explicit HandOff(QObject* parent = nullptr);

    static QString restingText() { return QStringLiteral("Text1"); }
    // The text a later start hands over for the address of its addnew command line: "addnew" + " " + address + a
    // closing line break, the form the field expects.
    static QString textFor(const QString& address);
    // The address part of a hand-off text: from the 8th character up to the one before the last.
    static QString addressOf(const QString& text);

    QString text() const { return text_; }
    // A new text in the field; the same text again is no change.
    void setText(const QString& text);
    bool pending() const { return tmrAdd.isActive(); }

    // ---- Joined by the window ----
    std::function<bool()> novelDialogOpen; // the add-novel dialog shows, in either mode
    std::function<bool()> dropping;        // loading, or an e-book or page build runs
    std::function<void()> mnuViewTray;     // brings a minimised window back
    std::function<void(const QString&)> mnuNew; // the New command with the handed-in address

    void Text1_Change();
    void tmrAdd_Timer();

    QTimer tmrAdd;

private:
    QString text_ = restingText();
};

} // namespace app
