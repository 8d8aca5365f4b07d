/*
 * Keeps one object in step with one row of pri_mynovel through statements with bound values:
 * GetData, UpDate and Delete find the row by id, and Insert replaces id with that of the new row.
 */
#include "ebooks/clstblpri_mynovel.h"

#include "core/storage/dbaccess.h"
#include "core/programcontext.h"

namespace ebooks {

bool clstblPri_mynovel::GetData()
{
    core::Recordset rs;
    if (!core::OpenRecordset(rs, QStringLiteral("Select * from pri_mynovel Where id=?"), ctx_.DBConnection, {id}) ||
        rs.atEnd())
        return false;
    id = core::FieldInt(rs.field("id"));
    MC = core::FieldText(rs.field("MC"));
    LB = core::FieldText(rs.field("LB"));
    ZZ = core::FieldText(rs.field("ZZ"));
    WJLJ = core::FieldText(rs.field("WJLJ"));
    SM = core::FieldText(rs.field("SM"));
    return true;
}

bool clstblPri_mynovel::Insert()
{
    const core::SqlStatus st = core::ExecuteSQL(
        ctx_.DBConnection, QStringLiteral("insert into pri_mynovel([MC],[LB],[ZZ],[WJLJ],[SM]) Values(?,?,?,?,?)"),
        {MC, LB, ZZ, WJLJ, SM});
    // A failed insert returns before id is touched, so the object never takes the id of a row that
    // was not stored.
    if (!st)
        return false;
    id = st.insertId;
    return true;
}

bool clstblPri_mynovel::UpDate()
{
    const core::SqlStatus st = core::ExecuteSQL(
        ctx_.DBConnection, QStringLiteral("update pri_mynovel set MC=?,LB=?,ZZ=?,WJLJ=?,SM=? Where id=?"),
        {MC, LB, ZZ, WJLJ, SM, id});
    return st && st.changes > 0;
}

bool clstblPri_mynovel::Delete()
{
    // Reports whether the statement ran, not whether a row went: unlike UpDate, it does not look
    // at the change count.
    return bool(core::ExecuteSQL(ctx_.DBConnection, QStringLiteral("Delete from pri_mynovel Where id=?"), {id}));
}

} // namespace ebooks
