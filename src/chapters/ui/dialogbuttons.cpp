/*
 * Builds the shared button row; the buttons belong to parent, while the returned layout has no
 * owner until the caller adds it.
 */
#include "chapters/ui/dialogbuttons.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace chapters {

QHBoxLayout* DialogButtons::okCancel(QWidget* parent, QPushButton*& ok, QPushButton*& cancel)
{
    ok = new QPushButton(QStringLiteral("确定"), parent);
    cancel = new QPushButton(QStringLiteral("取消"), parent);
    // Enter in one of the dialog's line edits then presses OK.
    ok->setDefault(true);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

} // namespace chapters
