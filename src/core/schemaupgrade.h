// Brings an older library up to the current columns at every start (and after a restore): adds the columns later
// versions introduced and numbers the display orders the first time they appear. The presence of each column is
// the state; a database that has them all costs two probe queries.
#pragma once

namespace core {

class ProgramContext;

// Returns false when a step failed (its message has been shown; the column stays missing until the next start).
bool UpgradeDatabase(ProgramContext& ctx);

} // namespace core
