// Counting and cutting text by the characters a reader sees, not by UTF-16 units nor by how a page spells them:
// 字数, `WordNums`, the split by length and every comparison of a length count this way, so a page stored in GB
// (where what GB lacks is written "&#NNNN;"), in UTF-8 or in UTF-16 gives the same number and the same cuts.
//
// One character is what a page shows as one: a character beyond the BMP; a letter with the combining marks after
// it; a Hangul syllable, written whole or in conjoining jamo; an emoji with its modifiers and the emoji a zero-width
// joiner joins to it; a flag's two regional indicators. In page text a character reference ("&#128512;",
// "&#x1F600;", "&amp;", the old "&nbsp" without ";") is the character it stands for. Markup counts as the characters
// it is written in; CR and LF count one each.
#pragma once

#include <QStringView>

namespace core {

enum class Spelling {
    Page,  // HTML text of a page: a character reference stands for its character
    Plain, // text as typed: "&" is a character like any other
};

// Where the character that begins at `at` ends: never inside a surrogate pair, a character reference or between a
// character and what joins it. A cut there never splits a character.
qsizetype CharacterEnd(QStringView text, qsizetype at, Spelling spelling = Spelling::Page);
// The number of characters of the text, as 字数 and `WordNums` count them.
qint64 CharacterCount(QStringView text, Spelling spelling = Spelling::Page);
// Where the character reference that begins at `at` ends (past its ";" when it has one); `at` when no reference
// begins there. The references are those HTML reads in text: numeric ones, and the named ones it knows.
qsizetype ReferenceEnd(QStringView text, qsizetype at);
// A character reference as HTML reads it in text: where it ends (0 when no reference begins at `at`) and the
// characters it stands for (one; two for the few names that stand for two). A name HTML reads without its ";"
// ends where that name does ("&notit;" is "&not" and the text "it;").
struct Reference
{
    qsizetype end = 0;
    char32_t chars[2] = {};
    int count = 0;
};
Reference ReferenceAt(QStringView text, qsizetype at);
// The length of a field's text cut to at most `units` UTF-16 units where the field has no room for more: never
// between the halves of a character beyond the BMP, which would store half a character.
qsizetype WholeCut(QStringView text, qsizetype units);

} // namespace core
