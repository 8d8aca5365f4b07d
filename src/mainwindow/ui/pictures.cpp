/*
 * Turns string keys into icons by two routes. Tree and list pictures are mostly painted here on a
 * small transparent canvas, with a few taken from the widget style or the shared tool pictures,
 * and are kept in a cache by key. Toolbar pictures go through a table from button key to picture
 * name, which the shared tool pictures then resolve. On both routes a key that is not listed ends
 * as a null icon. The painting uses QPixmap, so a running GUI application is needed before the
 * first call.
 */
#include "mainwindow/ui/pictures.h"

#include "core/widgets/toolpictures.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace mainwindow {

namespace {
// A new QPixmap holds undefined pixels, and the painters below cover only part of it; the fill
// makes the rest see-through.
QPixmap canvas(int size = 16)
{
    QPixmap p(size, size);
    p.fill(Qt::transparent);
    return p;
}

// The rectangles start at half pixels because a 1-pixel pen is centred on its path: an edge at x =
// 3.5 fills column 3 exactly, where an edge at 3 would be smeared over two columns by the
// antialiasing.
QIcon book(const QColor& cover, bool open = false)
{
    QPixmap p = canvas();
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    if (open) {
        g.setPen(QPen(cover.darker(140), 1));
        g.setBrush(Qt::white);
        g.drawRect(QRectF(1.5, 3.5, 6, 10));
        g.drawRect(QRectF(8.5, 3.5, 6, 10));
        g.setPen(QPen(cover, 1));
        // Three lines of text on each page, at y = 6, 8 and 10.
        for (int y = 6; y <= 11; y += 2) {
            g.drawLine(3, y, 6, y);
            g.drawLine(10, y, 13, y);
        }
    } else {
        g.setPen(QPen(cover.darker(150), 1));
        g.setBrush(cover);
        g.drawRoundedRect(QRectF(3.5, 1.5, 10, 13), 1.5, 1.5);
        g.setPen(QPen(Qt::white, 1));
        g.drawLine(5, 2, 5, 14);
        g.drawLine(7, 5, 11, 5);
    }
    return QIcon(p);
}

// The circle is 7 across from 4.5, so its centre is 4.5 + 3.5 = 8, the middle of the canvas.
QIcon dot(const QColor& fill)
{
    QPixmap p = canvas();
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(fill.darker(140), 1));
    g.setBrush(fill);
    g.drawEllipse(QRectF(4.5, 4.5, 7, 7));
    return QIcon(p);
}

// Uses the same rectangle as dot(), so a row that changes from one to the other keeps its mark in
// place; the row's background shows through the middle.
QIcon ring(const QColor& line)
{
    QPixmap p = canvas();
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(line, 1));
    g.setBrush(Qt::NoBrush);
    g.drawEllipse(QRectF(4.5, 4.5, 7, 7));
    return QIcon(p);
}

QIcon stack()
{
    QPixmap p = canvas();
    QPainter g(&p);
    const QColor colours[] = {QColor(0x2f, 0x6f, 0xb8), QColor(0xc0, 0x4a, 0x2b), QColor(0x3c, 0x9a, 0x4a)};
    for (int i = 0; i < 3; ++i) {
        g.setPen(colours[i].darker(130));
        g.setBrush(colours[i]);
        // An outlined integer rectangle covers one pixel more than its width: the bars take
        // columns 2-5, 6-9 and 10-13, touching without overlap.
        g.drawRect(2 + i * 4, 2, 3, 12);
    }
    return QIcon(p);
}

QIcon standard(QStyle::StandardPixmap which)
{
    return QApplication::style()->standardIcon(which);
}
} // namespace

QIcon Pictures::icon(const QString& key)
{
    // Views ask for a picture each time they draw a cell, so each key is painted once. The cache
    // has no lock: calls belong on the GUI thread, as pixmaps do.
    static QHash<QString, QIcon> cache;
    if (const auto it = cache.constFind(key); it != cache.cend())
        return *it;
    // Stays null when no branch matches; the comparisons are case-sensitive.
    QIcon i;
    if (key == QLatin1String("BookList"))
        i = stack();
    else if (key == QLatin1String("folder"))
        i = core::widgets::ToolPictures::icon(QStringLiteral("folder"));
    else if (key == QLatin1String("Book") || key == QLatin1String("booksmall"))
        i = book(QColor(0x8a, 0x4b, 0x2a));
    else if (key == QLatin1String("Book2"))
        i = book(QColor(0x90, 0x90, 0x90));
    else if (key == QLatin1String("BookOpen"))
        i = book(QColor(0x2f, 0x6f, 0xb8), true);
    else if (key == QLatin1String("ReNew"))
        i = standard(QStyle::SP_BrowserReload);
    else if (key == QLatin1String("Read"))
        i = dot(QColor(0xc8, 0xc8, 0xc8));
    else if (key == QLatin1String("NotRead"))
        i = dot(QColor(0x2f, 0x8f, 0xe8));
    else if (key == QLatin1String("Wait"))
        i = ring(QColor(0x90, 0x90, 0x90)); // a chapter still without its text
    // A null icon is stored too, so an unknown key goes through the comparisons only once.
    cache.insert(key, i);
    return i;
}

namespace {
// Looks the key up first, so a key outside the table never reaches ToolPictures.
QIcon pictureFor(const QHash<QString, QString>& names, const QString& key)
{
    const auto it = names.constFind(key);
    return it == names.cend() ? QIcon() : core::widgets::ToolPictures::icon(*it);
}
} // namespace

// Keys have their meaning only within one table: "Stop" is "update-stop" here but "load-stop" in
// webToolIcon(), and "Book" is a painted cover in icon(). Merging the tables would mix them up.
QIcon Pictures::mainToolIcon(const QString& key)
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("New"), QStringLiteral("novel-add")},
        {QStringLiteral("Edit"), QStringLiteral("novel-properties")},
        {QStringLiteral("Delete"), QStringLiteral("delete")},
        {QStringLiteral("Book"), QStringLiteral("ebook-make")},
        {QStringLiteral("AllReNew"), QStringLiteral("update-all")},
        {QStringLiteral("Stop"), QStringLiteral("update-stop")},
        {QStringLiteral("BookCase"), QStringLiteral("bookcase")},
        {QStringLiteral("Prop"), QStringLiteral("settings")},
        {QStringLiteral("Exit"), QStringLiteral("exit")},
    };
    return pictureFor(names, key);
}

QIcon Pictures::webToolIcon(const QString& key)
{
    // Built on the first call and only read afterwards. A button key needs an entry here to get a
    // picture: "Up" gives "chapter-previous", which ToolPictures turns into the icon.
    static const QHash<QString, QString> names = {
        {QStringLiteral("Back"), QStringLiteral("back")},
        {QStringLiteral("Forward"), QStringLiteral("forward")},
        {QStringLiteral("Stop"), QStringLiteral("load-stop")},
        {QStringLiteral("Refresh"), QStringLiteral("reload")},
        {QStringLiteral("Goto"), QStringLiteral("goto-unread")},
        {QStringLiteral("Up"), QStringLiteral("chapter-previous")},
        {QStringLiteral("Down"), QStringLiteral("chapter-next")},
        {QStringLiteral("ContentReNew"), QStringLiteral("chapter-redownload")},
        {QStringLiteral("AddContent"), QStringLiteral("chapter-add")},
        {QStringLiteral("Edit"), QStringLiteral("chapter-edit")},
        {QStringLiteral("ContentProp"), QStringLiteral("chapter-properties")},
        {QStringLiteral("Find"), QStringLiteral("find")},
        {QStringLiteral("ListHtm"), QStringLiteral("contents")},
        {QStringLiteral("Bookmarks"), QStringLiteral("bookmark-list")},
        {QStringLiteral("Bookmark"), QStringLiteral("bookmark-add")},
        {QStringLiteral("ContentSet"), QStringLiteral("reading-settings")},
        {QStringLiteral("AllScreen"), QStringLiteral("full-screen")},
        {QStringLiteral("IEOpen"), QStringLiteral("open-browser")},
        {QStringLiteral("AllText"), QStringLiteral("full-text")},
        {QStringLiteral("BookmarkEnter"), QStringLiteral("bookmark-jump")},
        {QStringLiteral("Equal"), QStringLiteral("sync-contents")},
        {QStringLiteral("VolumeSet"), QStringLiteral("volume-names")},
        {QStringLiteral("TotalView"), QStringLiteral("overview")},
        {QStringLiteral("LastSearch"), QStringLiteral("last-search")},
        {QStringLiteral("ReNewLackPic"), QStringLiteral("redownload-missing-pictures")},
        {QStringLiteral("ReNewPic"), QStringLiteral("redownload-pictures")},
        {QStringLiteral("BatchContent"), QStringLiteral("chapter-batch")},
        {QStringLiteral("ReNewEmpty"), QStringLiteral("redownload-empty")},
        {QStringLiteral("ReNewOtherInfo"), QStringLiteral("redownload-info")},
        {QStringLiteral("ReNewVolume"), QStringLiteral("redownload-volumes")},
        {QStringLiteral("InsertContent"), QStringLiteral("chapter-insert")},
        {QStringLiteral("Line"), QStringLiteral("separator")},
    };
    return pictureFor(names, key);
}

} // namespace mainwindow
