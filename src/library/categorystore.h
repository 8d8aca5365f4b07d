// Categories (dic_noveltype: code DM, name MC): creating, renaming and reordering them. A category's code also
// lives in book_novel.LB and pri_mynovel.LB, so every change of codes runs in one transaction over the three tables.
#pragma once

#include <QList>
#include <QString>

namespace core {
class ProgramContext;
}

namespace library {

struct Category
{
    QString code;
    QString name;
};

class CategoryStore
{
public:
    explicit CategoryStore(core::ProgramContext& ctx) : ctx_(ctx) {}

    // The code after a code: +1, "99" followed by "00", two digits.
    static QString followingCode(const QString& code);

    // All categories in code order.
    QList<Category> categories();
    // The code a new category gets: the largest code + 1 ("01" for the first), the lowest free code when that one
    // is taken; empty when all hundred codes are in use.
    QString nextTypeCode();
    bool isTypeNameUsed(const QString& name, const QString& exceptCode = QString());
    // The check OK runs: the warning to show, or the empty text when the name may be saved.
    QString checkTypeInput(const QString& typedName, const QString& editedCode, bool isAdd);

    // Creates a category with the trimmed name; its code, or the empty text when refused or failed (the message
    // has been shown).
    QString addCategory(const QString& typedName);
    bool renameCategory(const QString& code, const QString& typedName);

    // Exchanges two categories' codes in all three tables.
    bool swapCodes(const QString& a, const QString& b);
    // Moves the category `source` before the category `target` ("" or the root: first of all) by renumbering the
    // target and the categories after it one code up. Refused with a message when a code would wrap past "99" or
    // the parking code "00" is taken by another category.
    bool moveBefore(const QString& source, const QString& target);

    static QString emptyNameMessage() { return QStringLiteral("分类名称不能为空"); }
    static QString duplicateNameMessage() { return QStringLiteral("已有同名的分类名称，请重新输入"); }
    static QString codesUsedUpMessage() { return QStringLiteral("分类代码已全部使用，不能再新增分类"); }
    static QString moveRefusedMessage() { return QStringLiteral("分类代码已到达上限(99)，不能再移动分类"); }

private:
    bool renumber(const QString& from, const QString& to);
    core::ProgramContext& ctx_;
};

} // namespace library
