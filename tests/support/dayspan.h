// The days a test's stretch of time covers, so that a check of a date the program stamped holds whenever the test
// runs, also across midnight.
#pragma once

#include <QDate>
#include <QString>

namespace testsupport {

class DaySpan
{
public:
    DaySpan() : first_(QDate::currentDate()) {}

    // Whether the text begins with a date (yyyy-MM-dd, or the form given) from the span's start up to now.
    bool holds(const QString& text, const QString& form = QStringLiteral("yyyy-MM-dd")) const
    {
        const QDate date = QDate::fromString(text.left(form.size()), form);
        return date.isValid() && date >= first_ && date <= QDate::currentDate();
    }

    QDate first() const { return first_; }

private:
    QDate first_;
};

} // namespace testsupport
