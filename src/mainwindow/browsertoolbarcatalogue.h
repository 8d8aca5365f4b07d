// The browser toolbar's fixed button catalogue (TbrWebButtons, TbrWebMenus) and the layout a tbrWebKey list gives.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace mainwindow {

struct TbrWebButtonRecord
{
    enum Styles { Plain = 0, Check = 1, Separator = 3, DropDown = 5 };
    int Index = 0; // 1-based position in the toolbar as designed
    QString Key;
    QString Caption;
    int Style = Plain;
    QString Image; // picture key; the key itself for every button, empty for separators
    QString ToolTipText;
    bool Visible = false; // shown in the layout as designed
};

struct TbrWebMenuRecord
{
    int ButtonIndex = 0; // Index of the owning button
    QString Key;
    QString Text; // "-" draws a separator line
};

// One entry of a built toolbar, in order.
struct TbrWebEntry
{
    QString key;
    int record = -1; // catalogue position (0..47); -1 for a separator that is no catalogue record
    bool separator = false;
    bool visible = true;
};

class BrowserToolbarCatalogue
{
public:
    // The 48 buttons in design order and the 19 drop-down items.
    static const QList<TbrWebButtonRecord>& TbrWebButtons();
    static const QList<TbrWebMenuRecord>& TbrWebMenus();
    // The drop-down items of the button with this Index, in order.
    static QList<TbrWebMenuRecord> menuOf(int buttonIndex);

    // Position (0..47) of the record with exactly this key; -1 when none.
    static int FindToolbarButton(const QString& key);
    static bool isSeparatorKey(const QString& key) { return key.isEmpty() || key.startsWith(QLatin1String("NN")); }
    // The number after "NN" (0 when it has none).
    static int separatorNumber(const QString& key);

    // The keys of the layout as designed (the 26 visible entries), and them joined by ",".
    static QStringList designedKeys();
    static QString designedSetting() { return designedKeys().join(QLatin1Char(',')); }

    // The toolbar for a tbrWebKey value. Empty: the layout as designed, hidden buttons included (not visible).
    // Otherwise the listed entries, all visible; an entry that names no catalogue key, and a key already placed,
    // is skipped (hand-edited files), and an empty entry becomes a separator with the next free "NN" number.
    static QList<TbrWebEntry> layoutFor(const QString& tbrWebKey);
};

} // namespace mainwindow
