/*
 * Treats a category's two-digit code as both its identity and its place in the order, since
 * categories() sorts by it. Adding therefore looks for a code after the largest one, and moving
 * rewrites codes one by one through renumber, with "00" as a waiting place. Added and renamed
 * names first pass checkTypeInput. The list is read from the database each time it is needed, with
 * no copy kept between calls.
 */
#include "library/categorystore.h"

#include "core/library/novelqueries.h"
#include "core/storage/recordset.h"
#include "core/programcontext.h"
#include "library/sql.h"

#include <QSet>

namespace library {

namespace {

// Writes `value` only when it returns true, so a caller may pass an uninitialised number but must
// read it only after success.
bool isCode(const QString& code, int* value = nullptr)
{
    if (code.size() != 2 || !code[0].isDigit() || !code[1].isDigit())
        return false;
    if (value)
        *value = code.toInt();
    return true;
}

// Pads but never cuts: 7 gives "07", while 100 would stay three digits long. Callers bring the
// number below 100 first.
QString twoDigits(int n)
{
    return QString::number(n).rightJustified(2, QLatin1Char('0'));
}

} // namespace

// "09" gives "10", and "99" reaches 100 and wraps to "00". Text that is not a number reads as 0
// and so gives "01".
QString CategoryStore::followingCode(const QString& code)
{
    int n = code.trimmed().toInt() + 1;
    if (n >= 100)
        n = 0;
    return twoDigits(n);
}

QList<Category> CategoryStore::categories()
{
    QList<Category> list;
    core::Recordset rs;
    if (!Sql(ctx_).query(rs, QStringLiteral("select DM, MC from dic_noveltype order by DM")))
        return list;
    for (; !rs.atEnd(); rs.MoveNext())
        list.append({rs.text(QStringLiteral("DM")), rs.text(QStringLiteral("MC"))});
    return list;
}

QString CategoryStore::nextTypeCode()
{
    QSet<QString> used;
    int largest = -1;
    for (const Category& c : categories()) {
        used.insert(c.code);
        int n;
        if (isCode(c.code, &n))
            largest = qMax(largest, n);
    }
    const QString next = largest < 0 ? QStringLiteral("01") : followingCode(twoDigits(largest));
    if (!used.contains(next))
        return next;
    // Gaps are filled only when the computed code is taken; "00" is the last resort (it sorts first).
    for (int n = 1; n <= 100; ++n) {
        // The remainder turns the last round, 100, into "00". With "00", "01" and "99" in use, the
        // computed "00" is taken and this loop finds "02".
        const QString c = twoDigits(n % 100);
        if (!used.contains(c))
            return c;
    }
    return QString();
}

bool CategoryStore::isTypeNameUsed(const QString& name, const QString& exceptCode)
{
    QString sql = QStringLiteral("select DM from dic_noveltype where MC=?");
    QVariantList params{name};
    // A null code means no category is left out, as when adding. When renaming, the category's own
    // code is left out, so saving its name unchanged is not reported as a duplicate.
    if (!exceptCode.isNull()) {
        sql += QStringLiteral(" and DM<>?");
        params << exceptCode;
    }
    core::Recordset rs;
    return Sql(ctx_).query(rs, sql, params) && !rs.atEnd();
}

QString CategoryStore::checkTypeInput(const QString& typedName, const QString& editedCode, bool isAdd)
{
    const QString name = typedName.trimmed();
    if (name.isEmpty())
        return emptyNameMessage();
    if (isTypeNameUsed(name, isAdd ? QString() : editedCode))
        return duplicateNameMessage();
    return QString();
}

QString CategoryStore::addCategory(const QString& typedName)
{
    const QString problem = checkTypeInput(typedName, QString(), true);
    if (!problem.isEmpty()) {
        ctx_.message(problem, core::MessageIcon::Exclamation);
        return QString();
    }
    const QString code = nextTypeCode();
    if (code.isEmpty()) {
        ctx_.message(codesUsedUpMessage(), core::MessageIcon::Exclamation);
        return QString();
    }
    // Trimmed again because checkTypeInput trims only its own copy.
    if (!Sql(ctx_).exec(QStringLiteral("insert into dic_noveltype(DM,MC) values(?,?)"), {code, typedName.trimmed()}))
        return QString();
    return code;
}

bool CategoryStore::renameCategory(const QString& code, const QString& typedName)
{
    const QString problem = checkTypeInput(typedName, code, false);
    if (!problem.isEmpty()) {
        ctx_.message(problem, core::MessageIcon::Exclamation);
        return false;
    }
    return bool(
        Sql(ctx_).exec(QStringLiteral("update dic_noveltype set MC=? where DM=?"), {typedName.trimmed(), code}));
}

// Stops at the first failing update and leaves the earlier ones done, so it belongs inside a
// transaction the caller can roll back. `to` must be free: novels of two categories under one code
// can no longer be told apart.
bool CategoryStore::renumber(const QString& from, const QString& to)
{
    Sql sql(ctx_);
    return sql.exec(QStringLiteral("update dic_noveltype set DM=? where DM=?"), {to, from}) &&
           sql.exec(QStringLiteral("update book_novel set LB=? where LB=?"), {to, from}) &&
           sql.exec(QStringLiteral("update pri_mynovel set LB=? where LB=?"), {to, from});
}

bool CategoryStore::swapCodes(const QString& a, const QString& b)
{
    return a == b || core::SwapTypeCodes(ctx_, a, b);
}

// Moving "04" before "02" among "01" to "04" runs 04→00, 03→04, 02→03, 00→02. The whole list is
// examined before the transaction opens, so a refused move writes nothing.
bool CategoryStore::moveBefore(const QString& source, const QString& target)
{
    const QString parking = QStringLiteral("00");
    const QString t = target.isEmpty() ? QStringLiteral("01") : target;
    QStringList shifted;
    for (const Category& c : categories()) {
        if (c.code == source)
            continue;
        // "00" is where the moved category waits; another category holding it would merge with it.
        if (c.code == parking || (c.code >= t && (!isCode(c.code) || c.code == QStringLiteral("99")))) {
            ctx_.message(moveRefusedMessage(), core::MessageIcon::Exclamation);
            return false;
        }
        if (c.code >= t)
            shifted.prepend(c.code); // highest first, so each new code is free when it is written
    }
    Sql sql(ctx_);
    if (!sql.begin())
        return false;
    bool ok = renumber(source, parking);
    for (const QString& code : shifted) {
        if (!ok)
            break;
        ok = renumber(code, followingCode(code));
    }
    // The parked category goes in last, when the shift has cleared the target's code.
    ok = ok && renumber(parking, t);
    if (ok)
        return sql.commit();
    sql.rollback();
    return false;
}

} // namespace library
