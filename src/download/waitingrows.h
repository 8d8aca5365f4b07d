// Rows that still wait for their text although their page is in place: a run moves a chapter's page into place whole
// before it stores the row, so a kill between the two leaves a page a reader could read under a row that says it
// waits. The next start stores such a row from its page, as the run would have.
#pragma once

namespace core {
class ProgramContext;
}

namespace download {

// Every row waiting for its text (WordNums null) whose page chm/<NovelID>/<id>.htm holds a whole body (both body
// markers, text or pictures between them) takes the page's length, the page's time as its download time (unless it
// has one) and an unread mark, and any failure kept for its address is forgotten; in one transaction. Returns how
// many rows were stored.
int StoreWaitingRowsWithPages(core::ProgramContext& ctx);

} // namespace download
