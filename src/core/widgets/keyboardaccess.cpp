#include "core/widgets/keyboardaccess.h"

#include "core/widgets/mnemonics.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>

#include <algorithm>

namespace core::widgets {

namespace {

bool isContainer(const QWidget* w)
{
    return qobject_cast<const QGroupBox*>(w) || qobject_cast<const QTabWidget*>(w) ||
           qobject_cast<const QStackedWidget*>(w) || qobject_cast<const QScrollArea*>(w) ||
           qobject_cast<const QSplitter*>(w);
}

// A stop of Tab: a widget with a focus proxy is passed over by Tab (the arrows' box of a number field is the proxy
// of its own text part).
bool takesTab(const QWidget* w)
{
    return (w->focusPolicy() & Qt::TabFocus) && !isContainer(w) && !w->focusProxy();
}

// The items of a layout in reading order: a grid row by row, a form label then field, a box as it runs.
QList<QLayoutItem*> itemsInOrder(QLayout* layout)
{
    QList<QLayoutItem*> items;
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        QList<std::pair<std::pair<int, int>, QLayoutItem*>> cells;
        for (int i = 0; i < grid->count(); ++i) {
            int row = 0, column = 0, rows = 0, columns = 0;
            grid->getItemPosition(i, &row, &column, &rows, &columns);
            cells.append({{row, column}, grid->itemAt(i)});
        }
        std::stable_sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& cell : cells)
            items << cell.second;
        return items;
    }
    if (auto* form = qobject_cast<QFormLayout*>(layout)) {
        // A row that spans both columns answers for each role with the same item: it is taken once.
        for (int row = 0; row < form->rowCount(); ++row)
            for (QFormLayout::ItemRole role :
                 {QFormLayout::LabelRole, QFormLayout::FieldRole, QFormLayout::SpanningRole})
                if (QLayoutItem* item = form->itemAt(row, role); item && !items.contains(item))
                    items << item;
        return items;
    }
    for (int i = 0; i < layout->count(); ++i)
        items << layout->itemAt(i);
    if (auto* box = qobject_cast<QBoxLayout*>(layout);
        box && (box->direction() == QBoxLayout::RightToLeft || box->direction() == QBoxLayout::BottomToTop))
        std::reverse(items.begin(), items.end());
    return items;
}

void collectLayout(QLayout* layout, QList<QWidget*>& out);

void collectWidget(QWidget* w, QList<QWidget*>& out)
{
    if (!w || w->isWindow())
        return;
    if (takesTab(w)) {
        out << w;
        return;
    }
    // A control's own parts (the text part of a spin or list box that takes no focus) are no stops of their own.
    if (qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QComboBox*>(w))
        return;
    if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
        collectWidget(tabs->tabBar(), out);
        for (int i = 0; i < tabs->count(); ++i)
            collectWidget(tabs->widget(i), out);
    } else if (auto* stack = qobject_cast<QStackedWidget*>(w)) {
        for (int i = 0; i < stack->count(); ++i)
            collectWidget(stack->widget(i), out);
    } else if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
        collectWidget(scroll->widget(), out);
    } else if (auto* split = qobject_cast<QSplitter*>(w)) {
        for (int i = 0; i < split->count(); ++i)
            collectWidget(split->widget(i), out);
    } else if (w->layout()) {
        collectLayout(w->layout(), out);
    } else {
        for (QObject* child : w->children())
            if (auto* cw = qobject_cast<QWidget*>(child))
                collectWidget(cw, out);
    }
}

void collectLayout(QLayout* layout, QList<QWidget*>& out)
{
    for (QLayoutItem* item : itemsInOrder(layout)) {
        if (item->widget())
            collectWidget(item->widget(), out);
        else if (item->layout())
            collectLayout(item->layout(), out);
    }
}

QWidget* firstWidget(QLayoutItem* item)
{
    if (!item)
        return nullptr;
    if (item->widget())
        return item->widget();
    if (item->layout())
        for (QLayoutItem* inner : itemsInOrder(item->layout()))
            if (QWidget* w = firstWidget(inner))
                return w;
    return nullptr;
}

// The field a label stands for: the next widget of its layout, unless that is a label, a button or a group.
QWidget* fieldAfter(QLayout* layout, int index)
{
    const QList<QLayoutItem*> items = itemsInOrder(layout);
    const qsizetype at = items.indexOf(layout->itemAt(index));
    auto* grid = qobject_cast<QGridLayout*>(layout);
    const auto rowOf = [grid](QLayoutItem* item) {
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(grid->indexOf(item), &row, &column, &rows, &columns);
        return row;
    };
    for (qsizetype i = at + 1; i < items.size(); ++i) {
        if (items[i]->spacerItem())
            continue;
        // In a grid the field stands beside its label, never at the start of the next row.
        if (grid && rowOf(items[i]) != rowOf(items[at]))
            return nullptr;
        QWidget* w = firstWidget(items[i]);
        if (!w || qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) || isContainer(w))
            return nullptr;
        return w;
    }
    return nullptr;
}

void nameFields(QLayout* layout)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->layout()) {
            nameFields(item->layout());
            continue;
        }
        auto* label = qobject_cast<QLabel*>(item->widget());
        if (!label)
            continue;
        const QString name = LabelName(label);
        QWidget* field = fieldAfter(layout, i);
        if (name.isEmpty() || !field)
            continue;
        // A field made of parts names each part; a button among them keeps its caption.
        QList<QWidget*> parts;
        collectWidget(field, parts);
        if (parts.isEmpty())
            continue;
        if (!label->buddy())
            label->setBuddy(parts.first());
        for (QWidget* part : parts)
            if (part->accessibleName().isEmpty() && !qobject_cast<QAbstractButton*>(part))
                part->setAccessibleName(name);
    }
}

// The control a stop is the part of: the outermost widget below the form that hands its focus to it (a tab
// control to its tabs, a number field to its text box), else the stop itself. Qt enters such a control at the
// control's own place in the Tab chain and goes on from the part's: moved apart, the control would send Tab back to
// its part from wherever it was left and trap it in a loop; moved as one, they stay together.
QWidget* compoundOf(QWidget* stop, QWidget* form)
{
    QWidget* outer = stop;
    for (QWidget* p = stop->parentWidget(); p && p != form && !p->isWindow(); p = p->parentWidget()) {
        QWidget* proxy = p->focusProxy();
        while (proxy && proxy->focusProxy())
            proxy = proxy->focusProxy();
        if (proxy == stop)
            outer = p;
    }
    return outer;
}

} // namespace

QString LabelName(const QLabel* label)
{
    if (label->textFormat() == Qt::RichText ||
        (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))
        return QString();
    QString name = PlainCaption(label->text()).simplified();
    while (name.endsWith(QChar(u'：')) || name.endsWith(QLatin1Char(':')))
        name.chop(1);
    name = name.trimmed();
    for (qsizetype i = name.size() - 2; i > 0; --i) {
        if (name.at(i) == QLatin1Char(' ') && name.at(i - 1).unicode() >= 0x2E80 && name.at(i + 1).unicode() >= 0x2E80)
            name.remove(i, 1);
    }
    return name;
}

QList<QWidget*> ReadingOrder(QWidget* form)
{
    QList<QWidget*> out;
    if (!form)
        return out;
    if (form->layout())
        collectLayout(form->layout(), out);
    else
        for (QObject* child : form->children())
            if (auto* w = qobject_cast<QWidget*>(child))
                collectWidget(w, out);
    return out;
}

void NameFieldsByTheirLabels(QWidget* root)
{
    QList<QLayout*> layouts;
    if (root->layout())
        layouts << root->layout();
    for (QWidget* w : root->findChildren<QWidget*>())
        if (w->layout() && !w->isWindow())
            layouts << w->layout();
    for (QLayout* layout : layouts)
        nameFields(layout);
    // A "..." button beside a field browses for its value: that is what it is called.
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        const QString caption = PlainCaption(button->text()).trimmed();
        if (button->accessibleName().isEmpty() && (caption == QStringLiteral("...") || caption == QStringLiteral("…")))
            button->setAccessibleName(QStringLiteral("浏览"));
    }
}

void PrepareForKeyboard(QWidget* form)
{
    if (!form)
        return;
    NameFieldsByTheirLabels(form);
    for (QPlainTextEdit* box : form->findChildren<QPlainTextEdit*>())
        box->setTabChangesFocus(true);
    for (QTextEdit* box : form->findChildren<QTextEdit*>())
        box->setTabChangesFocus(true);
    const QList<QWidget*> order = ReadingOrder(form);
    for (qsizetype i = 1; i < order.size(); ++i) {
        QWidget* stop = order[i];
        QWidget* control = compoundOf(stop, form);
        // Qt moves no widget that takes no focus of its own (a number field lends its text box's): such a control
        // takes it for the move, and the control and its part have their own back.
        const Qt::FocusPolicy controlOwn = control->focusPolicy();
        const Qt::FocusPolicy stopOwn = stop->focusPolicy();
        if (controlOwn == Qt::NoFocus)
            control->setFocusPolicy(Qt::TabFocus);
        QWidget::setTabOrder(order[i - 1], control);
        if (controlOwn == Qt::NoFocus) {
            control->setFocusPolicy(controlOwn);
            stop->setFocusPolicy(stopOwn);
        }
    }
}

namespace {

// Opens its button's menu on the keys that open a drop-down list.
class MenuKeys : public QObject
{
public:
    explicit MenuKeys(QToolButton* button) : QObject(button), button_(button) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != button_ || event->type() != QEvent::KeyPress || !button_->menu() || !button_->isEnabled())
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        const bool opens = (key->key() == Qt::Key_Down && (mods == Qt::NoModifier || mods == Qt::AltModifier)) ||
                           (key->key() == Qt::Key_F4 && mods == Qt::NoModifier);
        if (!opens)
            return false;
        button_->showMenu();
        return true;
    }

private:
    QToolButton* button_;
};

} // namespace

void OpenMenuByKeys(QToolButton* button)
{
    if (button)
        button->installEventFilter(new MenuKeys(button));
}

} // namespace core::widgets
