// Choosing the place a category moves to: before the chosen category, or first of all (the root).
#pragma once

#include <QDialog>

#include <optional>

class QPushButton;
class QTreeWidget;

namespace core {
class ProgramContext;
}

namespace library {

class frmTypeMoveTo : public QDialog
{
    Q_OBJECT
public:
    frmTypeMoveTo(core::ProgramContext& ctx, const QString& sourceCode, QWidget* parent = nullptr);

    // Shows the dialog modally: the chosen key after OK, nothing after Cancel or the close box.
    static std::optional<QString> ask(core::ProgramContext& ctx, const QString& sourceCode, QWidget* parent = nullptr);

    QTreeWidget* tvwBar;
    QPushButton *cmdOK, *cmdCancel;
    // The chosen node's key ("栏目" for the root); valid after OK.
    QString chosenKey() const;
};

} // namespace library
