// One tip of the day: its text and its key in the collection.
#pragma once

#include <QString>

namespace mainwindow {

class cTip
{
public:
    QString Text;
    QString id;
};

} // namespace mainwindow
