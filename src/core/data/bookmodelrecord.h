// One user page style: a folder under usermodel/ holding its page templates. Only Name is used.
#pragma once

#include <QString>

namespace core {

struct BookModelRecord
{
    qint16 ID = 0;
    QString Name;
    QString Content;

    bool operator==(const BookModelRecord&) const = default;
};

} // namespace core
