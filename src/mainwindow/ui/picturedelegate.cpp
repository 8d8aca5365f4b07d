/*
 * Fills each cell's style option from two model roles: a picture key becomes a 16-pixel icon, a
 * true flag a bold font.
 */
#include "mainwindow/ui/picturedelegate.h"

#include "mainwindow/ui/pictures.h"

namespace mainwindow {

PictureDelegate::PictureDelegate(int pictureRole, int boldRole, QObject* parent)
    : QStyledItemDelegate(parent), pictureRole_(pictureRole), boldRole_(boldRole)
{}

void PictureDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    // The base comes first: it may set font and icon from the model's standard roles, overwriting
    // these.
    QStyledItemDelegate::initStyleOption(option, index);
    const QString picture = index.data(pictureRole_).toString();
    if (!picture.isEmpty()) {
        option->icon = Pictures::icon(picture);
        option->features |= QStyleOptionViewItem::HasDecoration;
        option->decorationSize = QSize(16, 16);
    }
    if (index.data(boldRole_).toBool())
        option->font.setBold(true);
}

} // namespace mainwindow
