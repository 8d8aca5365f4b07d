// Brings an older library up to the current columns at every start (and after a restore): adds the columns later
// versions introduced and numbers the display orders the first time they appear. The presence of each column is
// the state; a database that has them all costs two probe queries.
#pragma once

#include <QString>

namespace core {

class ProgramContext;

// Returns false when a step failed (its message has been shown; the column stays missing until the next start).
bool UpgradeDatabase(ProgramContext& ctx);

// The definition the upgrade adds a column with ("LB varchar(2)"), or "" for a column it never adds: a library made
// by an older version holds these.
QString UpgradeColumnDefinition(const QString& table, const QString& column);

} // namespace core
