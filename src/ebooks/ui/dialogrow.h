// The right-aligned button row that closes the bookcase's dialogs.
#pragma once

#include <QHBoxLayout>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <initializer_list>
#include <utility>

namespace ebooks {

// Buttons after a stretch, in the order given, each stored through its pointer.
inline QHBoxLayout* dialogRow(QWidget* owner, std::initializer_list<std::pair<QString, QPushButton**>> buttons)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (const auto& [caption, slot] : buttons) {
        *slot = new QPushButton(caption, owner);
        row->addWidget(*slot);
    }
    return row;
}

} // namespace ebooks
