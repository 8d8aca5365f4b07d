// Draws the tree's and the list's rows with their pictures (by key) and bold unread rows.
#pragma once

#include <QStyledItemDelegate>

namespace mainwindow {

class PictureDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // pictureRole and boldRole: the model's roles that carry the picture key and the bold state.
    PictureDelegate(int pictureRole, int boldRole, QObject* parent = nullptr);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    int pictureRole_;
    int boldRole_;
};

} // namespace mainwindow
