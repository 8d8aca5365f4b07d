/*
 * Registers a factory with Qt's accessibility layer that answers for combo boxes with an interface
 * of its own, so that a box without a name is announced by its label. Qt calls the factory when an
 * interface is wanted; the interface then reads the live widget on each call and stores nothing
 * itself.
 */
#include "core/widgets/accessiblenames.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>

namespace core::widgets {

namespace {

// Qt's own interface for a combo box, but for its name: the children (the list that drops down, the edit field of
// an editable box), the value and the actions are as Qt gives them.
class LabelledComboBox : public QAccessibleWidget
{
public:
    explicit LabelledComboBox(QWidget* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    // The numbering must agree in childCount, child and indexOfChild: 0 is the list, 1 the edit
    // field, present only while the box is editable.
    int childCount() const override { return box()->isEditable() ? 2 : 1; }

    QAccessibleInterface* child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(box()->view());
        if (index == 1 && box()->isEditable())
            return QAccessible::queryAccessibleInterface(box()->lineEdit());
        return nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child)
            return -1;
        if (child->object() == box()->view())
            return 0;
        if (box()->isEditable() && child->object() == box()->lineEdit())
            return 1;
        return -1;
    }

    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return box()->isEditable() ? box()->lineEdit()->text() : box()->currentText();
        // The widget's own name, else its label's.
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }

    void doAction(const QString& action) override
    {
        if (action != showMenuAction() && action != pressAction())
            return;
        // Both actions do the same: they close an open list and open a closed one.
        if (box()->view()->isVisible())
            box()->hidePopup();
        else
            box()->showPopup();
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // The cast holds because the factory builds this class only for the class name "QComboBox".
    QComboBox* box() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* labelledComboBox(const QString& className, QObject* object)
{
    if (className == QLatin1String("QComboBox") && object && object->isWidgetType())
        return new LabelledComboBox(static_cast<QWidget*>(object));
    // Null leaves the object to the other factories and to Qt's own.
    return nullptr;
}

} // namespace

void NameComboBoxesByTheirLabels()
{
    // Keeps repeated calls from registering again.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(labelledComboBox);
}

} // namespace core::widgets
