// Counting and cutting text by the characters a reader sees, not by UTF-16 units: 字数, `WordNums` and the split by
// length all count this way.
#pragma once

#include <QStringView>

namespace core {

// Where the character that begins at `at` ends: past both halves of a surrogate pair and past the combining marks
// that follow it (a mark belongs to the character before it). A cut there never splits a character.
qsizetype CharacterEnd(QStringView text, qsizetype at);
// The number of characters of the text, as 字数 and `WordNums` count them: a character outside the BMP counts once,
// a combining mark not at all (it is part of the character before it).
qint64 CharacterCount(QStringView text);

} // namespace core
