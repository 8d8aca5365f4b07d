// Answers the move dialog the chapter move command opens: move the chosen chapters to the novel named `to`.
#pragma once

#include "chapters/ui/frmmovecontent.h"
#include "support/modaldialog.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace testsupport {

inline ModalAnswer answerMoveTo(QObject* owner, const QString& to)
{
    return onModalDialog<chapters::frmMoveContent>(owner, [to](chapters::frmMoveContent& d) {
        d.optType[1]->setChecked(true);
        const QList<QTreeWidgetItem*> found = d.lstViewBook->findItems(to, Qt::MatchExactly, 1);
        ASSERT_EQ(found.size(), 1);
        found.first()->setSelected(true);
        d.cmdOK->click();
    });
}

} // namespace testsupport
