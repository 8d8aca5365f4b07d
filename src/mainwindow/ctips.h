// The tips of the day: an insertion-ordered collection of cTip keyed by id ("T" + a five-digit serial), reachable
// by 1-based position or key; a new collection holds the sixteen built-in tips.
#pragma once

#include "mainwindow/ctip.h"

#include <QHash>
#include <QList>
#include <QRandomGenerator>

namespace mainwindow {

class cTips
{
public:
    cTips();
    explicit cTips(quint32 seed); // a fixed random sequence, for tests

    cTip Add(const QString& text);
    int Count() const { return tips_.size(); }
    // 1-based; nullptr outside 1..Count().
    const cTip* Item(int position) const;
    const cTip* Item(const QString& id) const;

    // The tip after the one NextTip gave last, back to the first after the last.
    QString NextTip();
    // Any tip; the walk of NextTip is not disturbed.
    QString RandomTip();

    qint16 Counter = 0;
    qint16 Current = 0;

    static QStringList builtInTips();

private:
    void addBuiltIns();
    QList<cTip> tips_;
    QHash<QString, int> byId_;
    QRandomGenerator random_;
};

} // namespace mainwindow
