// Statements of the library's operations: every value bound, every failure shown to the user with the
// program's two database messages and returned, so that dependent steps stop.
#pragma once

#include "core/storage/database.h"

#include <QString>
#include <QVariantList>

namespace core {
class ProgramContext;
class Recordset;
} // namespace core

namespace library {

class Sql
{
public:
    explicit Sql(core::ProgramContext& ctx) : ctx_(ctx) {}

    core::SqlStatus exec(const QString& sql, const QVariantList& params = {});
    bool query(core::Recordset& rs, const QString& sql, const QVariantList& params = {});
    // The first column of the first row; a null value when there is none or the query failed.
    QVariant scalar(const QString& sql, const QVariantList& params = {});

    // Runs several statements as one: all of them or none.
    bool begin();
    bool commit();
    void rollback();

private:
    void report(const QString& error);
    core::ProgramContext& ctx_;
};

} // namespace library
