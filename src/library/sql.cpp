/*
 * Runs the library's statements on the connection held by the program context. The transaction
 * belongs to that connection, not to the Sql object, so core functions using the same connection
 * take part in it. Opening and committing report their errors here; rollback returns nothing.
 */
#include "library/sql.h"

#include "core/storage/dbaccess.h"
#include "core/programcontext.h"

namespace library {

void Sql::report(const QString& error)
{
    ctx_.message(error, core::MessageIcon::Exclamation);
}

core::SqlStatus Sql::exec(const QString& sql, const QVariantList& params)
{
    return core::ExecuteSQL(ctx_.DBConnection, sql, params);
}

bool Sql::query(core::Recordset& rs, const QString& sql, const QVariantList& params)
{
    return core::OpenRecordset(rs, sql, ctx_.DBConnection, params);
}

QVariant Sql::scalar(const QString& sql, const QVariantList& params)
{
    core::Recordset rs;
    // A failed query and an empty result look alike to the caller.
    if (!query(rs, sql, params) || rs.atEnd())
        return QVariant();
    return rs.field(0);
}

bool Sql::begin()
{
    if (ctx_.DBConnection.beginTransaction())
        return true;
    report(ctx_.DBConnection.error());
    return false;
}

bool Sql::commit()
{
    if (ctx_.DBConnection.commit())
        return true;
    report(ctx_.DBConnection.error());
    return false;
}

void Sql::rollback()
{
    ctx_.DBConnection.rollback();
}

} // namespace library
