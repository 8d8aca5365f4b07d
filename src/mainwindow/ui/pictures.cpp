#include "mainwindow/ui/pictures.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>

namespace mainwindow {

namespace {
QPixmap canvas(int size = 16)
{
    QPixmap p(size, size);
    p.fill(Qt::transparent);
    return p;
}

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

QIcon folder()
{
    QPixmap p = canvas();
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(0xb0, 0x80, 0x10), 1));
    g.setBrush(QColor(0xf5, 0xc8, 0x42));
    QPainterPath path;
    path.moveTo(1.5, 4.5);
    path.lineTo(6.5, 4.5);
    path.lineTo(8, 6);
    path.lineTo(14.5, 6);
    path.lineTo(14.5, 13.5);
    path.lineTo(1.5, 13.5);
    path.closeSubpath();
    g.drawPath(path);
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
    static QHash<QString, QIcon> cache;
    if (const auto it = cache.constFind(key); it != cache.cend())
        return *it;
    QIcon i;
    if (key == QLatin1String("BookList"))
        i = stack();
    else if (key == QLatin1String("folder"))
        i = folder();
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
    cache.insert(key, i);
    return i;
}

QIcon Pictures::toolIcon(const QString& key, int skin)
{
    static const QHash<QString, QStyle::StandardPixmap> map = {
        {QStringLiteral("New"), QStyle::SP_FileDialogNewFolder},
        {QStringLiteral("Edit"), QStyle::SP_FileDialogDetailedView},
        {QStringLiteral("Delete"), QStyle::SP_TrashIcon},
        {QStringLiteral("Book"), QStyle::SP_DriveCDIcon},
        {QStringLiteral("AllReNew"), QStyle::SP_BrowserReload},
        {QStringLiteral("Stop"), QStyle::SP_BrowserStop},
        {QStringLiteral("BookCase"), QStyle::SP_DirHomeIcon},
        {QStringLiteral("Prop"), QStyle::SP_FileDialogInfoView},
        {QStringLiteral("Exit"), QStyle::SP_DialogCloseButton},
        {QStringLiteral("Back"), QStyle::SP_ArrowBack},
        {QStringLiteral("Forward"), QStyle::SP_ArrowForward},
        {QStringLiteral("Refresh"), QStyle::SP_BrowserReload},
        {QStringLiteral("Goto"), QStyle::SP_MediaSkipForward},
        {QStringLiteral("Up"), QStyle::SP_ArrowUp},
        {QStringLiteral("Down"), QStyle::SP_ArrowDown},
        {QStringLiteral("ContentReNew"), QStyle::SP_BrowserReload},
        {QStringLiteral("AddContent"), QStyle::SP_FileIcon},
        {QStringLiteral("ContentProp"), QStyle::SP_FileDialogInfoView},
        {QStringLiteral("Find"), QStyle::SP_FileDialogContentsView},
        {QStringLiteral("ListHtm"), QStyle::SP_FileDialogListView},
        {QStringLiteral("Bookmarks"), QStyle::SP_DirLinkIcon},
        {QStringLiteral("Bookmark"), QStyle::SP_DialogSaveButton},
        {QStringLiteral("ContentSet"), QStyle::SP_DesktopIcon},
        {QStringLiteral("AllScreen"), QStyle::SP_TitleBarMaxButton},
        {QStringLiteral("IEOpen"), QStyle::SP_ComputerIcon},
    };
    if (key == QLatin1String("Edit") && skin == 2)
        return standard(QStyle::SP_FileDialogListView);
    if (key == QLatin1String("Book") && skin == 2)
        return icon(QStringLiteral("BookOpen"));
    return standard(map.value(key, QStyle::SP_FileIcon));
}

} // namespace mainwindow
