/*
 * Creates captioned buttons in a right-aligned row, storing each through the caller's pointer; the
 * caller must add the returned layout to its own.
 */
#include "library/ui/dialogbuttons.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace library {

QHBoxLayout* DialogButtons::row(QWidget* parent, std::initializer_list<std::pair<QString, QPushButton**>> buttons)
{
    auto* layout = new QHBoxLayout;
    layout->addStretch();
    for (const auto& [caption, button] : buttons) {
        *button = new QPushButton(caption, parent);
        layout->addWidget(*button);
    }
    return layout;
}

} // namespace library
