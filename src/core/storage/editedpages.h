// The stored pages open in the HTML editor. A run that rewrites pages beside the window thread (the chapter tool)
// leaves a page the editor holds, so the editor's save never undoes the run's change nor the run the user's edit.
#pragma once

#include <QMutex>
#include <QSet>
#include <QString>

namespace core {

class EditedPages
{
public:
    // Holds a page for as long as it lives: from the editor's opening to the write of what it answered.
    class Hold
    {
    public:
        Hold(EditedPages& pages, const QString& path);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        EditedPages& pages_;
        QString key_;
    };

    // True while an editor holds the page (any thread may ask).
    bool isHeld(const QString& path) const;

private:
    static QString keyOf(const QString& path);

    mutable QMutex mutex_;
    QSet<QString> held_;
};

} // namespace core
